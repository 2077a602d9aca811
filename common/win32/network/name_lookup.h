// The FTP client's name lookup, bounded and cancelled like every other wait
// of the online update. The system's lookup cannot be given a limit or be
// stopped from outside: getaddrinfo takes as long as the resolver takes, and
// GetAddrInfoExW's time-out and cancel handle work only from Windows 8 on
// (Wine 8 ignores the time-out, refuses the handle and answers
// GetAddrInfoExCancel with WSA_INVALID_HANDLE). So the lookup runs on a
// thread of its own while the caller waits for it in slices; at the limit or
// on a cancel the caller goes on at once, and the thread ends by itself when
// the resolver answers, its answer dropped.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tuvora::ftp {

// Every wait is cut into slices of this length; the caller's hook runs
// before the first and after each.
inline constexpr uint32_t kWaitSliceMs = 50;

// Runs at every wait slice: true goes on waiting, false cancels.
using WaitHook = std::function<bool()>;

// The IPv4 addresses of host with port (the PORT command speaks IPv4 only);
// empty when the name has none. It may block, and it is called on a thread
// of its own: what it uses must outlive the call, whoever waits for it.
using NameLookup = std::function<std::vector<sockaddr_in>(const std::string& host, uint16_t port)>;

// getaddrinfo for stream sockets, under a Winsock use of its own (a lookup
// left behind may outlive the client that asked for it).
std::vector<sockaddr_in> SystemNameLookup(const std::string& host, uint16_t port);

enum class LookupEnd {
  kFound,      // addresses holds at least one address
  kNone,       // the lookup ended without an address
  kTimedOut,   // limitMs passed first
  kCancelled,  // the hook answered false first
  kFailed,     // no thread could be started for it
};

// lookup(host, port) on its own thread, waited for at most limitMs.
LookupEnd BoundedLookup(const NameLookup& lookup, const std::string& host, uint16_t port, uint32_t limitMs,
                        const WaitHook& hook, std::vector<sockaddr_in>& addresses);

}  // namespace tuvora::ftp
