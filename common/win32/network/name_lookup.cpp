#include "common/win32/network/name_lookup.h"

#include <windows.h>
#include <ws2tcpip.h>

#include <cstring>
#include <memory>
#include <exception>
#include <thread>

#include "common/win32/owned_handle.h"
#include "common/win32/socket_handle.h"

namespace tuvora::ftp {

namespace {

// What the lookup's thread and its waiter share; whichever lets go last frees
// it. The event orders the thread's write of the addresses before the
// waiter's read (SetEvent and the waits are full memory barriers).
struct LookupState {
  win32::KernelHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::vector<sockaddr_in> addresses;
};

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

}  // namespace

std::vector<sockaddr_in> SystemNameLookup(const std::string& host, uint16_t port) {
  std::vector<sockaddr_in> addresses;
  const win32::WinsockUse winsock;
  if (!winsock.ready()) return addresses;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return addresses;
  const AddressList list(found, &freeaddrinfo);
  for (const addrinfo* address = list.get(); address; address = address->ai_next) {
    if (address->ai_family != AF_INET || address->ai_addrlen < sizeof(sockaddr_in)) continue;
    sockaddr_in ipv4{};
    std::memcpy(&ipv4, address->ai_addr, sizeof ipv4);
    addresses.push_back(ipv4);
  }
  return addresses;
}

LookupEnd BoundedLookup(const NameLookup& lookup, const std::string& host, uint16_t port, uint32_t limitMs,
                        const WaitHook& hook, std::vector<sockaddr_in>& addresses) {
  addresses.clear();
  const auto state = std::make_shared<LookupState>();
  if (!state->done) return LookupEnd::kFailed;
  try {
    std::thread([state, lookup, host, port] {
      try {
        state->addresses = lookup(host, port);
      } catch (...) {
        state->addresses.clear();  // a lookup that throws found nothing
      }
      SetEvent(state->done.get());
    }).detach();
  } catch (const std::exception&) {  // no thread, or no memory for its copies
    return LookupEnd::kFailed;
  }
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    // The caller's turn first, also when the answer is there at once.
    if (hook && !hook()) return LookupEnd::kCancelled;
    if (WaitForSingleObject(state->done.get(), kWaitSliceMs) == WAIT_OBJECT_0) break;
    if (GetTickCount64() - start >= limitMs) return LookupEnd::kTimedOut;
  }
  addresses = std::move(state->addresses);
  return addresses.empty() ? LookupEnd::kNone : LookupEnd::kFound;
}

}  // namespace tuvora::ftp
