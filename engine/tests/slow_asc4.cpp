// A genuine signature check, signed by the build like asc4.dll, that takes its time: after it
// has checked a file it waits a few milliseconds before answering. In the engine's swap test
// this widens the gap between a check and anything done after it, so that a thread swapping
// the file in a loop gets into that gap on most loads.
#include <windows.h>

#include <cstdint>

#include "engine/api/builtin_verifier.h"
#include "engine/api/win_text.h"

namespace {

constexpr DWORD kAnswerDelayMs = 5;

}  // namespace

extern "C" {

std::uint32_t SignCheckVersion() { return 0x04000100; }

std::int32_t SignCheckFile(const char* path) {
  bool valid = false;
  try {
    valid = path != nullptr && zarnkit::signing::VerifyFileWithBuiltinKey(zarnkit::AnsiToWide(path));
  } catch (...) {
  }
  Sleep(kAnswerDelayMs);
  return valid ? 1 : 0;
}

}  // extern "C"
