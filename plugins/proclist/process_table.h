// The process list's table, free of Win32 so that it also builds natively, is tested with
// sanitizers and fuzzed. pl.dll keeps the table in a named shared-memory section of the
// session; any process of the same logon can map that section and write anything into it,
// so the bytes are never worked on in place: Read() copies them into a private list,
// refusing another layout and clamping every count, and Write() stores the list back.
//
// Shared layout (little-endian, what every process of this build maps):
//   0   u32  magic: "ZPL" and the layout version in the top byte
//   4   u32  count of listed entries (trusted only up to limits::kMaxListedProcesses, N)
//   8   N entries of 268 bytes: u32 pid, u32 registrations, char name[260]
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/api/limits.h"

namespace zarnkit::proclist {

constexpr std::size_t kNameSize = 260;  // the system's MAX_PATH; a name holds at most 259 characters

// Layout 1 was the unversioned magic "ZRPL"; bump the version whenever the layout changes.
constexpr std::uint32_t kLayoutVersion = 2;
constexpr std::uint32_t MagicOf(std::uint32_t version) { return 0x004C505Au | (version & 0xFFu) << 24; }
constexpr std::uint32_t kMagic = MagicOf(kLayoutVersion);

#pragma pack(push, 1)
struct SharedEntry {
  std::uint32_t pid;
  std::uint32_t registrations;
  char name[kNameSize];
};
struct SharedTable {
  std::uint32_t magic;
  std::uint32_t count;
  SharedEntry entries[limits::kMaxListedProcesses];
};
#pragma pack(pop)
static_assert(sizeof(SharedEntry) == 268 && sizeof(SharedTable) == 8 + 268 * limits::kMaxListedProcesses,
              "the shared layout changed: bump kLayoutVersion");
constexpr std::size_t kSharedTableSize = sizeof(SharedTable);

// Answers of the plug-in's exports.
constexpr std::int32_t kDone = 0;
constexpr std::int32_t kUnavailable = -1;
constexpr std::int32_t kNotListed = -2;

struct ListedProcess {
  std::uint32_t pid = 0;
  std::uint32_t registrations = 1;  // at least 1 while listed
  std::string name;                 // at most kNameSize - 1 characters, no NUL inside
};

// Whether a process still runs, and the image file name of a process (Win32 in pl.dll).
using ProcessRuns = std::function<bool(std::uint32_t pid)>;
using ImageName = std::function<std::string(std::uint32_t pid)>;

class ProcessTable {
 public:
  // A private copy of shared bytes. Fewer bytes than the layout, another layout version or
  // a wrong magic give the empty list (such a table is never read); a count above
  // limits::kMaxListedProcesses lists that many entries; names end at their first NUL or at
  // 259 characters; a listed entry with 0 registrations counts 1.
  static ProcessTable Read(std::span<const std::uint8_t> shared);
  // Stores the list with this build's magic; shared must hold kSharedTableSize bytes.
  void Write(std::span<std::uint8_t> shared) const;

  const std::vector<ListedProcess>& entries() const { return entries_; }
  std::optional<std::size_t> Find(std::uint32_t pid) const;
  // The entry at index, or nullptr outside the list.
  const ListedProcess* At(std::int32_t index) const;

  // Drops the entries of processes that ended, then counts one more registration of pid
  // (listing it with its image name when it was not listed). kUnavailable when full.
  std::int32_t Register(std::uint32_t pid, const ProcessRuns& runs, const ImageName& image_name);
  // Counts one registration of pid less (it leaves the list at zero), then drops the
  // entries of processes that ended. kNotListed when pid was not listed.
  std::int32_t Unregister(std::uint32_t pid, const ProcessRuns& runs);

 private:
  void DropEnded(const ProcessRuns& runs);

  std::vector<ListedProcess> entries_;
};

}  // namespace zarnkit::proclist
