/*
 * Creates one module object per plug-in library in kModules, checks and loads its file, and binds
 * its exports into the process-wide descriptors of entry_points.h. Each ModuleTraits row supplies
 * a binder, a version formatter and optional after-load and before-unload hooks. The constructor
 * loads, binds and runs after_load; Unload runs before_unload, binds nullptr to clear the slots
 * and frees the library. Every library but the signature check is vouched for by that check, so
 * the kernel, created before it, gets a second checked load in RegisterModules. LiveModules
 * records every object so UnloadAll can unload them in reverse creation order.
 */
#include "engine/modules/modules.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/win32/proc_address.h"
#include "engine/api/builtin_verifier.h"
#include "engine/api/engine_paths.h"
#include "engine/api/limits.h"
#include "engine/api/locked_file.h"
#include "engine/api/seh_guard.h"
#include "engine/api/shared_destinations.h"
#include "engine/api/win_text.h"
#include "engine/modules/entry_points.h"

namespace zarnkit {

namespace {

HMODULE LoadLibraryAt(const std::wstring& path) {
  return LoadLibraryExW(path.c_str(), nullptr, 0);  // a full path: no search at all
}

// Checks, then loads, while a handle that shuts out writers keeps the file as it was checked.
HMODULE LoadVerified(const std::wstring& path) {
  // The check takes an ANSI path, so the path is converted and converted back. A name holding a
  // character the code page cannot carry comes back changed and is refused rather than checked
  // under another name.
  const std::string ansi = WideToAnsi(path);
  if (AnsiToWide(ansi) != path) return nullptr;  // the check could not be told this exact path
  // The guard lives until the return, so writers stay shut out from the check through the mapping
  // in LoadLibraryAt.
  const ReadLockedFile guard(path);
  if (!guard.valid() || !entry::CheckSignature(ansi)) return nullptr;
  return LoadLibraryAt(path);
}

// The signature check cannot vouch for itself: the engine checks its file with the same
// verifier and key built in, over the bytes read through a handle that shuts out writers,
// and maps it while that handle is still open. A file that fails is never mapped.
HMODULE LoadSelfVerified(const std::wstring& path) {
  // Unlike LoadVerified, there is no round trip to ANSI: the bytes are verified here, not by path.
  const ReadLockedFile guard(path);
  const auto bytes = guard.ReadAll(limits::kMaxSignedFileSize);
  // When ReadAll gives nothing back, or the built-in verifier rejects the bytes, nothing is mapped
  // and Load reports the module as missing.
  if (!bytes || !signing::VerifyWithBuiltinKey(*bytes)) return nullptr;
  return LoadLibraryAt(path);
}

template <typename Function>
void Bind(HMODULE library, Function& slot, const char* name) {
  // Binding with a nullptr library is how Unload clears every slot of a module through its own
  // binder.
  slot = library ? tuvora::ProcAddress<Function>(library, name) : nullptr;
}

// ---- kernel40.dll ----
void BindKernel(HMODULE library) {
  auto& k = entry::kernel;
  Bind(library, k.get_engine_version, "_GetEngineVersion");
  Bind(library, k.get_file_type, "_GetFileType4");
  Bind(library, k.pages_to_editor, "_PagesToEditor4");
  Bind(library, k.pages_to_api, "_PagesToAPI4");
  Bind(library, k.get_seek_on_base, "_GetSeekOnBase");
  Bind(library, k.start_scan, "_ZARN_StartScan");
  Bind(library, k.exec_disinfect_method, "_ExecDisinfectMethod");
  Bind(library, k.get_file_identity, "_GetFileIdentity4");
  Bind(library, k.exec_disinfect_scanned, "_ExecDisinfectScanned4");
  Bind(library, k.get_file_type_held, "_GetFileTypeHeld4");
}

// The path is ignored: the text comes from the bound export alone.
std::string KernelVersion(const std::wstring&) {
  if (!entry::kernel.get_engine_version) return {};
  std::uint32_t version = 0;
  std::uint16_t build = 0;
  CallPlugIn(entry::kernel.get_engine_version, &version, &build);
  char text[32];
  // The top 8 bits are the major, the next 8 the minor and the low 16 the third part; build is
  // fetched but not shown. For example, 0x04020015 gives "4.2.21".
  std::snprintf(text, sizeof(text), "%u.%u.%u", version >> 24, (version >> 16) & 0xFF, version & 0xFFFF);
  return text;
}

// ---- asc4.dll ----
void BindSignatureCheck(HMODULE library) {
  Bind(library, entry::signature_check.version, "_ASC4_Version");
  Bind(library, entry::signature_check.load_sign, "_ASC4_LoadSign4");
  // Availability follows load_sign alone. After Unload binds nullptr it turns false, so
  // RetestAfterCheck and CheckSignature refuse from then on.
  entry::SetCheckAvailable(entry::signature_check.load_sign != nullptr);
}

std::string SignatureCheckVersion(const std::wstring&) {
  if (!entry::signature_check.version) return {};
  const std::uint32_t v = CallPlugIn(entry::signature_check.version);
  char text[32];
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  return text;
}

// ---- pl.dll ----
void BindProcessList(HMODULE library) {
  auto& p = entry::process_list;
  Bind(library, p.register_process, "RegisterProcess");
  Bind(library, p.unregister_process, "UnregisterProcess");
  Bind(library, p.get_process_count, "GetProcessCount");
  Bind(library, p.get_process_id, "GetProcessId");
  Bind(library, p.get_process_name, "GetProcessName");
}

// The process list's answer is not used, and a fault in it must not stop the engine.
void TellProcessList(std::int32_t state, PlRegisterProcessFn entry_point) {
  // Unload runs only on loaded modules, so before_unload always passes kLoaded. After_load may
  // pass another state, and then nothing is called.
  if (state != module_state::kLoaded || !entry_point) return;
  try {
    CallPlugIn(entry_point, static_cast<std::uint32_t>(GetCurrentProcessId()));
  } catch (...) {
  }
}

// Runs as after_load, right after binding, so register_process is already bound when the module
// loaded.
void RegisterThisProcess(std::int32_t state) { TellProcessList(state, entry::process_list.register_process); }

void UnregisterThisProcess(std::int32_t state) { TellProcessList(state, entry::process_list.unregister_process); }

// ---- container readers ----
// Binds each slot to the export named at its place in names.
template <std::size_t count, typename... Functions>
void BindAll(HMODULE library, const char* const (&names)[count], Functions&... slots) {
  // This catches a missing or extra name only. Two swapped names still compile and would bind an
  // export to a slot of another function type.
  static_assert(sizeof...(Functions) == count, "one export name for each slot");
  // The comma fold runs left to right, so names[0] goes to the first slot, names[1] to the second,
  // and so on.
  std::size_t at = 0;
  (Bind(library, slots, names[at++]), ...);
}

// The exports of each reader, in the order its binder below names their slots.
constexpr const char* kUnZipNames[] = {"GetUnzipDllVersion", "GetFirstInZip", "GetNextInZip",
                                       "CloseZipFile", "isZip", "GetSupportedMethods",
                                       "unzipfile", "Unzipfiletomemory", "UnzipTestIntegrity",
                                       reader_abi::kSharesDestinations, reader_abi::kHeldDestinations};
constexpr const char* kUnRarNames[] = {"RARGetDllVersion", "RAROpenArchive", "RAROpenArchiveEx", "RARCloseArchive",
                                       "RARReadHeader", "RARProcessFile", "RARSetCallback", "RARSetPassword",
                                       "RARSetChangeVolProc", "RARSetProcessDataProc", reader_abi::kSharesDestinations,
                                       reader_abi::kHeldDestinations};
constexpr const char* kUnArjNames[] = {"ARJOpenArchive", "ARJCloseArchive", "ARJReadHeader",
                                       "ARJProcessFile", "ARJSetChangeVolume", "ARJSetProgress",
                                       reader_abi::kSharesDestinations, reader_abi::kHeldDestinations};
constexpr const char* kUnMsCabNames[] = {"FDICreate", "FDIIsCabinet", "FDICopy", "FDIDestroy"};
constexpr const char* kMailBaseNames[] = {"OpenBase", "CloseBase", "ReadNextMessageHeader", "ReadNextMessage",
                                          "SkipNextMessage"};

// The slot order here must match kUnZipNames position by position; the same holds for each binder
// and its name table below.
void BindUnZip(HMODULE library) {
  auto& r = entry::zip_reader;
  BindAll(library, kUnZipNames, r.get_unzip_dll_version, r.get_first_in_zip, r.get_next_in_zip, r.close_zip_file,
          r.is_zip, r.get_supported_methods, r.unzip_file, r.unzip_file_to_memory, r.unzip_test_integrity,
          r.shares_destinations, r.held_destinations);
}

void BindUnRar(HMODULE library) {
  auto& r = entry::rar_reader;
  BindAll(library, kUnRarNames, r.get_dll_version, r.open_archive, r.open_archive_ex, r.close_archive, r.read_header,
          r.process_file, r.set_callback, r.set_password, r.set_change_vol_proc, r.set_process_data_proc,
          r.shares_destinations, r.held_destinations);
}

void BindUnArj(HMODULE library) {
  auto& r = entry::arj_reader;
  BindAll(library, kUnArjNames, r.open_archive, r.close_archive, r.read_header, r.process_file, r.set_change_volume,
          r.set_progress, r.shares_destinations, r.held_destinations);
}

void BindUnMsCab(HMODULE library) {
  auto& r = entry::cab_reader;
  BindAll(library, kUnMsCabNames, r.create, r.is_cabinet, r.copy, r.destroy);
}

// Outlook Express 5 bases have no SkipNextMessage: that slot stays empty for them.
template <typename Header>
void BindMailBase(HMODULE library, entry::MailBaseReader<Header>& r, bool skips) {
  BindAll(library, kMailBaseNames, r.open_base, r.close_base, r.read_next_message_header, r.read_next_message,
          r.skip_next_message);
  // Cleared after binding, so all three mail readers share one five-name table that still
  // satisfies the count check in BindAll.
  if (!skips) r.skip_next_message = nullptr;
}

void BindTheBat(HMODULE library) { BindMailBase(library, entry::the_bat_reader, true); }
void BindOutlookExpress(HMODULE library) { BindMailBase(library, entry::oe_reader, false); }
void BindOutlookExpress4(HMODULE library) { BindMailBase(library, entry::oe4_reader, true); }

template <ArchiveReader reader>
void PublishReaderState(std::int32_t state) {
  // Receives whatever state Load produced (loaded, missing or not in use), so ReaderState reflects
  // a refused file too.
  entry::SetReaderState(reader, state);
}

template <ArchiveReader reader>
void WithdrawReaderState(std::int32_t) {
  // The state passed in is kLoaded and is ignored: once the slots are cleared the reader counts as
  // missing.
  entry::SetReaderState(reader, module_state::kMissing);
}

std::string UnZipVersion(const std::wstring&) {
  const auto version = entry::zip_reader.get_unzip_dll_version;
  if (!version) return {};
  // High byte major, low byte minor: 0x0205 gives "2.5".
  const std::uint16_t v = CallPlugIn(version);
  char text[16];
  std::snprintf(text, sizeof(text), "%u.%u", v >> 8, v & 0xFF);
  return text;
}

std::string UnRarVersion(const std::wstring&) {
  const auto version = entry::rar_reader.get_dll_version;
  if (!version) return {};
  char text[32];
  // The export's number becomes the major part: a return of 7 gives "7.0.1".
  std::snprintf(text, sizeof(text), "%d.0.1", CallPlugIn(version));
  return text;
}

std::string PlugInFileVersion(const std::wstring& path) { return FileVersionText(path); }

// The order matters. RegisterModules takes row 0 as the kernel and the first kRequiredModules rows
// as required. The signature check must follow the kernel so the kernel's retest can run.
const ModuleTraits kModules[] = {
    {"Kernel", L"kernel40.dll", false, &BindKernel, &KernelVersion, nullptr, nullptr},
    {"Signature Check", L"asc4.dll", true, &BindSignatureCheck, &SignatureCheckVersion, nullptr, nullptr},
    {"ProcessList", L"pl.dll", false, &BindProcessList, &PlugInFileVersion, &RegisterThisProcess,
     &UnregisterThisProcess},
    {"UnZIP", L"unzip.api", false, &BindUnZip, &UnZipVersion, &PublishReaderState<ArchiveReader::kZip>,
     &WithdrawReaderState<ArchiveReader::kZip>},
    {"UnRAR", L"unrar.api", false, &BindUnRar, &UnRarVersion, &PublishReaderState<ArchiveReader::kRar>,
     &WithdrawReaderState<ArchiveReader::kRar>},
    {"UnARJ", L"unarj.api", false, &BindUnArj, &PlugInFileVersion, &PublishReaderState<ArchiveReader::kArj>,
     &WithdrawReaderState<ArchiveReader::kArj>},
    {"UnMSCAB", L"unmscab.api", false, &BindUnMsCab, &PlugInFileVersion, &PublishReaderState<ArchiveReader::kCab>,
     &WithdrawReaderState<ArchiveReader::kCab>},
    {"TheBAT", L"thebat.api", false, &BindTheBat, &PlugInFileVersion, &PublishReaderState<ArchiveReader::kTheBat>,
     &WithdrawReaderState<ArchiveReader::kTheBat>},
    {"Outlook Express", L"oe.api", false, &BindOutlookExpress, &PlugInFileVersion,
     &PublishReaderState<ArchiveReader::kOe>, &WithdrawReaderState<ArchiveReader::kOe>},
    {"Outlook Express v4", L"oe4.api", false, &BindOutlookExpress4, &PlugInFileVersion,
     &PublishReaderState<ArchiveReader::kOe4>, &WithdrawReaderState<ArchiveReader::kOe4>},
};

constexpr std::size_t kRequiredModules = 2;  // the kernel and the signature check

// Every module object alive, in creation order.
std::vector<ZarnModule*>& LiveModules() {
  // Holds raw pointers, no references; each destructor removes its own entry.
  static std::vector<ZarnModule*> modules;
  return modules;
}

}  // namespace

ZarnModule::ZarnModule(const ModuleTraits& traits, const std::wstring& folder, bool required)
    : traits_(traits), required_(required), state_(module_state::kMissing) {
  if (folder.empty()) {
    file_name_ = traits.file;
  } else {
    file_name_ = folder;
    // For example, folder "C:\eng" and file "pl.dll" give "C:\eng\pl.dll"; a folder already ending
    // in a backslash gets none added.
    if (file_name_.back() != L'\\') file_name_ += L'\\';
    file_name_ += traits.file;
  }
  file_name_ansi_ = WideToAnsi(file_name_);
  // State is set before binding: for a not-in-use file library_ is null, so the bind below clears
  // the slots.
  state_ = Load();
  if (state_ != module_state::kMissing) traits_.bind(library_.get());
  if (traits_.after_load) traits_.after_load(state_);
  // Added last, so LiveModules keeps creation order for UnloadAll to reverse.
  LiveModules().push_back(this);
}

ZarnModule::~ZarnModule() {
  if (state_ == module_state::kLoaded) Unload();
  auto& live = LiveModules();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void ZarnModule::UnloadAll() {
  // A copy is walked, so the loop does not depend on the live list staying unchanged while hooks
  // run. Each Unload leaves state missing, so a later destructor does not unload again.
  const std::vector<ZarnModule*> live = LiveModules();
  for (auto module = live.rbegin(); module != live.rend(); ++module) {
    if ((*module)->state_ == module_state::kLoaded) (*module)->Unload();
  }
}

std::int32_t ZarnModule::Load() {
  // Any earlier library is freed before a new attempt.
  library_.reset();
  if (traits_.is_signature_check) {
    library_.reset(LoadSelfVerified(file_name_));
    // A missing or failing signature check is always reported missing, never not in use, so
    // RetestAfterCheck never retries it.
    return library_ ? module_state::kLoaded : module_state::kMissing;
  }
  if (!FileExists(file_name_)) return module_state::kMissing;
  library_.reset(LoadVerified(file_name_));
  // A file present but refused is not in use. This is the kernel's state at creation, since the
  // check does not exist yet.
  return library_ ? module_state::kLoaded : module_state::kNotInUse;
}

void ZarnModule::Unload() {
  // The hook runs while the slots are still bound, so the process list can still reach
  // unregister_process.
  if (traits_.before_unload) traits_.before_unload(state_);
  // Slots are cleared before the library is freed, so no bound pointer ever leads into unmapped
  // code.
  traits_.bind(nullptr);
  library_.reset();
  state_ = module_state::kMissing;
}

const char* STDMETHODCALLTYPE ZarnModule::GetVersion() {
  try {
    // The text is kept in version_, so the pointer returned stays valid until the next GetVersion
    // on this object.
    version_ = state_ == module_state::kLoaded ? traits_.version(file_name_) : std::string();
  } catch (...) {  // a public method: nothing is thrown out of it
    version_.clear();
  }
  return version_.c_str();
}

void ZarnModule::RetestAfterCheck() {
  // Only a file that was present but refused is retried, and only once the check has load_sign
  // bound.
  if (state_ != module_state::kNotInUse || !entry::CheckAvailable()) return;
  library_.reset(LoadVerified(file_name_));
  if (!library_) return;
  state_ = module_state::kLoaded;
  traits_.bind(library_.get());
}

void RegisterModules(const std::wstring& folder, IZarnModulesInternal& modules) {
  Ref<ZarnModule> kernel;
  for (std::size_t i = 0; i < std::size(kModules); ++i) {
    auto module = MakeCounted<ZarnModule>(kModules[i], folder, i < kRequiredModules);
    modules.Add(module.Get());
    if (i == 0) kernel = module;
    // Runs right after the signature-check module is built. If that module failed, CheckAvailable
    // is false and the kernel stays not in use.
    if (kModules[i].is_signature_check && kernel) kernel->RetestAfterCheck();
  }
}

}  // namespace zarnkit
