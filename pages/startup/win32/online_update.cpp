#include "pages/startup/win32/online_update.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "common/win32/owned_handle.h"
#include "pages/startup/win32/startup_page.h"

namespace tuvora::startup {

namespace {

constexpr wchar_t kSection[] = L"Update";
constexpr char kIndexFileAnsi[] = "updates.set";
constexpr char kBaseListAnsi[] = "zarn.set";

std::string ReadBytes(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  win32::KernelHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  return file.Close() && ok;
}

// The manifest is an ANSI text list; its names go back to the server in the same code page.
std::wstring FromAnsi(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// Empty when the name does not convert exactly.
std::string ToAnsi(const std::wstring& text) {
  BOOL lossy = FALSE;
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, &lossy);
  if (length <= 0 || lossy) return std::string();
  std::string ansi(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), ansi.data(), length,
                      nullptr, &lossy);
  return lossy ? std::string() : ansi;
}

// Clears the flag again however the run ends.
class RunningGuard {
 public:
  explicit RunningGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~RunningGuard() { flag_ = false; }
  RunningGuard(const RunningGuard&) = delete;
  RunningGuard& operator=(const RunningGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

int64_t FindFileSize(const std::wstring& folder, const std::wstring& name) {
  WIN32_FIND_DATAW found{};
  win32::FindHandle find(FindFirstFileW((folder + name).c_str(), &found));
  if (!find) return 0;
  return static_cast<int64_t>((static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
}

OnlineUpdate::OnlineUpdate(UpdateHost& host)
    : host_(host), client_([this] {
        host_.PumpMessages();
        return host_.ProgressVisible();
      }) {}

bool OnlineUpdate::OnWork(StartupPage& page, int64_t bytes) {
  if (transferSize_ <= 0) return true;
  if (!host_.ProgressVisible()) {
    page.SetBusy(false);
    return false;
  }
  const int percent = ftp::PercentOf(bytes, transferSize_);
  if (percent != host_.Gauge()) host_.SetGauge(percent);
  return true;
}

ftp::GetResult OnlineUpdate::Fetch(StartupPage& page, const std::wstring& name, const std::wstring& localPath) {
  const std::string remote = ToAnsi(name);
  if (remote.empty()) return ftp::GetResult::kFailed;
  return client_.Get(remote, localPath, transferSize_, [this, &page](int64_t bytes) { return OnWork(page, bytes); });
}

UpdateOutcome OnlineUpdate::Impossible(StartupPage& page) {
  client_.Disconnect();
  if (host_.ProgressVisible()) host_.HideProgress();
  page.SetBusy(false);
  transferSize_ = -1;
  host_.Inform(host_.Text(kSection, L"Message1", L"Update impossible !"));
  return UpdateOutcome::kImpossible;
}

void OnlineUpdate::EmptyUpdateFolder(const std::wstring& updateDir) {
  WIN32_FIND_DATAW found{};
  std::vector<std::wstring> names;
  {
    win32::FindHandle find(FindFirstFileW((updateDir + L"*.*").c_str(), &found));
    if (!find) return;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
    } while (FindNextFileW(find.get(), &found));
  }
  for (const std::wstring& name : names) {
    host_.PumpMessages();
    const std::wstring path = updateDir + name;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());  // what cannot be deleted stays
  }
}

bool OnlineUpdate::FetchBaseList(StartupPage& page, const std::wstring& appDir) {
  transferSize_ = client_.Size(kBaseListAnsi);
  if (transferSize_ <= 0) return true;  // none on the server: the old list stays as it is
  const std::wstring target = appDir + kBaseListFileName;
  const std::wstring fetched = target + L".new";
  const ftp::GetResult result = Fetch(page, kBaseListFileName, fetched);
  if (result == ftp::GetResult::kCancelled) return true;
  if (result != ftp::GetResult::kComplete) return false;
  const bool placed = WriteBytes(fetched, PrefixBaseList(ReadBytes(fetched))) &&
                      MoveFileExW(fetched.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!placed) DeleteFileW(fetched.c_str());
  return placed;
}

UpdateOutcome OnlineUpdate::Run(StartupPage& page, const UpdateServer& server, const UpdateFolderSet& folders) {
  // A click while the list is rebuilt, or while a run waits on the network, starts nothing.
  if (page.busy() || running_) return UpdateOutcome::kNotStarted;
  const RunningGuard guard(running_);
  // Fetching into the program folder itself would put unchecked files in place at once.
  if (folders.updateDir.empty() || _wcsicmp(folders.updateDir.c_str(), folders.appDir.c_str()) == 0) {
    host_.Inform(host_.Text(kSection, L"Message1", L"Update impossible !"));
    return UpdateOutcome::kImpossible;
  }

  ftp::ClientSettings settings;
  settings.host = server.host;
  settings.user = server.user;
  settings.port = server.port;
  settings.connectLimitMs = server.connectLimitMs;
  settings.idleLimitMs = server.idleLimitMs;
  client_.SetSettings(settings);
  host_.SetProgressText(host_.Text(kSection, L"Please wait", L"Please wait") + L"...");
  host_.ShowProgress();

  const bool connected = client_.Connect();
  if (!host_.ProgressVisible()) {
    client_.Disconnect();
    return UpdateOutcome::kCancelled;
  }
  if (!connected) {
    host_.HideProgress();
    host_.Inform(host_.Text(kSection, L"Message1", L"Update impossible !"));
    return UpdateOutcome::kImpossible;
  }

  EmptyUpdateFolder(folders.updateDir);
  transferSize_ = client_.connected() ? client_.Size(kIndexFileAnsi) : -1;
  if (transferSize_ == -1) {
    client_.Disconnect();
    if (host_.ProgressVisible()) host_.HideProgress();
    host_.WriteUpdateFlag(false);
    host_.Inform(host_.Text(kSection, L"Message2", L"Update completed!"));
    return UpdateOutcome::kNoManifest;
  }

  const std::wstring indexPath = folders.updateDir + kUpdateIndexFile;
  std::vector<std::string> manifest;
  if (client_.connected()) {
    const ftp::GetResult result = Fetch(page, kUpdateIndexFile, indexPath);
    if (result != ftp::GetResult::kComplete && result != ftp::GetResult::kCancelled) return Impossible(page);
    manifest = TextLines(ReadBytes(indexPath));
  }
  if (manifest.empty()) {
    // A manifest without a line: nothing to fetch, and nothing waits in the emptied update folder.
    client_.Disconnect();
    if (host_.ProgressVisible()) host_.HideProgress();
    DeleteFileW(indexPath.c_str());
    transferSize_ = -1;
    host_.WriteUpdateFlag(false);
    host_.Inform(host_.Text(kSection, L"Message2", L"Update completed!"));
    return UpdateOutcome::kCompleted;
  }

  page.SetBusy(true);
  const std::wstring updateText = host_.Text(kSection, L"Update", L"Update");
  for (const std::string& line : manifest) {
    host_.PumpMessages();
    if (!host_.ProgressVisible()) continue;
    const std::optional<ManifestEntry> entry = ParseManifestLine(FromAnsi(line), folders.updateDir.size());
    if (!entry) continue;
    if (entry->kind == UpdateFileKind::kBase && AlreadyPresent(*entry, FindFileSize(folders.baseDir, entry->name))) {
      continue;
    }
    if (entry->kind == UpdateFileKind::kLibrary && AlreadyPresent(*entry, FindFileSize(folders.appDir, entry->name))) {
      continue;
    }
    const std::string remote = ToAnsi(entry->name);
    transferSize_ = client_.connected() && !remote.empty() ? client_.Size(remote) : -1;
    if (transferSize_ == -1) continue;
    host_.SetProgressText(FileLabel(updateText, entry->name, transferSize_));
    host_.SetGauge(0);
    host_.ShowProgress();
    if (!client_.connected()) continue;
    const ftp::GetResult result = Fetch(page, entry->name, folders.updateDir + entry->name);
    if (result != ftp::GetResult::kComplete && result != ftp::GetResult::kCancelled) return Impossible(page);
  }
  transferSize_ = -1;

  if (client_.connected() && host_.ProgressVisible() && !FetchBaseList(page, folders.appDir)) return Impossible(page);
  transferSize_ = -1;

  client_.Disconnect();
  if (host_.ProgressVisible()) host_.HideProgress();
  DeleteFileW(indexPath.c_str());
  page.SetBusy(false);
  host_.WriteUpdateFlag(true);
  host_.Inform(host_.Text(kSection, L"Message2", L"Update completed!"));
  return UpdateOutcome::kCompleted;
}

}  // namespace tuvora::startup
