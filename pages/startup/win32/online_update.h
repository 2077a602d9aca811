// The startup page's online update: the manifest "updates.set" read from the
// update server over FTP, the bases, libraries and texts it lists fetched into
// the update folder (put in place at the next start), and the base list
// fetched into the program folder with "Base/" before every line. Runs inside
// the Update click on the main thread; every network wait lets the window
// messages through, and hiding the progress window cancels the run.
//
// The server is outside input. A base or a base list is kept only when it
// carries a signature of the engine's own key (the check the engine makes
// before it loads one), a library only when the next start will apply it (its
// signer is one the program trusts); no file above limits::kMaxUpdateFileBytes
// is fetched, nor one the disk has no room for; and nothing is deleted or
// written through a link (file_placement.h). The closing message names what
// was refused, and after a cancel what was not fetched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/limits.h"
#include "common/win32/network/ftp_client.h"
#include "pages/startup/logic/update_manifest.h"

namespace tuvora::startup {

class StartupPage;

// The update server: host name and anonymous user name are settings, the
// password is empty.
struct UpdateServer {
  std::string host;
  std::string user;
  uint16_t port = 21;
  uint32_t connectLimitMs = limits::kFtpConnectLimitMs;
  uint32_t idleLimitMs = limits::kFtpIdleLimitMs;
};

struct UpdateFolderSet {
  std::wstring appDir;  // each with a final backslash
  std::wstring updateDir;
  std::wstring baseDir;
};

// What the run asks of the progress window and of the program.
class UpdateHost {
 public:
  virtual ~UpdateHost() = default;
  virtual std::wstring Text(std::wstring_view section, std::wstring_view key, std::wstring_view englishDefault) = 0;
  virtual void Inform(const std::wstring& text) = 0;
  virtual void PumpMessages() = 0;
  // The progress window: shown and repainted, hidden, and whether the user has closed it.
  virtual void ShowProgress() = 0;
  virtual void HideProgress() = 0;
  virtual bool ProgressVisible() = 0;
  // InfoLabel2, and the gauge (0..100).
  virtual void SetProgressText(const std::wstring& text) = 0;
  virtual int Gauge() = 0;
  virtual void SetGauge(int percent) = 0;
  // The settings value Update.
  virtual void WriteUpdateFlag(bool pending) = 0;
  // Whether the next start will put the downloaded library at path in place (its signature
  // and signer checked as the start-up checks them).
  virtual bool LibraryApplies(const std::wstring& path) = 0;
};

enum class UpdateOutcome {
  kNotStarted,  // the page is busy or an update run is under way already
  kCancelled,   // the progress window was closed during the connection: no message
  kImpossible,  // "Update impossible !"
  kNoManifest,  // "Update completed!", Update false
  kCompleted,   // "Update completed!" (Update true, or false for a manifest without a line)
};

// The size of the first directory entry matching folder + name, 0 when there is none.
int64_t FindFileSize(const std::wstring& folder, const std::wstring& name);

class OnlineUpdate {
 public:
  explicit OnlineUpdate(UpdateHost& host);
  OnlineUpdate(const OnlineUpdate&) = delete;
  OnlineUpdate& operator=(const OnlineUpdate&) = delete;

  // The Update button (Button1Click).
  UpdateOutcome Run(StartupPage& page, const UpdateServer& server, const UpdateFolderSet& folders);
  bool running() const { return running_; }
  bool connected() const { return client_.connected(); }
  // The files the last run refused to keep, in the order it met them.
  const std::vector<std::wstring>& refused() const { return refused_; }

 private:
  // What fetching one file came to.
  enum class Fetched { kComplete, kCancelled, kRefused, kFailed };
  // FTPWork: the gauge, or the transfer aborted once the progress window is closed.
  bool OnWork(StartupPage& page, int64_t bytes);
  // name (of transferSize_ bytes) into localPath, when it is under the bound
  // and the disk has room for it (kFailed when it has not).
  Fetched Fetch(StartupPage& page, const std::wstring& name, const std::wstring& localPath);
  // The end after an error: disconnected, the window hidden, "Update impossible !".
  UpdateOutcome Impossible(StartupPage& page);
  void EmptyUpdateFolder(const std::wstring& updateDir);
  // The base list into the program folder, prefixed, replacing the old one
  // only when it is complete and signed; false on an error that ends the run.
  bool FetchBaseList(StartupPage& page, const UpdateFolderSet& folders);
  // "Update completed!", and the files refused and those not fetched, each named.
  std::wstring CompletedText();
  // The steps of Run: the client set for the server and connected, the
  // progress window shown meanwhile (false when no connection was made).
  bool Connect(const UpdateServer& server);
  // The manifest into indexPath and its lines (none without a connection, nor
  // after a cancel, which names it as not fetched); nothing on an error that
  // ends the run.
  std::optional<std::vector<std::string>> FetchManifest(StartupPage& page, const std::wstring& indexPath);
  // Every file the manifest lists and the update folder lacks; false on an
  // error that ends the run.
  bool FetchListed(StartupPage& page, const std::vector<std::string>& manifest, const UpdateFolderSet& folders);
  // The end of a run the server answered: disconnected, the window hidden, the
  // manifest (indexPath, when one was fetched) deleted, the page free, the
  // setting Update written as pending, and "Update completed!" told with what
  // was refused or not fetched.
  UpdateOutcome Finish(StartupPage& page, const std::wstring& indexPath, bool pending, UpdateOutcome outcome);

  UpdateHost& host_;
  ftp::Client client_;
  int64_t transferSize_ = -1;
  bool running_ = false;
  std::vector<std::wstring> refused_;
  std::vector<std::wstring> notFetched_;
};

}  // namespace tuvora::startup
