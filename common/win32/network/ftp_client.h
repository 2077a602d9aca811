// A small FTP client over Winsock for the online update: anonymous-style
// login, image type, SIZE, RETR over an active (PORT) data connection, ABOR.
// Every wait on the network, the name lookup's too, is cut into short slices;
// after each slice the caller's wait hook runs (it pumps the window messages
// so the windows stay responsive, and answers false to cancel), and every
// wait has a limit.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ftp_reply.h"
#include "common/limits.h"
#include "common/win32/network/name_lookup.h"
#include "common/win32/owned_handle.h"
#include "common/win32/socket_handle.h"

namespace tuvora::ftp {

struct ClientSettings {
  std::string host;
  std::string user;
  std::string password;  // empty for the update server's anonymous login
  uint16_t port = 21;
  uint32_t connectLimitMs = limits::kFtpConnectLimitMs;  // the name lookup, the connection and the greeting
  uint32_t idleLimitMs = limits::kFtpIdleLimitMs;        // any later wait without a byte moving
  int64_t maxFileBytes = INT64_MAX;  // no file larger is fetched, whatever the server announces
};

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
  // lookup finds the server's addresses (tests give a name that never
  // answers); it runs on a thread of its own, bounded by the connection limit.
  explicit Client(WaitHook hook, NameLookup lookup = SystemNameLookup);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void SetSettings(ClientSettings settings) { settings_ = std::move(settings); }
  const ClientSettings& settings() const { return settings_; }

  // Looks the host up, connects and reads the greeting within connectLimitMs,
  // then logs in and sets image type; false (and disconnected) when the name
  // has no address in time, the server cannot be reached or refuses the
  // login, or the wait was cancelled.
  bool Connect();
  bool connected() const { return control_.valid(); }
  // "SIZE name": the size of reply 213, -1 otherwise.
  int64_t Size(const std::string& name);
  // "RETR name" into localPath + ".part", renamed to localPath (replacing it)
  // only when exactly announced bytes arrived (any size up to maxFileBytes when
  // announced < 0) and the server confirmed the transfer; the ".part" file is
  // removed otherwise. Neither file is opened through a link, and the rename
  // goes through the handle the file was written with, so a link swapped in at
  // ".part" meanwhile is never followed (file_placement.h: kRefused then).
  GetResult Get(const std::string& name, const std::wstring& localPath, int64_t announced,
                const ProgressHook& progress);
  // "QUIT" and the connection closed.
  void Disconnect();
  // Whether the last failure was cancelling (for the caller's message).
  bool cancelled() const { return cancelled_; }

 private:
  enum class Wait { kReady, kTimedOut, kCancelled, kFailed };
  // What is left of the connection limit from the moment it was made.
  class Deadline {
   public:
    explicit Deadline(uint32_t limitMs);
    uint32_t left() const;

   private:
    uint64_t start_;
    uint32_t limitMs_;
  };
  // What a step of a transfer ends with: nothing goes on to the next step.
  using Ended = std::optional<GetResult>;

  // Waits until one of the sockets is readable (or, for writable, the first
  // one writable); ready tells which.
  Wait WaitFor(SOCKET first, SOCKET second, bool writable, uint32_t limitMs, int& ready);
  // Readable data socket (ready 0) or a reply on the control connection (ready 1).
  Wait WaitForSocketOrReply(SOCKET socket, int& ready);
  bool SendCommand(const std::string& command);
  // The next reply on the control connection; false closes the connection.
  bool ReadReply(Reply& reply, uint32_t limitMs);
  bool Command(const std::string& command, Reply& reply);
  void Drop();

  // Connect's steps: the first address that takes the connection becomes the
  // control connection; then the greeting, the login and the image type.
  bool ConnectToAny(const std::vector<sockaddr_in>& addresses, const Deadline& deadline);
  bool LogIn(const Deadline& deadline);

  // Get's steps, after the ".part" file is made: the whole transfer into it.
  GetResult Fetch(const std::string& name, win32::KernelHandle& file, int64_t announced,
                  const ProgressHook& progress);
  // A listening socket on the control connection's own address, announced
  // to the server by PORT; nothing held when either fails.
  win32::Socket ListenForData();
  // Until the server connects from its own address; its replies come on the
  // control connection meanwhile.
  Ended AcceptData(const win32::Socket& listener, win32::Socket& data);
  // The data into the file until the server closes the data connection;
  // confirmed tells whether RETR's final reply came meanwhile.
  Ended ReceiveData(win32::Socket& data, win32::KernelHandle& file, int64_t limit, const ProgressHook& progress,
                    bool& confirmed, int64_t& bytes);
  // RETR's final reply after the data, when it has not come yet: a positive one.
  bool AwaitConfirmation();
  // ABOR after a transfer was stopped: the data connection closed, the
  // server's replies read (retrAnswered: RETR's own final reply came already).
  void AbortTransfer(win32::Socket& data, bool retrAnswered);
  // The transfer stopped with result: aborted, and result answered.
  Ended Stop(GetResult result, win32::Socket& data, bool retrAnswered);

  // Winsock for the client's life: declared first, so it ends after the sockets.
  win32::WinsockUse winsock_;
  WaitHook hook_;
  NameLookup lookup_;
  ClientSettings settings_;
  win32::Socket control_;
  ReplyReader reader_;
  bool cancelled_ = false;
};

}  // namespace tuvora::ftp
