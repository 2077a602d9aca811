// Zarnkit4 exports. The engine object does not exist yet: both exports leave
// the caller's variable empty, which clients read as "no engine".
#include <windows.h>

extern "C" {

void WINAPI CreateZarnkit(void** engine) {
  if (engine) *engine = nullptr;
}

void WINAPI GetZarnkit(void** engine) {
  if (engine) *engine = nullptr;
}

}  // extern "C"
