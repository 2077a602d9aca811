// unzip.api: the ZIP reader plug-in. A walk lives between GetFirstInZip and CloseZipFile; its
// number and position are kept in the reader's own bytes of the caller's entry record.
#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "engine/api/limits.h"
#include "engine/api/unzip_abi.h"
#include "plugins/reader_io/held_destinations.h"
#include "plugins/reader_io/record_fields.h"
#include "plugins/reader_io/win32_file_io.h"
#include "plugins/unzip/zip_reader.h"

namespace {

using namespace zarnkit;
namespace record = unzip::record;

// The reader's bytes of the record: a mark, the walk's number and the next entry's index.
constexpr std::size_t kMarkAt = 0, kWalkAt = 4, kNextAt = 8;
constexpr std::uint32_t kMark = 0x505A4B5A;

struct Walk {
  std::string path;
  std::unique_ptr<reader::Source> source;  // open for the walk's extractions (a split archive's parts too)
  std::unique_ptr<reader::WindowedSource> window;  // over source: what small members are read from
  zip::Disks disks;
  zip::Directory directory;
  std::size_t current = 0;  // the entry the record last described
};

std::map<std::uint32_t, Walk>& Walks() {
  static std::map<std::uint32_t, Walk> walks;
  return walks;
}
std::uint32_t g_next_walk = 1;

// The caller's entry record.
reader::RecordFields Record(std::uint8_t* r) { return reader::RecordFields(r, record::kSize); }
// A field of the reader's own bytes (an unreadable record reads as no walk: 0).
std::uint32_t Get32(std::uint8_t* r, std::size_t at) { return Record(r).View().Le32(at).value_or(0); }

// The record's header-offset field is 32 bits wide: it carries the offset's low 32 bits, and
// unzipfile matches entries on just those (FindEntry: the walk's current entry first).
std::uint32_t HeaderOffsetField(std::uint64_t header_offset) { return static_cast<std::uint32_t>(header_offset); }

std::int32_t Code(zip::Result result) {
  switch (result) {
    case zip::Result::kOk: return unzip::code::kOk;
    case zip::Result::kBadData: return unzip::code::kBadData;
    case zip::Result::kWriteError: return unzip::code::kWriteError;
    case zip::Result::kReadError: return unzip::code::kReadError;
    case zip::Result::kBadArchive: return unzip::code::kBadArchive;
    case zip::Result::kUnsupported: return unzip::code::kUnsupported;
    case zip::Result::kLimit: return unzip::code::kLimit;
    case zip::Result::kMissingPart: return unzip::code::kMissingPart;
  }
  return unzip::code::kBadArchive;
}

void Describe(const zip::Entry& entry, std::uint8_t* r) {
  reader::RecordFields fields = Record(r);
  fields.Put32(record::kDateTime, entry.dos_date_time);
  // Sizes past the unsigned 32-bit field show as its largest value (so never as empty); such a
  // member is refused by the member bound when it is unpacked.
  const std::uint64_t shown = std::min<std::uint64_t>(entry.unpacked_size, 0xFFFFFFFF);
  fields.Put32(record::kUnpackedSize, static_cast<std::uint32_t>(shown));
  fields.Put32(record::kHeaderOffset, HeaderOffsetField(entry.header_offset));
  fields.PutText(record::kName, record::kNameSize, entry.name);
  // The folder attribute only on a folder: an entry marked so that holds bytes is a member.
  std::uint16_t attributes = static_cast<std::uint16_t>(entry.external_attributes & 0xFFFF & ~0x10u);
  if (entry.IsFolder()) attributes |= 0x10;
  fields.Put16(record::kAttributes, attributes);
  fields.Put16(record::kFlags, entry.flags);
}

Walk* WalkOf(std::uint8_t* r) {
  if (!r || Get32(r, kMarkAt) != kMark) return nullptr;
  const auto found = Walks().find(Get32(r, kWalkAt));
  return found == Walks().end() ? nullptr : &found->second;
}

std::int32_t Describe(Walk& walk, std::size_t index, std::uint8_t* r) {
  // A walk that did not see the whole directory, or saw entries it refused as overlapping,
  // ends saying so, not as a clean end.
  if (index >= walk.directory.entries.size()) {
    if (walk.directory.damaged) return unzip::code::kBadArchive;
    if (walk.directory.truncated || walk.directory.overlapping) return unzip::code::kLimit;
    return unzip::code::kEndOfArchive;
  }
  walk.current = index;
  Describe(walk.directory.entries[index], r);
  Record(r).Put32(kNextAt, static_cast<std::uint32_t>(index + 1));
  return unzip::code::kOk;
}

// Opens the archive at `path` for a walk: the file, or a split archive's parts beside it.
bool OpenWalk(const std::string& path, Walk& walk) {
  reader::Win32FileSystem files(CP_ACP);
  walk.path = path;
  walk.source = zip::OpenArchive(files, path, walk.disks);
  if (!walk.source) return false;
  walk.window = std::make_unique<reader::WindowedSource>(*walk.source, zip::kMemberWindow);
  return true;
}

// The entry unzipfile means, and the open archive to read it from: the entry the record of a
// walk over the same archive last described, else the first entry of that directory with that
// header offset (low 32 bits); without a walk, the archive is opened and read anew (`fresh`).
struct Found {
  const zip::Entry* entry = nullptr;
  Walk* walk = nullptr;
};

Found FindEntry(const std::string& path, std::uint32_t offset, Walk& fresh) {
  for (auto& [id, walk] : Walks()) {
    if (walk.path != path || walk.current >= walk.directory.entries.size()) continue;
    const zip::Entry& current = walk.directory.entries[walk.current];
    if (HeaderOffsetField(current.header_offset) == offset) return {&current, &walk};
  }
  Walk* walk = nullptr;
  for (auto& [id, open] : Walks())
    if (open.path == path) walk = &open;
  if (!walk) {
    if (!OpenWalk(path, fresh) || zip::ReadDirectory(*fresh.source, fresh.directory, &fresh.disks) != zip::Result::kOk)
      return {};
    walk = &fresh;
  }
  for (const zip::Entry& entry : walk->directory.entries)
    if (HeaderOffsetField(entry.header_offset) == offset) return {&entry, walk};
  return {};
}

}  // namespace

