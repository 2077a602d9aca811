// A small FTP client over Winsock for the online update: anonymous-style
// login, image type, SIZE, RETR over an active (PORT) data connection, ABOR.
// Every wait on the network is cut into short slices; after each slice the
// caller's wait hook runs (it pumps the window messages so the windows stay
// responsive, and answers false to cancel), and every wait has a limit.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <functional>
#include <string>

#include "common/ftp_reply.h"

namespace tuvora::ftp {

struct ClientSettings {
  std::string host;
  std::string user;
  std::string password;  // empty for the update server's anonymous login
  uint16_t port = 21;
  uint32_t connectLimitMs = 120000;  // the connection attempt, login included
  uint32_t idleLimitMs = 60000;      // any later wait without a byte moving
  int64_t maxFileBytes = INT64_MAX;  // no file larger is fetched, whatever the server announces
};

// Runs after every wait slice: true goes on waiting, false cancels.
using WaitHook = std::function<bool()>;
// Bytes of the running transfer so far; false aborts it.
using ProgressHook = std::function<bool(int64_t bytes)>;

enum class GetResult {
  kComplete,   // every announced byte arrived and the server confirmed: the file is in place
  kFailed,     // refused, cut short or timed out
  kCancelled,  // the wait hook or the progress hook asked to stop
  kTooLarge,   // the server announced or sent more than the file may have (settings.maxFileBytes, the announced size)
  kRefused,    // a link or a folder stands where the file was to be written: nothing was written there
};

class Client {
 public:
  explicit Client(WaitHook hook);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void SetSettings(ClientSettings settings) { settings_ = std::move(settings); }
  const ClientSettings& settings() const { return settings_; }

  // Connects, logs in and sets image type; false (and disconnected) when the
  // server cannot be reached, refuses the login, or the wait was cancelled.
  bool Connect();
  bool connected() const { return control_ != INVALID_SOCKET; }
  // "SIZE name": the size of reply 213, -1 otherwise.
  int64_t Size(const std::string& name);
  // "RETR name" into localPath + ".part", renamed to localPath (replacing it)
  // only when exactly announced bytes arrived (any size up to maxFileBytes when
  // announced < 0) and the server confirmed the transfer; the ".part" file is
  // removed otherwise. Neither file is opened through a link (file_placement.h).
  GetResult Get(const std::string& name, const std::wstring& localPath, int64_t announced,
                const ProgressHook& progress);
  // "QUIT" and the connection closed.
  void Disconnect();
  // Whether the last failure was cancelling (for the caller's message).
  bool cancelled() const { return cancelled_; }

 private:
  enum class Wait { kReady, kTimedOut, kCancelled, kFailed };
  // Waits until one of the sockets is readable (or, for writable, the first
  // one writable); ready tells which.
  Wait WaitFor(SOCKET first, SOCKET second, bool writable, uint32_t limitMs, int& ready);
  // Readable data socket (ready 0) or a reply on the control connection (ready 1).
  Wait WaitForSocketOrReply(SOCKET socket, int& ready);
  bool SendCommand(const std::string& command);
  // The next reply on the control connection; false closes the connection.
  bool ReadReply(Reply& reply, uint32_t limitMs);
  bool Command(const std::string& command, Reply& reply);
  // ABOR after a transfer was stopped: the data connection closed, the
  // server's replies read (retrAnswered: RETR's own final reply came already).
  void AbortTransfer(SOCKET& data, bool retrAnswered);
  void Drop();

  WaitHook hook_;
  ClientSettings settings_;
  SOCKET control_ = INVALID_SOCKET;
  ReplyReader reader_;
  bool cancelled_ = false;
  bool winsockReady_ = false;
};

}  // namespace tuvora::ftp
