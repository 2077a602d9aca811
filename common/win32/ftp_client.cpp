#include "common/win32/ftp_client.h"

#include <windows.h>
#include <ws2tcpip.h>

#include "common/win32/file_placement.h"
#include "common/win32/file_removal.h"
#include "common/win32/owned_handle.h"

namespace tuvora::ftp {

namespace {

constexpr uint32_t kSliceMs = 50;
constexpr uint32_t kAbortLimitMs = 5000;  // the server's answer to ABOR
constexpr size_t kChunk = 64 * 1024;

void CloseSocket(SOCKET& socket) {
  if (socket != INVALID_SOCKET) closesocket(socket);
  socket = INVALID_SOCKET;
}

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

Client::Client(WaitHook hook) : hook_(std::move(hook)) {
  WSADATA data{};
  winsockReady_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

Client::~Client() {
  Drop();
  if (winsockReady_) WSACleanup();
}

void Client::Drop() {
  CloseSocket(control_);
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
    timeval slice{0, static_cast<long>(kSliceMs * 1000)};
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
  return WaitFor(socket, control_, false, settings_.idleLimitMs, ready);
}

bool Client::SendCommand(const std::string& command) {
  if (!connected() || !IsSafeArgument(command)) return false;
  const std::string line = command + "\r\n";
  // Sent at once; only a full send buffer makes it wait.
  size_t sent = 0;
  while (sent < line.size()) {
    const int n = send(control_, line.data() + sent, static_cast<int>(line.size() - sent), 0);
    if (n != SOCKET_ERROR) {
      sent += static_cast<size_t>(n);
      continue;
    }
    int ready = 0;
    if (WSAGetLastError() != WSAEWOULDBLOCK ||
        WaitFor(control_, INVALID_SOCKET, true, settings_.idleLimitMs, ready) != Wait::kReady) {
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
    if (WaitFor(control_, INVALID_SOCKET, false, limitMs, ready) != Wait::kReady) {
      Drop();
      return false;
    }
    char buffer[1024];
    const int n = recv(control_, buffer, sizeof(buffer), 0);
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
  if (!winsockReady_ || !IsSafeArgument(settings_.user) || !IsSafeArgument(settings_.password)) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;  // PORT speaks IPv4 only
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(settings_.host.c_str(), std::to_string(settings_.port).c_str(), &hints, &found) != 0) return false;
  const ULONGLONG start = GetTickCount64();
  const auto left = [&]() -> uint32_t {
    const ULONGLONG spent = GetTickCount64() - start;
    return spent >= settings_.connectLimitMs ? 0 : static_cast<uint32_t>(settings_.connectLimitMs - spent);
  };
  for (addrinfo* address = found; address && !connected() && !cancelled_ && left() > 0; address = address->ai_next) {
    SOCKET socket = ::socket(address->ai_family, address->ai_socktype, address->ai_protocol);
    if (socket == INVALID_SOCKET) continue;
    if (!SetNonBlocking(socket)) {
      closesocket(socket);
      continue;
    }
    if (connect(socket, address->ai_addr, static_cast<int>(address->ai_addrlen)) == SOCKET_ERROR &&
        WSAGetLastError() != WSAEWOULDBLOCK) {
      closesocket(socket);
      continue;
    }
    int ready = 0;
    int error = 0;
    int length = sizeof(error);
    if (WaitFor(socket, INVALID_SOCKET, true, left(), ready) == Wait::kReady &&
        getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 && error == 0) {
      control_ = socket;
    } else {
      closesocket(socket);
    }
  }
  freeaddrinfo(found);
  if (!connected()) return false;

  // The greeting and the login share what is left of the connection limit.
  Reply reply;
  if (!ReadReply(reply, left()) || reply.code != 220) {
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

void Client::AbortTransfer(SOCKET& data, bool retrAnswered) {
  CloseSocket(data);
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

GetResult Client::Get(const std::string& name, const std::wstring& localPath, int64_t announced,
                      const ProgressHook& progress) {
  cancelled_ = false;
  if (!connected() || !IsSafeArgument(name)) return GetResult::kFailed;
  // A file larger than the bound is never started; one that grows past it is stopped.
  if (announced > settings_.maxFileBytes) return GetResult::kTooLarge;
  const int64_t limit = announced >= 0 ? announced : settings_.maxFileBytes;
  const std::wstring partPath = localPath + L".part";
  GetResult result = GetResult::kFailed;
  SOCKET listener = INVALID_SOCKET;
  SOCKET data = INVALID_SOCKET;
  {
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

    // The data connection listens on the address the control connection uses,
    // and takes only a connection from the control connection's peer.
    sockaddr_in local{};
    int length = sizeof(local);
    const uint32_t serverAddress = PeerAddress(control_);
    Reply reply;
    bool confirmed = false;
    int64_t bytes = 0;
    if (getsockname(control_, reinterpret_cast<sockaddr*>(&local), &length) != 0) goto done;
    local.sin_port = 0;
    listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET || !SetNonBlocking(listener) ||
        bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 || listen(listener, 2) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
      goto done;
    }
    if (!Command(PortCommand(ntohl(local.sin_addr.s_addr), ntohs(local.sin_port)), reply) || reply.code != 200) goto done;
    if (!SendCommand("RETR " + name)) goto done;

    // Until the server connects: its replies come on the control connection.
    while (data == INVALID_SOCKET) {
      int ready = 0;
      const Wait wait = WaitForSocketOrReply(listener, ready);
      if (wait == Wait::kCancelled) {
        result = GetResult::kCancelled;
        AbortTransfer(data, false);
        goto done;
      }
      if (wait != Wait::kReady) goto done;
      if (ready == 1) {
        if (!ReadReply(reply, settings_.idleLimitMs)) goto done;
        if (ReplyClass(reply) != 1) goto done;  // refused (or ended without a data connection)
        continue;
      }
      SOCKET accepted = accept(listener, nullptr, nullptr);
      if (accepted == INVALID_SOCKET) continue;
      if (PeerAddress(accepted) != serverAddress || !SetNonBlocking(accepted)) {
        closesocket(accepted);  // another host answering our PORT: not our data
        continue;
      }
      data = accepted;
    }
    CloseSocket(listener);

    // The data until the server closes it; the final reply may come before or after.
    for (;;) {
      int ready = 0;
      const Wait wait = WaitForSocketOrReply(data, ready);
      if (wait == Wait::kCancelled) {
        result = GetResult::kCancelled;
        AbortTransfer(data, confirmed);
        goto done;
      }
      if (wait != Wait::kReady) goto done;
      if (ready == 1) {
        if (!ReadReply(reply, settings_.idleLimitMs)) goto done;
        if (ReplyClass(reply) == 1) continue;
        if (ReplyClass(reply) != 2) goto done;  // 426 and the like: cut short
        confirmed = true;
        continue;
      }
      char buffer[kChunk];
      const int n = recv(data, buffer, sizeof(buffer), 0);
      if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
      if (n < 0) goto done;
      if (n == 0) break;
      bytes += n;
      if (bytes > limit) {
        result = GetResult::kTooLarge;
        AbortTransfer(data, confirmed);
        goto done;
      }
      DWORD written = 0;
      if (!WriteFile(file.get(), buffer, static_cast<DWORD>(n), &written, nullptr) ||
          written != static_cast<DWORD>(n)) {
        AbortTransfer(data, confirmed);
        goto done;
      }
      if (progress && !progress(bytes)) {
        cancelled_ = true;
        result = GetResult::kCancelled;
        AbortTransfer(data, confirmed);
        goto done;
      }
    }
    CloseSocket(data);
    while (!confirmed) {
      if (!ReadReply(reply, settings_.idleLimitMs)) goto done;
      if (ReplyClass(reply) == 1) continue;
      if (ReplyClass(reply) != 2) goto done;
      confirmed = true;
    }
    if (announced >= 0 && bytes != announced) goto done;
    if (file.Close()) result = GetResult::kComplete;
  done:
    // A cancel that broke into a command's wait dropped the connection.
    if (result == GetResult::kFailed && cancelled_) result = GetResult::kCancelled;
  }
  CloseSocket(listener);
  CloseSocket(data);
  if (result == GetResult::kComplete) {
    const Placement placed = RenameOver(partPath, localPath);
    if (placed != Placement::kPlaced) result = placed == Placement::kRefused ? GetResult::kRefused : GetResult::kFailed;
  }
  if (result != GetResult::kComplete) DeleteFoundFile(partPath);
  return result;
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
