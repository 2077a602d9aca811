/*
 * Turns the shared-memory bytes of the process list into a private list of entries and back, and
 * applies registrations to that list. Read parses only its own copy, checking the magic, clamping
 * the count and sanitising each entry. Write rebuilds the whole layout from zero and stores it in
 * one copy. Register and Unregister also drop entries whose process no longer runs.
 */
#include "plugins/proclist/process_table.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>

#include "common/byte_view.h"

namespace zarnkit::proclist {

ProcessTable ProcessTable::Read(std::span<const std::uint8_t> shared) {
  ProcessTable table;
  if (shared.size() < kSharedTableSize) return table;
  // One copy out of the shared bytes: another process may change them meanwhile, and
  // every value below is read from this copy only.
  const std::vector<std::uint8_t> copy(shared.begin(), shared.begin() + kSharedTableSize);
  const tuvora::ByteView in(copy);
  if (in.Le32(offsetof(SharedTable, magic)) != kMagic) return table;
  // A missing or oversized count is clamped, so 0xFFFFFFFF gives limits::kMaxListedProcesses
  // entries and the reserve stays bounded.
  const std::uint32_t count = std::min(in.Le32(offsetof(SharedTable, count)).value_or(0), limits::kMaxListedProcesses);
  table.entries_.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto entry = in.Slice(offsetof(SharedTable, entries) + std::uint64_t{i} * sizeof(SharedEntry), sizeof(SharedEntry));
    if (!entry) break;
    const auto pid = entry->Le32(offsetof(SharedEntry, pid));
    const auto registrations = entry->Le32(offsetof(SharedEntry, registrations));
    // At most 259 bytes are taken, then cut at the first NUL: stored bytes b.exe, NUL, hidden give
    // the name b.exe.
    const std::string_view name = entry->Rest(offsetof(SharedEntry, name)).Head(kNameSize - 1).AsText();
    ListedProcess listed;
    listed.pid = pid.value_or(0);
    // A stored 0 reads as 1, so Unregister's decrement never wraps.
    listed.registrations = std::max<std::uint32_t>(registrations.value_or(1), 1);
    listed.name.assign(name.substr(0, name.find('\0')));
    table.entries_.push_back(std::move(listed));
  }
  return table;
}

void ProcessTable::Write(std::span<std::uint8_t> shared) const {
  if (shared.size() < kSharedTableSize) return;
  // Value-initialised: unused entries and each name's tail stay zero, which NUL-terminates even a
  // 259-character name.
  SharedTable copy{};
  copy.magic = kMagic;
  copy.count = static_cast<std::uint32_t>(std::min<std::size_t>(entries_.size(), limits::kMaxListedProcesses));
  for (std::uint32_t i = 0; i < copy.count; ++i) {
    const ListedProcess& listed = entries_[i];
    copy.entries[i].pid = listed.pid;
    copy.entries[i].registrations = listed.registrations;
    const std::size_t length = std::min(listed.name.size(), kNameSize - 1);
    std::memcpy(copy.entries[i].name, listed.name.data(), length);
  }
  // The whole layout is stored, so entries past the new count are cleared too.
  std::memcpy(shared.data(), &copy, kSharedTableSize);
}

std::optional<std::size_t> ProcessTable::Find(std::uint32_t pid) const {
  const auto found = std::find_if(entries_.begin(), entries_.end(), [pid](const ListedProcess& p) { return p.pid == pid; });
  if (found == entries_.end()) return std::nullopt;
  return static_cast<std::size_t>(found - entries_.begin());
}

const ListedProcess* ProcessTable::At(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return nullptr;
  return &entries_[static_cast<std::size_t>(index)];
}

void ProcessTable::DropEnded(const ProcessRuns& runs) {
  std::erase_if(entries_, [&](const ListedProcess& p) { return !runs(p.pid); });
}

std::int32_t ProcessTable::Register(std::uint32_t pid, const ProcessRuns& runs, const ImageName& image_name) {
  // Ended entries go first so they can free room before the full check below.
  DropEnded(runs);
  if (const auto index = Find(pid)) {
    std::uint32_t& registrations = entries_[*index].registrations;
    // Saturates instead of wrapping to 0.
    if (registrations < std::numeric_limits<std::uint32_t>::max()) ++registrations;
    return kDone;
  }
  if (entries_.size() >= limits::kMaxListedProcesses) return kUnavailable;
  ListedProcess listed;
  listed.pid = pid;
  const std::string name = image_name(pid);
  // strnlen stops at an embedded NUL and at 259 characters, which keeps ListedProcess's rule for
  // names.
  listed.name.assign(name.c_str(), strnlen(name.c_str(), kNameSize - 1));
  entries_.push_back(std::move(listed));
  return kDone;
}

std::int32_t ProcessTable::Unregister(std::uint32_t pid, const ProcessRuns& runs) {
  // Looked up before DropEnded, so unregistering a process already reported ended still answers
  // kDone.
  const auto index = Find(pid);
  if (!index) return kNotListed;
  if (--entries_[*index].registrations == 0) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*index));
  DropEnded(runs);
  return kDone;
}

}  // namespace zarnkit::proclist
