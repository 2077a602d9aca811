#include "pages/startup/win32/online_update.h"

#include <windows.h>

#include <optional>
#include <span>
#include <vector>

#include "common/limits.h"
#include "common/path_text.h"
#include "common/win32/files/file_placement.h"
#include "common/win32/files/file_removal.h"
#include "common/win32/owned_handle.h"
#include "common/win32/wide_text.h"
#include "engine/api/builtin_verifier.h"
#include "pages/startup/win32/startup_page.h"

namespace tuvora::startup {

namespace {

constexpr wchar_t kSection[] = L"Update";
constexpr char kIndexFileAnsi[] = "updates.set";
constexpr char kBaseListAnsi[] = "zarn.set";

std::string ReadBytes(const std::wstring& path) {
  return ReadFoundFile(path, static_cast<size_t>(limits::kMaxUpdateFileBytes)).value_or(std::string());
}

// Free bytes of the disk that holds folder for this user; 0 when the system cannot tell.
uint64_t FreeBytes(const std::wstring& folder) {
  ULARGE_INTEGER free{};
  return GetDiskFreeSpaceExW(folder.c_str(), &free, nullptr, nullptr) ? free.QuadPart : 0;
}

// A base or a base list as the engine's own signature check takes it before loading one.
bool SignedForTheEngine(const std::string& bytes) {
  return zarnkit::signing::VerifyWithBuiltinKey(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// The manifest is an ANSI text list; its names go back to the server in the same code page.
std::wstring FromAnsi(const std::string& text) { return win32::AnsiToWide(text); }

// Empty when the name does not convert exactly.
std::string ToAnsi(const std::wstring& text) { return win32::NarrowExact(text, CP_ACP).value_or(std::string()); }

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

OnlineUpdate::Fetched OnlineUpdate::Fetch(StartupPage& page, const std::wstring& name, const std::wstring& localPath) {
  const std::string remote = ToAnsi(name);
  if (remote.empty()) return Fetched::kFailed;
  switch (CheckDownload(transferSize_, FreeBytes(UpToLastBackslash(localPath)), limits::kMaxUpdateFileBytes,
                        limits::kUpdateDiskReserveBytes)) {
    case DownloadRoom::kFits:
      break;
    case DownloadRoom::kTooLarge:
      return Fetched::kRefused;
    case DownloadRoom::kNoRoom:
      return Fetched::kFailed;  // a local file that cannot be written ends the run
  }
  switch (client_.Get(remote, localPath, transferSize_, [this, &page](int64_t bytes) { return OnWork(page, bytes); })) {
    case ftp::GetResult::kComplete:
      return Fetched::kComplete;
    case ftp::GetResult::kCancelled:
      return Fetched::kCancelled;
    case ftp::GetResult::kRefused:
      return Fetched::kRefused;
    case ftp::GetResult::kFailed:
    case ftp::GetResult::kTooLarge:
      break;
  }
  return Fetched::kFailed;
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
    // What cannot be deleted stays: a link among them, and what it leads to.
    DeleteFoundFile(updateDir + name);
  }
}

bool OnlineUpdate::FetchBaseList(StartupPage& page, const UpdateFolderSet& folders) {
  transferSize_ = client_.Size(kBaseListAnsi);
  if (transferSize_ <= 0) return true;  // none on the server: the old list stays as it is
  // Fetched beside the other downloads, then put into the program folder whole.
  const std::wstring fetched = folders.updateDir + kBaseListFileName;
  const Fetched result = Fetch(page, kBaseListFileName, fetched);
  if (result == Fetched::kCancelled) {
    notFetched_.push_back(kBaseListFileName);
    return true;
  }
  if (result == Fetched::kFailed) return false;
  Placement placed = Placement::kRefused;
  if (result == Fetched::kComplete) {
    const std::string list = PrefixBaseList(ReadBytes(fetched));
    DeleteFoundFile(fetched);
    // The list's signature covers its lines without the prefix, so the very
    // bytes the engine will read are checked.
    if (SignedForTheEngine(list)) placed = PlaceFile(folders.appDir + kBaseListFileName, list);
  }
  if (placed == Placement::kFailed) return false;
  if (placed == Placement::kRefused) refused_.push_back(kBaseListFileName);
  return true;
}

std::wstring OnlineUpdate::CompletedText() {
  std::wstring text = host_.Text(kSection, L"Message2", L"Update completed!");
  const auto name = [&](const std::vector<std::wstring>& files, const wchar_t* key, const wchar_t* english) {
    if (files.empty()) return;
    text += L"\r" + host_.Text(kSection, key, english);
    for (size_t i = 0; i < files.size(); ++i) text += (i == 0 ? L" " : L", ") + files[i];
  };
  name(refused_, L"Refused", L"These files were refused and not put in place:");
  name(notFetched_, L"NotFetched", L"These files were not fetched:");
  return text;
}

bool OnlineUpdate::Connect(const UpdateServer& server) {
  ftp::ClientSettings settings;
  settings.host = server.host;
  settings.user = server.user;
  settings.port = server.port;
  settings.connectLimitMs = server.connectLimitMs;
  settings.idleLimitMs = server.idleLimitMs;
  settings.maxFileBytes = limits::kMaxUpdateFileBytes;
  client_.SetSettings(settings);
  host_.SetProgressText(host_.Text(kSection, L"Please wait", L"Please wait") + L"...");
  host_.ShowProgress();
  return client_.Connect();
}

std::optional<std::vector<std::string>> OnlineUpdate::FetchManifest(StartupPage& page, const std::wstring& indexPath) {
  std::vector<std::string> manifest;
  if (!client_.connected()) return manifest;
  const Fetched result = Fetch(page, kUpdateIndexFile, indexPath);
  if (result != Fetched::kComplete && result != Fetched::kCancelled) return std::nullopt;
  if (result == Fetched::kCancelled) notFetched_.push_back(kUpdateIndexFile);
  return TextLines(ReadBytes(indexPath));
}

bool OnlineUpdate::FetchListed(StartupPage& page, const std::vector<std::string>& manifest,
                               const UpdateFolderSet& folders) {
  const std::wstring updateText = host_.Text(kSection, L"Update", L"Update");
  for (const std::string& line : manifest) {
    host_.PumpMessages();
    const std::optional<ManifestEntry> entry = ParseManifestLine(FromAnsi(line), folders.updateDir.size());
    if (!entry) continue;
    if (entry->kind == UpdateFileKind::kBase && AlreadyPresent(*entry, FindFileSize(folders.baseDir, entry->name))) {
      continue;
    }
    if (entry->kind == UpdateFileKind::kLibrary && AlreadyPresent(*entry, FindFileSize(folders.appDir, entry->name))) {
      continue;
    }
    // After a cancel the rest is skipped, each file named as not fetched.
    if (!host_.ProgressVisible()) {
      notFetched_.push_back(entry->name);
      continue;
    }
    const std::string remote = ToAnsi(entry->name);
    transferSize_ = client_.connected() && !remote.empty() ? client_.Size(remote) : -1;
    if (transferSize_ == -1) continue;
    host_.SetProgressText(FileLabel(updateText, entry->name, transferSize_));
    host_.SetGauge(0);
    host_.ShowProgress();
    if (!client_.connected()) continue;
    const std::wstring local = folders.updateDir + entry->name;
    const Fetched result = Fetch(page, entry->name, local);
    if (result == Fetched::kFailed) return false;
    if (result == Fetched::kCancelled) {
      notFetched_.push_back(entry->name);
      continue;
    }
    // A base the engine would refuse to load never waits to replace a good one, nor does a
    // library the next start would refuse to apply.
    const bool refused = result == Fetched::kRefused ||
                         (result == Fetched::kComplete && entry->kind == UpdateFileKind::kBase &&
                          !zarnkit::signing::VerifyFileWithBuiltinKey(local)) ||
                         (result == Fetched::kComplete && entry->kind == UpdateFileKind::kLibrary &&
                          !host_.LibraryApplies(local));
    if (!refused) continue;
    if (result == Fetched::kComplete) DeleteFoundFile(local);
    refused_.push_back(entry->name);
  }
  transferSize_ = -1;
  return true;
}

UpdateOutcome OnlineUpdate::Finish(StartupPage& page, const std::wstring& indexPath, bool pending,
                                   UpdateOutcome outcome) {
  client_.Disconnect();
  if (host_.ProgressVisible()) host_.HideProgress();
  if (!indexPath.empty()) DeleteFoundFile(indexPath);
  transferSize_ = -1;
  page.SetBusy(false);
  host_.WriteUpdateFlag(pending);
  host_.Inform(CompletedText());
  return outcome;
}

UpdateOutcome OnlineUpdate::Run(StartupPage& page, const UpdateServer& server, const UpdateFolderSet& folders) {
  // A click while the list is rebuilt, or while a run waits on the network, starts nothing.
  if (page.busy() || running_) return UpdateOutcome::kNotStarted;
  const RunningGuard guard(running_);
  refused_.clear();
  notFetched_.clear();
  // Fetching into the program folder itself would put unchecked files in place
  // at once, and into a folder that is a link, somewhere else altogether.
  if (folders.updateDir.empty() || _wcsicmp(folders.updateDir.c_str(), folders.appDir.c_str()) == 0 ||
      !IsPlainFolder(folders.updateDir)) {
    host_.Inform(host_.Text(kSection, L"Message1", L"Update impossible !"));
    return UpdateOutcome::kImpossible;
  }

  const bool connected = Connect(server);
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
  // No manifest on the server: nothing to fetch.
  if (transferSize_ == -1) return Finish(page, std::wstring(), false, UpdateOutcome::kNoManifest);
  const std::wstring indexPath = folders.updateDir + kUpdateIndexFile;
  const std::optional<std::vector<std::string>> manifest = FetchManifest(page, indexPath);
  if (!manifest) return Impossible(page);
  // A manifest without a line: nothing to fetch, and nothing waits in the emptied update folder.
  if (manifest->empty()) return Finish(page, indexPath, false, UpdateOutcome::kCompleted);

  page.SetBusy(true);
  if (!FetchListed(page, *manifest, folders)) return Impossible(page);
  if (client_.connected() && host_.ProgressVisible() && !FetchBaseList(page, folders)) return Impossible(page);
  if (!host_.ProgressVisible() && (notFetched_.empty() || notFetched_.back() != kBaseListFileName)) {
    notFetched_.push_back(kBaseListFileName);  // cancelled before the base list's turn
  }
  return Finish(page, indexPath, true, UpdateOutcome::kCompleted);
}

}  // namespace tuvora::startup
