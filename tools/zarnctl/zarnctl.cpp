// zarnctl: the engine's console face. Prints what Zarnkit4.dll reports about itself and
// scans files with a notifier that prints every callback.
//
//   zarnctl [info]                                  version, state, modules, settings, bases
//   zarnctl scan [options] FILE...                  scan, printing every notifier callback
//     --no-archives  --no-mail  --no-extra          switch settings off first
//     --base FILE    --base-list FILE               load bases first (repeatable)
//     --disinfect                                   disinfect every object found infected
//
// The engine library is loaded from this program's own folder, never by a bare name.
// The summary counts each object once: "Found: N", "Not read: N" (objects left with an error
// status: not examined, or not fully, other than -21 skipped and -22 switched off), and with
// --disinfect "Disinfected: N, not disinfected: N".
// Exit code: 0 done, 1 usage, 2 engine missing, 3 a request refused or failed, or a file named
// that is missing or cannot be read (each named), 4 an object found infected could not be
// disinfected (only with --disinfect), 5 an object was not read; the first that applies, in
// this order.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/win32/owned_handle.h"
#include "common/win32/proc_address.h"
#include "engine/api/counted.h"
#include "engine/api/plugin_abi.h"
#include "engine/api/win_text.h"
#include "engine/api/zarnkit.h"

namespace zarnkit::cli {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitUsage = 1;
constexpr int kExitNoEngine = 2;
constexpr int kExitFailed = 3;
constexpr int kExitNotDisinfected = 4;
constexpr int kExitNotRead = 5;

// Left on an object that was not (fully) read; a member the notifier skipped or a container
// kind switched off was passed over by choice.
bool NotRead(std::int32_t s) {
  return !(s == status::kClean || status::IsVerdict(s) || s == status::kPartial || s == status::kEmptyMember ||
           s == status::kSkipped || s == status::kContainerOff);
}

// The kernel's answers for a file that is missing or cannot be read.
bool InputUnreadable(std::int32_t s) { return s == kernel_status::kFileNotFound || s == kernel_status::kReadError; }

const char* StatusText(std::int32_t s) {
  switch (s) {
    case status::kClean: return "clean";
    case status::kFoundKind0: case status::kFoundKind1: return "infected";
    case status::kFoundKind2: return "suspicious";
    case status::kPartial: return "partial match";
    case status::kMacroEnumFailed: return "macro streams unreadable";
    case status::kEmptyMember: return "empty member";
    case status::kMacroScanException: return "macro scan failed";
    case status::kAborted: return "aborted";
    case status::kSkipped: return "skipped";
    case status::kContainerOff: return "container kind switched off";
    case status::kCannotDisinfect: return "cannot be disinfected";
    case status::kMacrosDestroyFailed: case status::kStorageNotOpened: case status::kStorageError: return "storage error";
    case status::kMemberEncrypted: return "encrypted member";
    case status::kReaderNotLoaded: return "container reader not loaded";
    case status::kKernelException: return "kernel exception";
    case kernel_status::kFileNotFound: return "file not found";
    case kernel_status::kReadError: return "read error";
    default: return s <= -107 && s >= -120 ? "container error" : "kernel status";
  }
}

const char* StateText(std::int32_t state) {
  switch (state) {
    case module_state::kLoaded: return "loaded";
    case module_state::kMissing: return "missing";
    case module_state::kNotInUse: return "not in use";
    default: return "?";
  }
}

const char* YesNo(Bool8 value) { return IsTrue(value) ? "yes" : "no"; }

class PrintingNotifier final : public Counted<IZarnNotifier> {
 public:
  PrintingNotifier(IZarnkit* engine, bool disinfect) : engine_(engine), disinfect_(disinfect) {}

