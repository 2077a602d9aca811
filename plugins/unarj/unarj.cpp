// unarj.api: the ARJ reader plug-in. A handle names one open archive and its position; a
// member continued in further volumes is written whole when the volume callback lets each
// next volume be opened, and the walk goes on in the volume where that member ends (as it does
// at the end of a volume whose main header says another follows), so that the members there
// are read too.
#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "engine/api/limits.h"
#include "engine/api/unarj_abi.h"
#include "plugins/reader_io/held_destinations.h"
#include "plugins/reader_io/record_fields.h"
#include "plugins/reader_io/win32_file_io.h"
#include "plugins/unarj/arj_reader.h"

namespace {

using namespace zarnkit;
namespace record = unarj::record;

struct Archive {
  std::string path;  // of the volume being read
  std::unique_ptr<reader::FileSource> source;
  std::uint64_t next = 0;  // the next local header
  bool continues = false;       // the volume's main header says a next volume follows
  bool volume_refused = false;  // a next volume could not be opened: none is asked for again
  bool has_current = false;
  arj::Entry current;
  std::uint64_t after_current = 0;
};

std::map<std::uint32_t, Archive>& Archives() {
  static std::map<std::uint32_t, Archive> archives;
  return archives;
}
std::uint32_t g_next_handle = 1;
unarj::ChangeVolumeProc g_change_volume = nullptr;

std::int32_t Code(arj::Result result) {
  switch (result) {
    case arj::Result::kOk: return unarj::code::kOk;
    case arj::Result::kEnd: return unarj::code::kEndOfArchive;
    case arj::Result::kBadArchive: return unarj::code::kBadArchive;
    case arj::Result::kBadData: return unarj::code::kBadData;
    case arj::Result::kReadError: return unarj::code::kReadError;
    case arj::Result::kWriteError: return unarj::code::kWriteError;
    case arj::Result::kUnsupported: return unarj::code::kUnsupported;
    case arj::Result::kLimit: return unarj::code::kLimit;
  }
  return unarj::code::kBadArchive;
}

Archive* Find(std::uint32_t handle) {
  const auto found = Archives().find(handle);
  return found == Archives().end() ? nullptr : &found->second;
}

// The name of the volume after `path`: .arj -> .a01 -> .a02 ... -> .a99 -> .100.
std::string NextVolumeName(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || path.find_first_of("\\/", dot) != std::string::npos) return path + ".a01";
  const std::string ext = path.substr(dot + 1);
  int number = 0;
  if (ext.size() == 3 && (ext[0] == 'a' || ext[0] == 'A') && isdigit(static_cast<unsigned char>(ext[1])) &&
      isdigit(static_cast<unsigned char>(ext[2])))
    number = (ext[1] - '0') * 10 + (ext[2] - '0');
  else if (ext.size() == 3 && isdigit(static_cast<unsigned char>(ext[0])) && isdigit(static_cast<unsigned char>(ext[1])) &&
           isdigit(static_cast<unsigned char>(ext[2])))
    number = std::stoi(ext);
  char next[8];
  std::snprintf(next, sizeof(next), number + 1 < 100 ? "a%02d" : "%03d", number + 1);
  return path.substr(0, dot + 1) + next;
}

// Moves the archive on into the volume after the one it reads, when the callback lets it be
// opened.
std::int32_t EnterNextVolume(Archive& archive) {
  if (archive.volume_refused) return unarj::code::kOpenError;
  const std::string volume = NextVolumeName(archive.path);
  std::string asked = volume;
  if (!g_change_volume || g_change_volume(asked.c_str()) == 0) {
    archive.volume_refused = true;
    return unarj::code::kOpenError;
  }
  auto next = std::make_unique<reader::FileSource>(reader::WidePath(volume.c_str()), reader::kArchiveSharing);
  if (!next->valid()) {
    archive.volume_refused = true;
    return unarj::code::kOpenError;
  }
  std::uint64_t first = 0;
  std::uint8_t flags = 0;
  if (const auto r = arj::ReadMainHeader(*next, first, &flags); r != arj::Result::kOk) {
    archive.volume_refused = true;
    return Code(r);
  }
  archive.path = volume;
  archive.source = std::move(next);
  archive.next = first;
  archive.continues = (flags & arj::flag::kVolume) != 0;
  return unarj::code::kOk;
}

// The parts of `first` continued in the next volumes, appended to sink (or passed over without
// one); the archive is left after the last part read.
std::int32_t FollowContinuations(Archive& archive, const arj::Entry& first, reader::Sink* sink) {
  arj::Entry part = first;
  for (int i = 0; (part.flags & arj::flag::kVolume) && i < limits::kMaxArjVolumes; ++i) {
    if (const std::int32_t entered = EnterNextVolume(archive); entered != unarj::code::kOk) return entered;
    arj::Entry continued;
    std::uint64_t after = 0;
    if (const auto r = arj::ReadEntry(*archive.source, archive.next, continued, after); r != arj::Result::kOk)
      return Code(r);
    if (!(continued.flags & arj::flag::kExtFile) || continued.name != first.name) return unarj::code::kBadArchive;
    archive.next = after;
    if (sink) {
      if (const auto r = arj::Unpack(*archive.source, continued, *sink); r != arj::Result::kOk) return Code(r);
    }
    part = continued;
  }
  return unarj::code::kOk;
}

