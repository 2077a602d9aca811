// A stand-in kernel40.dll for the engine's tests: a kernel that knows no file types (every
// file is type 19, nothing to scan), except that a file whose name holds one of these words
// makes the named call fault:
//   "detect-access"  _GetFileType4 writes through a null pointer
//   "detect-raise"   _GetFileType4 raises exception kRaisedCode
//   "pages-access"   _PagesToAPI4 writes through a null pointer
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/api/plugin_abi.h"

namespace {

constexpr DWORD kRaisedCode = 0xE0004B46u;

std::string g_typed;  // the name of the file last typed
int* volatile g_null = nullptr;

bool Named(const std::string& path, const char* word) { return path.find(word) != std::string::npos; }

void WriteThroughNull() { *g_null = 0x4B46; }

}  // namespace

extern "C" {

std::int32_t KernelEngineVersion(std::uint32_t* version, std::uint16_t* build) {
  *version = (4u << 24) | (9u << 16) | 1u;
  *build = 0;
  return 0;
}

std::int32_t KernelFileType(const char* path, std::int32_t, std::uint8_t* type, std::uint32_t*, std::uint8_t*,
                           std::uint16_t* status) {
  g_typed = path ? path : "";
  if (Named(g_typed, "detect-access")) WriteThroughNull();
  if (Named(g_typed, "detect-raise")) RaiseException(kRaisedCode, 0, 0, nullptr);
  *type = zarnkit::type_code::kNoCategory;
  *status = 0;
  return 0;
}

std::int32_t KernelCopyPages(std::uint8_t* area) {
  if (Named(g_typed, "pages-access")) WriteThroughNull();
  std::memset(area, 0, zarnkit::kPageAreaSize);
  return 0;
}

std::int32_t KernelMatchRecord(const zarnkit::SignatureRecord*, std::uint32_t*, std::uint16_t* status) {
  *status = 0;
  return 0;
}

std::int32_t KernelDisinfect(const char*, const zarnkit::SignatureRecord*, std::uint16_t* status) {
  *status = zarnkit::kernel_status::kMethodNotApplicable;
  return *status;
}

std::int32_t KernelPagesToEditor() { return 0; }
std::int32_t KernelStartScan() { return 0; }

}  // extern "C"