  Bool8 STDMETHODCALLTYPE Terminated() override {
    std::printf("Terminated -> no\n");
    return kFalse;
  }
  Bool8 STDMETHODCALLTYPE BeforeScan(IFileInfo* object) override {
    std::printf("BeforeScan \"%s\" -> yes\n", object->GetName());
    ++scan_depth_;
    return kTrue;
  }
  void STDMETHODCALLTYPE ContainerOpened(IFileInfo* object) override {
    std::printf("ContainerOpened \"%s\" format \"%s\"\n", object->GetName(), object->GetContainerFormat());
  }
  Bool8 STDMETHODCALLTYPE BeforeExtract(IFileInfo* object) override {
    std::printf("BeforeExtract \"%s\" -> yes\n", object->GetName());
    return kTrue;
  }
  void STDMETHODCALLTYPE AfterExtract(IFileInfo* object) override {
    std::printf("AfterExtract \"%s\" size %lld\n", object->GetName(), static_cast<long long>(object->GetSize()));
  }
  void STDMETHODCALLTYPE AfterScan(IFileInfo* object) override {
    const std::int32_t s = object->GetStatus();
    std::printf("AfterScan \"%s\" status %d (%s) size %lld", object->GetName(), s, StatusText(s),
                static_cast<long long>(object->GetSize()));
    const char* name = object->GetMalwareName();
    if (name[0] != '\0') std::printf(" detection \"%s\"", name);
    std::printf("\n");
    // Every object scanned had its BeforeScan (this notifier answers yes): the file named is the
    // one whose AfterScan brings the count back to 0.
    const bool named = --scan_depth_ == 0;
    // The rescan after a disinfection reports here again: the object is counted once, by its
    // first scan, and the disinfection is judged by the status it is left with.
    if (depth_ > 0) return;
    if (NotRead(s)) ++not_read_;
    if (named && InputUnreadable(s)) unreadable_.push_back(object->GetName());
    if (!status::IsVerdict(s)) return;
    ++found_;
    if (!disinfect_) return;
    if (object->GetContainerFlags() != 0) {
      ++not_disinfected_;  // a member of a container or a mail file is never disinfected
      return;
    }
    ++depth_;
    const std::int32_t answer = engine_->Disinfect(object, this);
    --depth_;
    const std::int32_t after = object->GetStatus();
    const bool done = answer == answer::kDone && after == status::kClean;
    std::printf("Disinfect \"%s\" -> %d, status %d (%s)\n", object->GetName(), answer, after,
                done ? "disinfected" : StatusText(after));
    ++(done ? disinfected_ : not_disinfected_);
  }
  void STDMETHODCALLTYPE AfterDisinfect(IFileInfo* object) override {
    const std::int32_t s = object->GetStatus();
    std::printf("AfterDisinfect \"%s\" status %d (%s)\n", object->GetName(), s, StatusText(s));
  }
  int found() const { return found_; }
  int notRead() const { return not_read_; }
  int disinfected() const { return disinfected_; }
  int notDisinfected() const { return not_disinfected_; }
  // The files named that are missing or could not be read, as they were named.
  const std::vector<std::string>& unreadable() const { return unreadable_; }