// The next local header, read on into the next volumes at the end of one that says another
// follows; the tail of a member whose head an earlier volume held (and whose continuation was
// not followed) is passed over there.
arj::Result NextEntry(Archive& archive, arj::Entry& entry, std::uint64_t& after) {
  arj::Result read = arj::ReadEntry(*archive.source, archive.next, entry, after);
  for (int i = 0; read == arj::Result::kEnd && archive.continues && i < limits::kMaxArjVolumes; ++i) {
    if (EnterNextVolume(archive) != unarj::code::kOk) return arj::Result::kEnd;
    read = arj::ReadEntry(*archive.source, archive.next, entry, after);
    if (read == arj::Result::kOk && (entry.flags & arj::flag::kExtFile)) {
      archive.next = after;
      FollowContinuations(archive, entry, nullptr);
      read = arj::ReadEntry(*archive.source, archive.next, entry, after);
    }
  }
  return read;
}

}  // namespace

extern "C" {

std::int32_t ARJOpenArchive(const char* archive_path, std::uint32_t* handle) {
  if (!archive_path || !handle) return unarj::code::kOpenError;
  if (Archives().size() >= limits::kMaxOpenArchives) return unarj::code::kNoMemory;
  auto source = std::make_unique<reader::FileSource>(reader::WidePath(archive_path), reader::kArchiveSharing);
  if (!source->valid()) return unarj::code::kOpenError;
  std::uint64_t first = 0;
  std::uint8_t flags = 0;
  if (const auto r = arj::ReadMainHeader(*source, first, &flags); r != arj::Result::kOk) return Code(r);
  const std::uint32_t id = g_next_handle++;
  Archive& archive = Archives()[id];
  archive.path = archive_path;
  archive.source = std::move(source);
  archive.next = first;
  archive.continues = (flags & arj::flag::kVolume) != 0;
  *handle = id;
  return unarj::code::kOk;
}

std::int32_t ARJCloseArchive(std::uint32_t handle) {
  return Archives().erase(handle) ? unarj::code::kOk : unarj::code::kBadHandle;
}

std::int32_t ARJReadHeader(std::uint32_t handle, std::uint8_t* r) {
  Archive* archive = Find(handle);
  if (!archive || !r) return unarj::code::kBadHandle;
  if (archive->has_current) archive->next = archive->after_current;  // not processed: passed over
  archive->has_current = false;
  arj::Entry entry;
  std::uint64_t after = 0;
  const arj::Result read = NextEntry(*archive, entry, after);
  if (read != arj::Result::kOk) return Code(read);
  reader::RecordFields fields(r, record::kSize);
  fields.Clear();
  fields.PutText(record::kName, record::kNameSize, entry.name);
  fields.Put32(record::kUnpackedSize, entry.original_size);
  fields.Put32(record::kDateTime, entry.dos_date_time);
  fields.Put32(record::kAttributes, entry.Attributes());
  fields.Put(record::kFlags, entry.flags, 1);
  archive->current = entry;
  archive->after_current = after;
  archive->has_current = true;
  return unarj::code::kOk;
}

std::int32_t ARJProcessFile(std::uint32_t handle, std::int32_t operation, const char*, const char* dest_name) {
  Archive* archive = Find(handle);
  if (!archive || !archive->has_current) return unarj::code::kBadHandle;
  archive->has_current = false;
  archive->next = archive->after_current;
  // A skipped member's parts in the next volumes are passed over, so the walk goes on after it.
  if (operation != unarj::operation::kExtract) {
    FollowContinuations(*archive, archive->current, nullptr);
    return unarj::code::kOk;
  }
  if (!dest_name || !*dest_name) return unarj::code::kWriteError;
  reader::FileSink sink = reader::DestinationSink(dest_name);
  if (!sink.valid()) return unarj::code::kWriteError;
  if (const auto r = arj::Unpack(*archive->source, archive->current, sink); r != arj::Result::kOk) {
    FollowContinuations(*archive, archive->current, nullptr);
    return Code(r);
  }
  return FollowContinuations(*archive, archive->current, &sink);
}

void ARJSetChangeVolume(unarj::ChangeVolumeProc proc) { g_change_volume = proc; }

// Every destination goes through reader::FileSink, which shares it, or through the engine's
// handle on it (engine/api/shared_destinations.h).
std::int32_t ZarnSharesDestinations() { return 1; }
std::int32_t ZarnHeldDestinations(reader_abi::HeldDestinationFn held) { return reader::TakeHeldDestinations(held); }

}  // extern "C"
