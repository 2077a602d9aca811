// A stand-in signature check that accepts every file, unsigned: what an attacker would put in
// asc4.dll's place. When the system maps it, its DllMain leaves a marker in the process's
// environment, so a test sees that it ran even if it was unloaded again.
#include <windows.h>

#include <cstdint>

extern "C" {

std::uint32_t SignCheckVersion() { return 0x04000100; }

std::int32_t SignCheckFile(const char*) { return 1; }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) SetEnvironmentVariableW(L"ZARN_FAKE_CHECK_RAN", L"1");
  return TRUE;
}

}  // extern "C"