 private:
  IZarnkit* engine_;
  bool disinfect_;
  int depth_ = 0;
  int scan_depth_ = 0;
  int found_ = 0;
  int not_read_ = 0;
  std::vector<std::string> unreadable_;
  int disinfected_ = 0;
  int not_disinfected_ = 0;
};

void PrintInfo(IZarnkit* engine) {
  std::printf("Zarnkit4 %s, state %d\n", engine->GetVersion(), engine->GetState());
  Ref<IZarnModules> modules;
  engine->GetModules(modules.Put());
  std::printf("Modules:\n");
  for (std::int32_t i = 0; modules && i < modules->GetCount(); ++i) {
    Ref<IZarnModule> m;
    modules->GetItem(i, m.Put());
    std::printf("  %-20s %-11s %s%-9s %s\n", m->GetName(), StateText(m->GetState()),
                IsTrue(m->IsRequired()) ? "required " : "optional ", m->GetVersion(), m->GetFileName());
  }
  Ref<IZarnSettings> s;
  engine->GetSettings(s.Put());
  std::printf("Settings:\n  TempFolder \"%s\"\n  NameSeparator \"%s\"\n  ExtraVerdicts %s\n  ScanArchives %s\n"
              "  ScanMail %s\n  RescanAfterDisinfect %s\n",
              s->GetTempFolder(), s->GetNameSeparator(), YesNo(s->GetExtraVerdicts()), YesNo(s->GetScanArchives()),
              YesNo(s->GetScanMail()), YesNo(s->GetRescanAfterDisinfect()));
  Ref<IZarnBases> bases;
  engine->GetBases(bases.Put());
  std::printf("Bases: %d, records %d\n", bases->GetCount(), bases->GetTotalRecords());
  for (std::int32_t i = 0; i < bases->GetCount(); ++i) {
    Ref<IZarnBase> b;
    bases->GetItem(i, b.Put());
    std::printf("  %s version %s, %d records, date %08X\n", b->GetFileName(), b->GetDescription(),
                b->GetRecordCount(), b->GetDate());
  }
  Ref<IFileTypes> types;
  engine->GetFileTypes(types.Put());
  std::printf("File categories: %d\n", types ? types->GetCount() : 0);
}

int Scan(IZarnkit* engine, const std::vector<std::wstring>& args) {
  Ref<IZarnSettings> settings;
  engine->GetSettings(settings.Put());
  bool disinfect = false;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == L"--no-archives") {
      settings->SetScanArchives(kFalse);
    } else if (a == L"--no-mail") {
      settings->SetScanMail(kFalse);
    } else if (a == L"--no-extra") {
      settings->SetExtraVerdicts(kFalse);
    } else if (a == L"--disinfect") {
      disinfect = true;
    } else if (a == L"--base" && has_value) {
      const std::string base = WideToAnsi(args[++i]);
      std::printf("LoadBase \"%s\" -> %d\n", base.c_str(), engine->LoadBase(base.c_str()));
    } else if (a == L"--base-list" && has_value) {
      const std::string list = WideToAnsi(args[++i]);
      std::printf("LoadBaseList \"%s\" -> %d bases\n", list.c_str(), engine->LoadBaseList(list.c_str()));
    } else if (a.starts_with(L"--")) {
      std::fprintf(stderr, "zarnctl: unknown option %s\n", WideToAnsi(a).c_str());
      return kExitUsage;
    } else {
      files.push_back(WideToAnsi(a));
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "zarnctl: no file to scan\n");
    return kExitUsage;
  }
  auto notifier = MakeCounted<PrintingNotifier>(engine, disinfect);
  int exit_code = kExitDone;
  for (const std::string& file : files) {
    const std::int32_t answer = engine->ScanFile(file.c_str(), notifier.Get());
    std::printf("ScanFile \"%s\" -> %d\n", file.c_str(), answer);
    if (answer != answer::kDone) exit_code = kExitFailed;
  }
  std::printf("Found: %d\n", notifier->found());
  std::printf("Not read: %d\n", notifier->notRead());
  if (disinfect) {
    std::printf("Disinfected: %d, not disinfected: %d\n", notifier->disinfected(), notifier->notDisinfected());
  }
  for (const std::string& file : notifier->unreadable()) {
    std::fprintf(stderr, "zarnctl: \"%s\" is missing or cannot be read\n", file.c_str());
    exit_code = kExitFailed;
  }
  if (exit_code == kExitDone && disinfect && notifier->notDisinfected() > 0) exit_code = kExitNotDisinfected;
  if (exit_code == kExitDone && notifier->notRead() > 0) exit_code = kExitNotRead;
  return exit_code;
}

std::wstring OwnFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

int Run(const std::vector<std::wstring>& args) {
  const std::wstring command = args.empty() ? L"info" : args[0];
  if (command != L"info" && command != L"scan") {
    std::fprintf(stderr, "usage: zarnctl [info] | scan [--no-archives] [--no-mail] [--no-extra] "
                         "[--base FILE] [--base-list FILE] [--disinfect] FILE...\n");
    return kExitUsage;
  }
  // Declared before the engine's interfaces, so every one is released before the library goes.
  const tuvora::win32::Module library(LoadLibraryExW((OwnFolder() + L"Zarnkit4.dll").c_str(), nullptr, 0));
  if (!library) {
    std::fprintf(stderr, "zarnctl: Zarnkit4.dll not found beside zarnctl.exe\n");
    return kExitNoEngine;
  }
  int exit_code = kExitNoEngine;
  if (auto get = tuvora::ProcAddress<GetZarnkitFn>(library.get(), "GetZarnkit")) {
    Ref<IZarnkit> engine;
    get(engine.Put());
    if (engine) {
      exit_code = command == L"info" ? (PrintInfo(engine.Get()), kExitDone)
                                     : Scan(engine.Get(), std::vector<std::wstring>(args.begin() + 1, args.end()));
    }
  }
  return exit_code;
}

}  // namespace
}  // namespace zarnkit::cli

int wmain(int argc, wchar_t** argv) {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  std::vector<std::wstring> args(argv + 1, argv + argc);
  const int code = zarnkit::cli::Run(args);
  std::fflush(stdout);
  return code;
}
