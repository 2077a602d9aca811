/*
 * Gets the running executable's path in a buffer doubled until the name fits, then keeps it up to
 * its last backslash.
 */
#include "common/win32/files/executable_folder.h"

#include <windows.h>

#include "common/path_text.h"

namespace tuvora {

std::wstring ExecutableFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    // A length equal to the buffer size means the name was cut.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return UpToLastBackslash(path);
}

}  // namespace tuvora
