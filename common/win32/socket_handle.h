// Winsock sockets as a kind of the one handle owner (owned_handle.h), and the
// process's use of Winsock as a scope. Apart so that only the network code
// includes winsock2.h and links ws2_32.
#pragma once

#include <winsock2.h>

#include "common/win32/owned_handle.h"

namespace tuvora::win32 {

struct SocketTraits {
  using Raw = SOCKET;
  static Raw None() { return INVALID_SOCKET; }
  static bool IsOpen(Raw raw) { return raw != INVALID_SOCKET; }
  static bool Close(Raw raw) { return closesocket(raw) == 0; }
};
using Socket = Owned<SocketTraits>;

// WSAStartup for the scope's life, WSACleanup after it. Winsock counts its
// users: every part that calls it holds one of these, so none ends it for
// another.
class WinsockUse {
 public:
  WinsockUse() {
    WSADATA data{};
    ready_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockUse() {
    if (ready_) WSACleanup();
  }
  WinsockUse(const WinsockUse&) = delete;
  WinsockUse& operator=(const WinsockUse&) = delete;

  bool ready() const { return ready_; }

 private:
  bool ready_ = false;
};

}  // namespace tuvora::win32
