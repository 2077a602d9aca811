// The plug-ins' entry points, bound by exact export name when their module loads, and the
// process-wide values the modules publish. Nullptr until bound; an entry point that was not
// found stays nullptr and must not be called (callers test it first).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/api/plugin_abi.h"

namespace zarnkit::entry {

struct Kernel {
  KernelGetEngineVersionFn get_engine_version = nullptr;
  KernelGetFileType4Fn get_file_type = nullptr;
  KernelUnusedFn pages_to_editor = nullptr;
  KernelPagesToAPI4Fn pages_to_api = nullptr;
  KernelGetSeekOnBaseFn get_seek_on_base = nullptr;
  KernelUnusedFn start_scan = nullptr;
  KernelExecDisinfectMethodFn exec_disinfect_method = nullptr;
  // Our kernel's own (plugin_abi.h): nullptr for a kernel without them.
  KernelGetFileIdentity4Fn get_file_identity = nullptr;
  KernelExecDisinfectScanned4Fn exec_disinfect_scanned = nullptr;
  KernelGetFileTypeHeld4Fn get_file_type_held = nullptr;
};

struct SignatureCheck {
  AscVersionFn version = nullptr;
  AscLoadSign4Fn load_sign = nullptr;
};

struct ProcessList {
  PlRegisterProcessFn register_process = nullptr;
  PlUnregisterProcessFn unregister_process = nullptr;
  PlGetProcessCountFn get_process_count = nullptr;
  PlGetProcessIdFn get_process_id = nullptr;
  PlGetProcessNameFn get_process_name = nullptr;
};

// The seven container readers. Their entry points are kept untyped here; each unpacker casts
// the ones it calls to its reader's own signatures (ReaderEntry(reader, "RARReadHeader")).
enum class Reader { kUnZip, kUnRar, kUnArj, kUnMsCab, kTheBat, kOutlookExpress, kOutlookExpress4, kCount };
constexpr std::size_t kReaderCount = static_cast<std::size_t>(Reader::kCount);
constexpr std::size_t kMaxReaderEntryPoints = 11;
using RawProc = void (*)();

extern Kernel kernel;
extern SignatureCheck signature_check;
extern ProcessList process_list;

// True exactly while the signature-check module is loaded and has _ASC4_LoadSign4.
bool CheckAvailable();
void SetCheckAvailable(bool available);

// The reader module's ModuleState, published when the module is created (1 until then).
std::int32_t ReaderState(Reader reader);
void SetReaderState(Reader reader, std::int32_t state);

// A reader's bound entry point by its export name; nullptr when not bound.
RawProc ReaderEntry(Reader reader, const char* name);
void SetReaderEntry(Reader reader, std::size_t slot, const char* name, RawProc proc);
void ClearReaderEntries(Reader reader);

// Asks the signature check about a file (a plug-in, a base, a base list): false when the
// check is not available or refuses the file.
bool CheckSignature(const std::string& ansi_path);

}  // namespace zarnkit::entry