extern "C" {

std::uint16_t GetUnzipDllVersion() { return 0x0100; }

// Every destination goes through reader::FileSink, which shares it, or through the engine's
// handle on it (engine/api/shared_destinations.h).
std::int32_t ZarnSharesDestinations() { return 1; }
std::int32_t ZarnHeldDestinations(reader_abi::HeldDestinationFn held) { return reader::TakeHeldDestinations(held); }

std::uint8_t isZip(const char* archive_path) {
  reader::FileSource source(reader::WidePath(archive_path), reader::kArchiveSharing);
  return source.valid() && zip::LooksLikeZip(source) ? 1 : 0;
}

std::int32_t GetFirstInZip(const char* archive_path, std::uint8_t* r) {
  if (!archive_path || !r) return unzip::code::kBadArchive;
  if (Walks().size() >= limits::kMaxOpenArchives) return unzip::code::kLimit;
  Walk walk;
  if (!OpenWalk(archive_path, walk)) return unzip::code::kReadError;
  const zip::Result read = zip::ReadDirectory(*walk.source, walk.directory, &walk.disks);
  if (read != zip::Result::kOk) return Code(read);
  if (walk.directory.entries.empty()) return unzip::code::kEndOfArchive;
  const std::uint32_t id = g_next_walk++;
  Record(r).Put32(kMarkAt, kMark);
  Record(r).Put32(kWalkAt, id);
  Walk& kept = Walks()[id] = std::move(walk);
  return Describe(kept, 0, r);
}

std::int32_t GetNextInZip(std::uint8_t* r) {
  Walk* walk = WalkOf(r);
  if (!walk) return unzip::code::kBadArchive;
  return Describe(*walk, Get32(r, kNextAt), r);
}

void CloseZipFile(std::uint8_t* r) {
  if (!r || Get32(r, kMarkAt) != kMark) return;
  Walks().erase(Get32(r, kWalkAt));
  Record(r).Put32(kMarkAt, 0);
}

std::int32_t unzipfile(const char* archive_path, const char* destination, std::uint16_t, std::uint32_t header_offset,
                       std::intptr_t, std::intptr_t) {
  if (!archive_path || !destination || !*destination) return unzip::code::kWriteError;
  Walk fresh;
  const Found found = FindEntry(archive_path, header_offset, fresh);
  if (!found.entry || !found.walk) return unzip::code::kBadArchive;
  reader::FileSink sink = reader::DestinationSink(destination);
  if (!sink.valid()) return unzip::code::kWriteError;
  Walk& walk = *found.walk;
  return Code(zip::Unpack(zip::MemberSource(*found.entry, *walk.source, *walk.window), *found.entry, sink));
}

}  // extern "C"
