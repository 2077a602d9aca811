#include "common/win32/network/ftp_client.h"

#include <windows.h>

#include "common/win32/files/file_io.h"
#include "common/win32/files/file_placement.h"
#include "common/win32/files/file_removal.h"

namespace tuvora::ftp {

namespace {

constexpr uint32_t kAbortLimitMs = 5000;  // the server's answer to ABOR
constexpr size_t kChunk = 64 * 1024;

bool SetNonBlocking(SOCKET socket) {
  u_long on = 1;
  return ioctlsocket(socket, FIONBIO, &on) == 0;
}

uint32_t PeerAddress(SOCKET socket) {
  sockaddr_in peer{};
  int length = sizeof(peer);
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return 0;
  return ntohl(peer.sin_addr.s_addr);
}

}  // namespace

Client::Deadline::Deadline(uint32_t limitMs) : start_(GetTickCount64()), limitMs_(limitMs) {}

uint32_t Client::Deadline::left() const {
  const uint64_t spent = GetTickCount64() - start_;
  return spent >= limitMs_ ? 0 : static_cast<uint32_t>(limitMs_ - spent);
}

Client::Client(WaitHook hook, NameLookup lookup) : hook_(std::move(hook)), lookup_(std::move(lookup)) {}

void Client::Drop() {
  control_.reset();
  reader_ = ReplyReader();
}

Client::Wait Client::WaitFor(SOCKET first, SOCKET second, bool writable, uint32_t limitMs, int& ready) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    // The caller's turn on every wait, also one whose socket is ready at once
    // (on a fast link no slice ever runs out).
    if (hook_ && !hook_()) {
      cancelled_ = true;
      return Wait::kCancelled;
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(first, &set);
    if (second != INVALID_SOCKET) FD_SET(second, &set);
    fd_set errors = set;
    timeval slice{0, static_cast<long>(kWaitSliceMs * 1000)};
    const int count = select(0, writable ? nullptr : &set, writable ? &set : nullptr, &errors, &slice);
    if (count == SOCKET_ERROR) return Wait::kFailed;
    if (count > 0) {
      if (FD_ISSET(first, &errors) || (second != INVALID_SOCKET && FD_ISSET(second, &errors))) return Wait::kFailed;
      ready = FD_ISSET(first, &set) ? 0 : 1;
      return Wait::kReady;
    }
    if (GetTickCount64() - start >= limitMs) return Wait::kTimedOut;
  }
}

Client::Wait Client::WaitForSocketOrReply(SOCKET socket, int& ready) {
  // A reply read together with the one before it is already here: no wait for it.
  if (reader_.HasReply()) {
    ready = 1;
    return Wait::kReady;
  }
  return WaitFor(socket, control_.get(), false, settings_.idleLimitMs, ready);
}

bool Client::SendCommand(const std::string& command) {
  if (!connected() || !IsSafeArgument(command)) return false;
  const std::string line = command + "\r\n";
  // Sent at once; only a full send buffer makes it wait.
  size_t sent = 0;
  while (sent < line.size()) {
    const int n = send(control_.get(), line.data() + sent, static_cast<int>(line.size() - sent), 0);
    if (n != SOCKET_ERROR) {
      sent += static_cast<size_t>(n);
      continue;
    }
    int ready = 0;
    if (WSAGetLastError() != WSAEWOULDBLOCK ||
        WaitFor(control_.get(), INVALID_SOCKET, true, settings_.idleLimitMs, ready) != Wait::kReady) {
      Drop();
      return false;
    }
  }
  return true;
}

bool Client::ReadReply(Reply& reply, uint32_t limitMs) {
  for (;;) {
    if (!connected()) return false;
    if (auto next = reader_.Next()) {
      reply = *next;
      return true;
    }
    int ready = 0;
    if (WaitFor(control_.get(), INVALID_SOCKET, false, limitMs, ready) != Wait::kReady) {
      Drop();
      return false;
    }
    char buffer[1024];
    const int n = recv(control_.get(), buffer, sizeof(buffer), 0);
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
    if (n <= 0 || !reader_.Feed(std::string_view(buffer, static_cast<size_t>(n)))) {
      Drop();
      return false;
    }
  }
}

bool Client::Command(const std::string& command, Reply& reply) {
  if (!SendCommand(command)) return false;
  // Skip preliminary replies: the caller wants the command's final answer.
  do {
    if (!ReadReply(reply, settings_.idleLimitMs)) return false;
  } while (ReplyClass(reply) == 1);
  return true;
}

