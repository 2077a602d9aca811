// unmscab.api: the cabinet reader plug-in. It keeps the published FDI interface and passes
// every call to Windows' own cabinet.dll (MSZIP, LZX and Quantum), loaded from the system
// folder by its full path so that no cabinet.dll planted beside the program is ever taken.
#include <windows.h>

#include <string>

#include "engine/api/unmscab_abi.h"

namespace {

using namespace zarnkit::unmscab;

struct SystemCabinet {
  FdiCreateFn create = nullptr;
  FdiIsCabinetFn is_cabinet = nullptr;
  FdiCopyFn copy = nullptr;
  FdiDestroyFn destroy = nullptr;
};

template <typename Function>
Function Entry(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// Loaded on first use (never while the loader lock is held) and kept for the process.
const SystemCabinet& Cabinet() {
  static const SystemCabinet cabinet = [] {
    SystemCabinet c;
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return c;
    const std::wstring path = std::wstring(folder, length) + L"\\cabinet.dll";
    HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library) return c;
    c.create = Entry<FdiCreateFn>(library, "FDICreate");
    c.is_cabinet = Entry<FdiIsCabinetFn>(library, "FDIIsCabinet");
    c.copy = Entry<FdiCopyFn>(library, "FDICopy");
    c.destroy = Entry<FdiDestroyFn>(library, "FDIDestroy");
    return c;
  }();
  return cabinet;
}

}  // namespace

extern "C" {

HFDI DIAMONDAPI FDICreate(PFNALLOC alloc, PFNFREE free, PFNOPEN open, PFNREAD read, PFNWRITE write, PFNCLOSE close,
                          PFNSEEK seek, int cpu_type, PERF error) {
  if (!Cabinet().create) {
    if (error) {
      error->erfOper = FDIERROR_ALLOC_FAIL;
      error->erfType = 0;
      error->fError = TRUE;
    }
    return nullptr;
  }
  return Cabinet().create(alloc, free, open, read, write, close, seek, cpu_type, error);
}

BOOL DIAMONDAPI FDIIsCabinet(HFDI context, INT_PTR file, PFDICABINETINFO info) {
  return Cabinet().is_cabinet && context ? Cabinet().is_cabinet(context, file, info) : FALSE;
}

BOOL DIAMONDAPI FDICopy(HFDI context, char* cabinet_name, char* cabinet_folder, int flags, PFNFDINOTIFY notify,
                        PFNFDIDECRYPT decrypt, void* user) {
  return Cabinet().copy && context ? Cabinet().copy(context, cabinet_name, cabinet_folder, flags, notify, decrypt, user)
                                   : FALSE;
}

BOOL DIAMONDAPI FDIDestroy(HFDI context) { return Cabinet().destroy && context ? Cabinet().destroy(context) : FALSE; }

}  // extern "C"
