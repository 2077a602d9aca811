// Zarnkit4 engine: the cabinet reader plug-in (unmscab.api, module "UnMSCAB", optional). It
// exports the published cabinet decompression interface (FDI) under its own names, so the
// records, callbacks and codes are the published ones of <fdi.h>.
#pragma once

#include <windows.h>

#include <fdi.h>

namespace zarnkit::unmscab {

// The processor type that leaves the choice to the decompressor.
constexpr int kCpuUnknown = -1;

// Open flags FDI passes to the open callback (the C runtime's _O_ values).
namespace open_flag {
constexpr int kWriteOnly = 0x0001;
constexpr int kReadWrite = 0x0002;
constexpr int kCreate = 0x0100;
constexpr int kExclusive = 0x0400;
}  // namespace open_flag

using FdiCreateFn = HFDI(DIAMONDAPI*)(PFNALLOC, PFNFREE, PFNOPEN, PFNREAD, PFNWRITE, PFNCLOSE, PFNSEEK, int cpu_type,
                                      PERF error);
using FdiIsCabinetFn = BOOL(DIAMONDAPI*)(HFDI, INT_PTR file, PFDICABINETINFO info);
using FdiCopyFn = BOOL(DIAMONDAPI*)(HFDI, char* cabinet_name, char* cabinet_folder, int flags, PFNFDINOTIFY notify,
                                    PFNFDIDECRYPT decrypt, void* user);
using FdiDestroyFn = BOOL(DIAMONDAPI*)(HFDI);

}  // namespace zarnkit::unmscab
