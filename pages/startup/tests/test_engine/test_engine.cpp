// A stand-in for Zarnkit4.dll for the startup page's tests: its engine
// answers each scan as the scanned file's own text scripts it
// (test_engine_probe.h) and reports every call to the test's probe.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/api/counted.h"
#include "engine/api/zarnkit.h"
#include "pages/startup/tests/test_engine/test_engine_probe.h"

namespace {

using namespace zarnkit;
using tuvora::startup::test::TestEngineProbe;

// Null until DllMain finds the probe's address in the environment. Every report and every
// reference count checks it first, so the library also runs when no test is watching.
TestEngineProbe* probe = nullptr;

// Passes the event to the probe's callback. The text lives only for the length of that call.
// Events are dropped when there is no probe or no callback.
void Record(const std::string& event) {
  if (probe && probe->record) probe->record(probe->context, event.c_str());
}

// Reads at most 511 bytes of the file at path and splits them into words on blanks, tabs, CR and
// LF. A file that cannot be opened, or has no words, gives an empty script. For example, "5
// 0\r\n0" gives {"5", "0", "0"}.
std::vector<std::string> ScriptOf(const char* path) {
  std::vector<std::string> words;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return words;
  char buffer[512] = {};
  DWORD read = 0;
  ReadFile(file, buffer, sizeof buffer - 1, &read, nullptr);
  CloseHandle(file);
  std::string word;
  // The loop runs one step past the bytes read and feeds in a blank there, so the last word is
  // pushed even when the file has no trailing separator.
  for (DWORD i = 0; i <= read; ++i) {
    const char c = i < read ? buffer[i] : ' ';
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// The IFileInfo that the notifier sees for one ScanFile. Only the name and the status carry
// anything. The script fields hold the position in the file's script, which ScanFile, Scan and
// Disinfect share and advance in turn.
class ScannedFile final : public Counted<IFileInfo> {
 public:
  explicit ScannedFile(std::string name) : name_(std::move(name)) {}
  const char* STDMETHODCALLTYPE GetName() override { return name_.c_str(); }
  std::int64_t STDMETHODCALLTYPE GetSize() override { return 0; }
  std::uint32_t STDMETHODCALLTYPE GetDateTime() override { return 0; }
  std::uint32_t STDMETHODCALLTYPE GetAttributes() override { return 0; }
  std::uint32_t STDMETHODCALLTYPE GetContainerFlags() override { return 0; }
  const char* STDMETHODCALLTYPE GetContainerFormat() override { return ""; }
  std::int32_t STDMETHODCALLTYPE GetStatus() override { return status; }
  const char* STDMETHODCALLTYPE GetMalwareName() override { return ""; }

  // Set by Scan or Disinfect just before the matching After callback, which reads it through
  // GetStatus.
  std::int32_t status = 0;
  std::vector<std::string> script;
  // Index of the next unread script word. ScanFile steps past "container", and each TakeStatus
  // steps past one more word.
  size_t next = 0;
  bool loop = false;

  bool HasWord() const { return next < script.size(); }
  // The next scripted status, or otherwise when the script has no word left.
  std::int32_t TakeStatus(std::int32_t otherwise) { return HasWord() ? std::atoi(script[next++].c_str()) : otherwise; }

 private:
  std::string name_;
};

// Each setter only reports its call, with the value for the three Bool8 flags. The getters return
// fixed values, so a test learns what the client set from the recorded events alone.
class Settings final : public Counted<IZarnSettings> {
 public:
  void STDMETHODCALLTYPE SetTempFolder(const char*) override { Record("SetTempFolder"); }
  const char* STDMETHODCALLTYPE GetTempFolder() override { return ""; }
  void STDMETHODCALLTYPE SetNameSeparator(const char*) override { Record("SetNameSeparator"); }
  const char* STDMETHODCALLTYPE GetNameSeparator() override { return "/"; }
  void STDMETHODCALLTYPE SetExtraVerdicts(Bool8 on) override { Record("SetExtraVerdicts:" + std::to_string(on)); }
  Bool8 STDMETHODCALLTYPE GetExtraVerdicts() override { return kTrue; }
  void STDMETHODCALLTYPE SetScanArchives(Bool8 on) override { Record("SetScanArchives:" + std::to_string(on)); }
  Bool8 STDMETHODCALLTYPE GetScanArchives() override { return kTrue; }
  void STDMETHODCALLTYPE SetScanMail(Bool8 on) override { Record("SetScanMail:" + std::to_string(on)); }
  Bool8 STDMETHODCALLTYPE GetScanMail() override { return kTrue; }
  Bool8 STDMETHODCALLTYPE GetRescanAfterDisinfect() override { return kTrue; }
  void STDMETHODCALLTYPE SetRescanAfterDisinfect(Bool8) override { Record("SetRescanAfterDisinfect"); }
};

// One engine per library, never freed: the probe counts the references the client holds, so
// a client that frees the library while holding one is seen at unload.
class Engine final : public IZarnkit {
 public:
  // Answers only for IUnknown and IZarnkit. On success it goes through AddRef, so the probe counts
  // that reference too.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IZarnkit::kIid)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IZarnkit*>(this);
    AddRef();
    return S_OK;
  }
  // The probe's liveReferences moves with count_ on every AddRef and Release. What it still holds
  // at unload is what the client never gave back.
  ULONG STDMETHODCALLTYPE AddRef() override {
    if (probe) ++probe->liveReferences;
    return ++count_;
  }
  // Never deletes, even at zero. The same engine stays for the next HandOut.
  ULONG STDMETHODCALLTYPE Release() override {
    if (probe) --probe->liveReferences;
    return --count_;
  }
  const char* STDMETHODCALLTYPE GetVersion() override { return "0.0.0.1"; }
  std::int32_t STDMETHODCALLTYPE GetState() override { return engine_state::kComplete; }
  // These three getters are not expected from the client: each call is recorded and answered with
  // null.
  void STDMETHODCALLTYPE GetBases(IZarnBases** result) override { Unexpected("GetBases", result); }
  void STDMETHODCALLTYPE GetFileTypes(IFileTypes** result) override { Unexpected("GetFileTypes", result); }
  void STDMETHODCALLTYPE GetModules(IZarnModules** result) override { Unexpected("GetModules", result); }
  // Every call gets the one Settings object created along with the engine.
  void STDMETHODCALLTYPE GetSettings(IZarnSettings** result) override {
    Record("GetSettings");
    StoreResult(result, static_cast<IZarnSettings*>(settings_.Get()));
  }
  std::int32_t STDMETHODCALLTYPE LoadBase(const char* name) override {
    Record(std::string("LoadBase:") + name);
    return answer::kBaseLoaded;
  }
  std::int32_t STDMETHODCALLTYPE LoadDefaultBases() override {
    Record("LoadDefaultBases");
    return 0;
  }
  std::int32_t STDMETHODCALLTYPE LoadBaseList(const char* name) override {
    Record(std::string("LoadBaseList:") + name);
    return 1;
  }
  void STDMETHODCALLTYPE ClearBases() override { Record("ClearBases"); }

  // Reads the file's script and reports the notifier's Terminated answer. It runs the optional
  // container sequence, then one Scan. current_ holds the file only while this runs, so Disinfect
  // works only when called back from inside the notifier. Example "5 0 0": AfterScan reports 5. A
  // Disinfect then reports 0 and, with "0" left, rescans with status 0.
  std::int32_t STDMETHODCALLTYPE ScanFile(const char* path, IZarnNotifier* notifier) override {
    Record(std::string("ScanFile:") + path);
    const Ref<ScannedFile> file = MakeCounted<ScannedFile>(path);
    file->script = ScriptOf(path);
    file->loop = !file->script.empty() && file->script[0] == "loop";
    // Returns before current_ is set and before any notifier call, so a Disinfect is refused as
    // well.
    if (!file->script.empty() && file->script[0] == "silent") return answer::kDone;  // no callback at all
    current_ = file;
    Record("Terminated=" + std::to_string(notifier->Terminated()));
    // AfterExtract follows whatever BeforeExtract answered. Only that answer is recorded.
    if (!file->loop && file->HasWord() && file->script[0] == "container") {
      ++file->next;
      notifier->ContainerOpened(file.Get());
      Record("BeforeExtract=" + std::to_string(notifier->BeforeExtract(file.Get())));
      notifier->AfterExtract(file.Get());
    }
    Scan(*file.Get(), notifier);
    current_.Reset();
    return answer::kDone;
  }

  // Refuses any object other than the file of the scan in progress. Otherwise it takes the next
  // word as the new status, or kCannotDisinfect when none is left; in a loop script the status is
  // always clean. It rescans only when the result is clean and a word remains, or the script
  // loops. With "loop", each rescan finds the file again.
  std::int32_t STDMETHODCALLTYPE Disinfect(IFileInfo* object, IZarnNotifier* notifier) override {
    Record("Disinfect");
    if (!current_ || object != static_cast<IFileInfo*>(current_.Get())) {
      Record("Disinfect:not the scanned file");
      return answer::kException;
    }
    ScannedFile& file = *current_.Get();
    file.status = file.loop ? status::kClean : file.TakeStatus(status::kCannotDisinfect);
    Record("AfterDisinfect:" + std::to_string(file.status));
    notifier->AfterDisinfect(&file);
    if (file.status == status::kClean && (file.loop || file.HasWord())) Scan(file, notifier);
    return answer::kDone;
  }

 private:
  // A false BeforeScan gives kSkipped without taking a word, so that word waits for the next
  // TakeStatus.
  void Scan(ScannedFile& file, IZarnNotifier* notifier) {
    const bool scan = notifier->BeforeScan(&file);
    Record("BeforeScan=" + std::to_string(scan));
    file.status = !scan ? status::kSkipped : file.loop ? status::kFoundKind0 : file.TakeStatus(status::kClean);
    Record("AfterScan:" + std::to_string(file.status));
    notifier->AfterScan(&file);
  }
  template <typename T>
  void Unexpected(const char* what, T** result) {
    Record(what);
    StoreResult<T>(result, nullptr);
  }

  ULONG count_ = 0;
  Ref<Settings> settings_ = MakeCounted<Settings>();
  Ref<ScannedFile> current_;
};

// Created by the first HandOut that has somewhere to store it, and never deleted, so both exports
// share one engine.
Engine* engine = nullptr;

// Records the call even when result is null; in that case nothing is handed out and no engine is
// created.
void HandOut(IZarnkit** result, const char* how) {
  Record(how);
  if (result == nullptr) return;
  if (engine == nullptr) engine = new Engine();
  StoreResult<IZarnkit>(result, engine);
}

}  // namespace

extern "C" {

void WINAPI TestGetZarnkit(IZarnkit** result) { HandOut(result, "GetZarnkit"); }
void WINAPI TestCreateZarnkit(IZarnkit** result) { HandOut(result, "CreateZarnkit"); }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t text[32] = {};
    const DWORD length = GetEnvironmentVariableW(tuvora::startup::test::kTestEngineProbeVariable, text, 32);
    // GetEnvironmentVariableW returns 0 when the variable is missing, and the size it needs when
    // 32 characters are too few. Only a value that fit is parsed, as hexadecimal.
    if (length > 0 && length < 32) probe = reinterpret_cast<TestEngineProbe*>(std::wcstoull(text, nullptr, 16));
  } else if (reason == DLL_PROCESS_DETACH && probe) {
    // Copies the references still held at detach, so a test can see a client that freed the
    // library while still holding the engine.
    probe->referencesAtUnload = probe->liveReferences;
    probe->unloaded = 1;
  }
  return TRUE;
}

}  // extern "C"
