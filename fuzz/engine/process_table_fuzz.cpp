// The process list's table over shared bytes that any process of the logon may have
// written, then a run of registrations on it: the copy never lists more than the table
// holds, its names stay short and terminated, and what it stores reads back the same.
//
// Input: byte 0 flags (bit 0: put this layout's magic in; bit 1: hand over the bytes
// unpadded), byte 1 the number of operations n, then n pairs (operation, pid), then the
// start of the shared table, zero-padded to its full size.
#include "plugins/proclist/process_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace zarnkit::proclist;

bool Runs(std::uint32_t pid) { return pid % 5 != 0; }
std::string Name(std::uint32_t pid) { return std::string(pid % 300, static_cast<char>('a' + pid % 26)); }

void CheckSane(const ProcessTable& table) {
  if (table.entries().size() > zarnkit::limits::kMaxListedProcesses) abort();
  for (const ListedProcess& p : table.entries()) {
    if (p.registrations == 0 || p.name.size() >= kNameSize || p.name.find('\0') != std::string::npos) abort();
  }
}

void CheckRoundTrip(const ProcessTable& table) {
  std::vector<std::uint8_t> stored(kSharedTableSize, 0xA5);
  table.Write(stored);
  const ProcessTable again = ProcessTable::Read(stored);
  if (again.entries().size() != table.entries().size()) abort();
  for (std::size_t i = 0; i < table.entries().size(); ++i) {
    const ListedProcess &a = table.entries()[i], &b = again.entries()[i];
    if (a.pid != b.pid || a.registrations != b.registrations || a.name != b.name) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t operations = data[1];
  std::size_t at = 2;
  const std::size_t ops_end = std::min(size, at + operations * 2);
  std::vector<std::uint8_t> shared(data + ops_end, data + size);
  if (!(flags & 2)) shared.resize(std::max(shared.size(), kSharedTableSize), 0);
  if ((flags & 1) && shared.size() >= 4) std::memcpy(shared.data(), &kMagic, 4);

  ProcessTable table = ProcessTable::Read(shared);
  CheckSane(table);
  for (; at + 1 < ops_end; at += 2) {
    const std::uint8_t op = data[at];
    const std::uint32_t pid = data[at + 1];
    const bool was_listed = table.Find(pid).has_value();
    switch (op % 4) {
      case 0: {
        const std::int32_t answer = table.Register(pid, Runs, Name);
        if (answer == kDone && !table.Find(pid)) abort();
        if (answer != kDone && answer != kUnavailable) abort();
        break;
      }
      case 1:
        if ((table.Unregister(pid, Runs) == kNotListed) == was_listed) abort();
        break;
      case 2:
        if (const ListedProcess* p = table.At(static_cast<std::int8_t>(pid)); p && p->name.size() >= kNameSize) abort();
        break;
      default:
        CheckRoundTrip(table);
        table = ProcessTable::Read(shared);  // start over from the shared bytes
        break;
    }
    CheckSane(table);
  }
  CheckRoundTrip(table);
  return 0;
}