bool Client::Connect() {
  cancelled_ = false;
  Drop();
  if (!winsock_.ready() || !IsSafeArgument(settings_.user) || !IsSafeArgument(settings_.password)) return false;
  // The name lookup, the connection and the greeting share the one limit.
  const Deadline deadline(settings_.connectLimitMs);
  std::vector<sockaddr_in> addresses;
  const LookupEnd lookup = BoundedLookup(lookup_, settings_.host, settings_.port, deadline.left(), hook_, addresses);
  if (lookup == LookupEnd::kCancelled) cancelled_ = true;
  if (lookup != LookupEnd::kFound) return false;
  return ConnectToAny(addresses, deadline) && LogIn(deadline);
}

bool Client::ConnectToAny(const std::vector<sockaddr_in>& addresses, const Deadline& deadline) {
  for (const sockaddr_in& address : addresses) {
    if (cancelled_ || deadline.left() == 0) break;
    win32::Socket candidate(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!candidate || !SetNonBlocking(candidate.get())) continue;
    if (connect(candidate.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == SOCKET_ERROR &&
        WSAGetLastError() != WSAEWOULDBLOCK) {
      continue;
    }
    int ready = 0;
    int error = 0;
    int length = sizeof(error);
    if (WaitFor(candidate.get(), INVALID_SOCKET, true, deadline.left(), ready) == Wait::kReady &&
        getsockopt(candidate.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 &&
        error == 0) {
      control_ = std::move(candidate);
      return true;
    }
  }
  return false;
}

bool Client::LogIn(const Deadline& deadline) {
  // The greeting has what is left of the connection limit; the login's
  // commands then wait as every command does.
  Reply reply;
  if (!ReadReply(reply, deadline.left()) || reply.code != 220) {
    Drop();
    return false;
  }
  if (!Command("USER " + settings_.user, reply)) return false;
  if (reply.code == 331 && !Command("PASS " + settings_.password, reply)) return false;
  if (reply.code != 230 || !Command("TYPE I", reply) || reply.code != 200) {
    Drop();
    return false;
  }
  return true;
}

int64_t Client::Size(const std::string& name) {
  Reply reply;
  if (!IsSafeArgument(name) || !Command("SIZE " + name, reply)) return -1;
  return SizeFromReply(reply);
}

void Client::AbortTransfer(win32::Socket& data, bool retrAnswered) {
  data.reset();
  if (!SendCommand("ABOR")) return;
  // The stopped RETR gets its final reply first (426, or 226 when it had just
  // ended) unless it had one already; then ABOR its own. Preliminary replies
  // in between are passed over. A server that answers otherwise is left.
  const WaitHook hook = std::exchange(hook_, nullptr);
  Reply reply;
  for (int finals = retrAnswered ? 1 : 2; finals > 0;) {
    if (!ReadReply(reply, kAbortLimitMs)) break;
    if (ReplyClass(reply) != 1) --finals;
  }
  hook_ = hook;
}

Client::Ended Client::Stop(GetResult result, win32::Socket& data, bool retrAnswered) {
  AbortTransfer(data, retrAnswered);
  return result;
}

GetResult Client::Get(const std::string& name, const std::wstring& localPath, int64_t announced,
                      const ProgressHook& progress) {
  cancelled_ = false;
  if (!connected() || !IsSafeArgument(name)) return GetResult::kFailed;
  // A file larger than the bound is never started; one that grows past it is stopped.
  if (announced > settings_.maxFileBytes) return GetResult::kTooLarge;
  const std::wstring partPath = localPath + L".part";
  // What an earlier run left half-fetched goes first; a link in its place stays, and refuses the file.
  DeleteFoundFile(partPath);
  win32::KernelHandle file;
  switch (CreateFreshFile(partPath, file)) {
    case Placement::kPlaced:
      break;
    case Placement::kRefused:
      return GetResult::kRefused;
    case Placement::kFailed:
      return GetResult::kFailed;
  }
  GetResult result = Fetch(name, file, announced, progress);
  // A cancel that broke into a command's wait dropped the connection.
  if (result == GetResult::kFailed && cancelled_) result = GetResult::kCancelled;
  if (result == GetResult::kComplete) {
    // Through the handle the bytes were written with: the very file fetched is renamed.
    const Placement placed = RenameHeldFile(file.get(), localPath, /*replace=*/true);
    if (placed == Placement::kPlaced) return result;
    result = placed == Placement::kRefused ? GetResult::kRefused : GetResult::kFailed;
  }
  // Closed first (it may lead elsewhere after a refused rename), then what is at the name goes if it is a plain file.
  file.reset();
  DeleteFoundFile(partPath);
  return result;
}

GetResult Client::Fetch(const std::string& name, win32::KernelHandle& file, int64_t announced,
                        const ProgressHook& progress) {
  win32::Socket data;
  {
    const win32::Socket listener = ListenForData();
    if (!listener || !SendCommand("RETR " + name)) return GetResult::kFailed;
    if (const Ended ended = AcceptData(listener, data)) return *ended;
  }  // the listener closes once the server has connected
  bool confirmed = false;
  int64_t bytes = 0;
  const int64_t limit = announced >= 0 ? announced : settings_.maxFileBytes;
  if (const Ended ended = ReceiveData(data, file, limit, progress, confirmed, bytes)) return *ended;
  data.reset();
  if (!confirmed && !AwaitConfirmation()) return GetResult::kFailed;
  if (announced >= 0 && bytes != announced) return GetResult::kFailed;
  return FlushFileBuffers(file.get()) ? GetResult::kComplete : GetResult::kFailed;
}

win32::Socket Client::ListenForData() {
  // The data connection listens on the address the control connection uses.
  sockaddr_in local{};
  int length = sizeof(local);
  if (getsockname(control_.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) return {};
  local.sin_port = 0;
  win32::Socket listener(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!listener || !SetNonBlocking(listener.get()) ||
      bind(listener.get(), reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 || listen(listener.get(), 2) != 0 ||
      getsockname(listener.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    return {};
  }
  Reply reply;
  if (!Command(PortCommand(ntohl(local.sin_addr.s_addr), ntohs(local.sin_port)), reply) || reply.code != 200) {
    return {};
  }
  return listener;
}

Client::Ended Client::AcceptData(const win32::Socket& listener, win32::Socket& data) {
  // Only a connection from the control connection's peer is taken.
  const uint32_t serverAddress = PeerAddress(control_.get());
  Reply reply;
  while (!data) {
    int ready = 0;
    const Wait wait = WaitForSocketOrReply(listener.get(), ready);
    if (wait == Wait::kCancelled) return Stop(GetResult::kCancelled, data, false);
    if (wait != Wait::kReady) return GetResult::kFailed;
    if (ready == 1) {
      if (!ReadReply(reply, settings_.idleLimitMs)) return GetResult::kFailed;
      if (ReplyClass(reply) != 1) return GetResult::kFailed;  // refused (or ended without a data connection)
      continue;
    }
    win32::Socket accepted(accept(listener.get(), nullptr, nullptr));
    if (!accepted) continue;
    // Another host answering our PORT: not our data.
    if (PeerAddress(accepted.get()) != serverAddress || !SetNonBlocking(accepted.get())) continue;
    data = std::move(accepted);
  }
  return std::nullopt;
}

Client::Ended Client::ReceiveData(win32::Socket& data, win32::KernelHandle& file, int64_t limit,
                                  const ProgressHook& progress, bool& confirmed, int64_t& bytes) {
  // The data until the server closes it; the final reply may come before or after.
  Reply reply;
  for (;;) {
    int ready = 0;
    const Wait wait = WaitForSocketOrReply(data.get(), ready);
    if (wait == Wait::kCancelled) return Stop(GetResult::kCancelled, data, confirmed);
    if (wait != Wait::kReady) return GetResult::kFailed;
    if (ready == 1) {
      if (!ReadReply(reply, settings_.idleLimitMs)) return GetResult::kFailed;
      if (ReplyClass(reply) == 1) continue;
      if (ReplyClass(reply) != 2) return GetResult::kFailed;  // 426 and the like: cut short
      confirmed = true;
      continue;
    }
    char buffer[kChunk];
    const int n = recv(data.get(), buffer, sizeof(buffer), 0);
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
    if (n < 0) return GetResult::kFailed;
    if (n == 0) return std::nullopt;
    bytes += n;
    if (bytes > limit) return Stop(GetResult::kTooLarge, data, confirmed);
    if (!WriteAll(file.get(), buffer, static_cast<std::size_t>(n))) return Stop(GetResult::kFailed, data, confirmed);
    if (progress && !progress(bytes)) {
      cancelled_ = true;
      return Stop(GetResult::kCancelled, data, confirmed);
    }
  }
}

bool Client::AwaitConfirmation() {
  Reply reply;
  for (;;) {
    if (!ReadReply(reply, settings_.idleLimitMs)) return false;
    if (ReplyClass(reply) != 1) return ReplyClass(reply) == 2;
  }
}

void Client::Disconnect() {
  if (!connected()) return;
  const WaitHook hook = std::exchange(hook_, nullptr);
  // An orderly end: QUIT and its answer, but never a long wait for it.
  const uint32_t idle = std::exchange(settings_.idleLimitMs, kAbortLimitMs);
  Reply reply;
  if (SendCommand("QUIT")) ReadReply(reply, kAbortLimitMs);
  settings_.idleLimitMs = idle;
  hook_ = hook;
  Drop();
}

}  // namespace tuvora::ftp
