// asc4.dll: the engine's signature check. Answers whether a file carries a valid RSA-2048 /
// SHA-256 signature (trailer formats: engine/api/signature_trailer.h) made by the key whose
// public half is built into this library (engine/api/builtin_verifier.h, through CNG).
#include <windows.h>

#include <cstdint>

#include "engine/api/builtin_verifier.h"
#include "engine/api/plugin_abi.h"
#include "engine/api/win_text.h"

namespace {

constexpr std::uint32_t kVersion = 0x04000100;  // 4.0.1.0

}  // namespace

extern "C" {

std::uint32_t SignCheckVersion() { return kVersion; }

std::int32_t SignCheckFile(const char* path) {
  try {
    return path != nullptr && zarnkit::signing::VerifyFileWithBuiltinKey(zarnkit::AnsiToWide(path)) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
