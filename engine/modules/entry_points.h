// The plug-ins' entry points, one typed descriptor per plug-in: each slot has its export's
// own type and is bound once, by the export's exact name, when the plug-in's module loads
// (modules.cpp), and cleared when it unloads; no caller looks an entry point up or casts it.
// Nullptr until bound; an entry point that was not found stays nullptr and must not be called
// (callers test it first). Besides, the process-wide values the modules publish.
#pragma once

#include <cstdint>
#include <string>

#include "engine/api/mailbase_abi.h"
#include "engine/api/plugin_abi.h"
#include "engine/api/shared_destinations.h"
#include "engine/api/unarj_abi.h"
#include "engine/api/unmscab_abi.h"
#include "engine/api/unrar_abi.h"
#include "engine/api/unzip_abi.h"
#include "engine/modules/archive_readers.h"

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

// An export the engine binds and never calls: its slot only says whether it is there.
using NeverCalledFn = void (*)();

// The container readers'. ZarnSharesDestinations and ZarnHeldDestinations are our readers' own
// (shared_destinations.h).
struct ZipReader {
  unzip::GetUnzipDllVersionFn get_unzip_dll_version = nullptr;
  unzip::GetFirstInZipFn get_first_in_zip = nullptr;
  unzip::GetNextInZipFn get_next_in_zip = nullptr;
  unzip::CloseZipFileFn close_zip_file = nullptr;
  unzip::IsZipFn is_zip = nullptr;
  NeverCalledFn get_supported_methods = nullptr;
  unzip::UnzipFileFn unzip_file = nullptr;
  NeverCalledFn unzip_file_to_memory = nullptr;
  NeverCalledFn unzip_test_integrity = nullptr;
  reader_abi::SharesDestinationsFn shares_destinations = nullptr;
  reader_abi::HeldDestinationsFn held_destinations = nullptr;
};

struct RarReader {
  unrar::RarGetDllVersionFn get_dll_version = nullptr;
  NeverCalledFn open_archive = nullptr;
  unrar::RarOpenArchiveExFn open_archive_ex = nullptr;
  unrar::RarCloseArchiveFn close_archive = nullptr;
  unrar::RarReadHeaderFn read_header = nullptr;
  unrar::RarProcessFileFn process_file = nullptr;
  unrar::RarSetCallbackFn set_callback = nullptr;
  unrar::RarSetPasswordFn set_password = nullptr;
  unrar::RarSetChangeVolProcFn set_change_vol_proc = nullptr;
  unrar::RarSetProcessDataProcFn set_process_data_proc = nullptr;
  reader_abi::SharesDestinationsFn shares_destinations = nullptr;
  reader_abi::HeldDestinationsFn held_destinations = nullptr;
};

struct ArjReader {
  unarj::ArjOpenArchiveFn open_archive = nullptr;
  unarj::ArjCloseArchiveFn close_archive = nullptr;
  unarj::ArjReadHeaderFn read_header = nullptr;
  unarj::ArjProcessFileFn process_file = nullptr;
  unarj::ArjSetChangeVolumeFn set_change_volume = nullptr;
  NeverCalledFn set_progress = nullptr;
  reader_abi::SharesDestinationsFn shares_destinations = nullptr;
  reader_abi::HeldDestinationsFn held_destinations = nullptr;
};

struct CabReader {
  unmscab::FdiCreateFn create = nullptr;
  unmscab::FdiIsCabinetFn is_cabinet = nullptr;
  unmscab::FdiCopyFn copy = nullptr;
  unmscab::FdiDestroyFn destroy = nullptr;
};

// The mail-base readers', over their header record.
template <typename Header>
struct MailBaseReader {
  using Calls = mailbase::Calls<Header>;
  typename Calls::OpenBaseFn open_base = nullptr;
  typename Calls::CloseBaseFn close_base = nullptr;
  typename Calls::ReadNextMessageHeaderFn read_next_message_header = nullptr;
  typename Calls::ReadNextMessageFn read_next_message = nullptr;
  typename Calls::SkipNextMessageFn skip_next_message = nullptr;  // never bound for Outlook Express 5
};

extern Kernel kernel;
extern SignatureCheck signature_check;
extern ProcessList process_list;
extern ZipReader zip_reader;
extern RarReader rar_reader;
extern ArjReader arj_reader;
extern CabReader cab_reader;
extern MailBaseReader<mailbase::BatHeader> the_bat_reader;
extern MailBaseReader<mailbase::OeHeader> oe_reader;
extern MailBaseReader<mailbase::OeHeader> oe4_reader;

// True exactly while the signature-check module is loaded and has _ASC4_LoadSign4.
bool CheckAvailable();
void SetCheckAvailable(bool available);

// The reader module's ModuleState, published when the module is created (1 until then).
std::int32_t ReaderState(ArchiveReader reader);
void SetReaderState(ArchiveReader reader, std::int32_t state);

// Asks the signature check about a file (a plug-in, a base, a base list): false when the
// check is not available or refuses the file.
bool CheckSignature(const std::string& ansi_path);

}  // namespace zarnkit::entry
