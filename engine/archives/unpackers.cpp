#include "engine/archives/unpackers.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/byte_view.h"
#include "engine/api/engine_paths.h"
#include "engine/api/file_info.h"
#include "engine/api/seh_guard.h"
#include "engine/api/shared_destinations.h"
#include "engine/api/unrar_abi.h"
#include "engine/api/win_text.h"
#include "engine/archives/reader_calls.h"
#include "engine/modules/entry_points.h"

namespace zarnkit {
namespace {

using tuvora::ByteView;

using namespace reader_calls;  // ReaderLoaded, CloseQuietly

// Sets a next-volume flag false for one walk and gives it back its value however the walk ends.
class VolumeFlagScope {
 public:
  explicit VolumeFlagScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = false; }
  ~VolumeFlagScope() { flag_ = saved_; }
  VolumeFlagScope(const VolumeFlagScope&) = delete;
  VolumeFlagScope& operator=(const VolumeFlagScope&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

bool VolumeExists(const char* name) { return name && FileExists(name); }

// The member file offered to the reader for the extraction call under way: the destination
// exactly as the call names it, and the handle the archive category holds on that file for
// writing (none outside a call, or for a file held otherwise). One per thread: a reader asks
// on the thread that made the extraction call, and another thread's walk offers its own file.
struct Offer {
  const char* destination = nullptr;
  HANDLE file = nullptr;
};
Offer& CurrentOffer() {
  thread_local Offer offer;
  return offer;
}

// What a reader that asks for held destinations is handed (shared_destinations.h).
void* OfferedDestination(const char* destination) {
  const Offer& offer = CurrentOffer();
  if (!destination || !offer.destination || !offer.file || std::strcmp(destination, offer.destination) != 0)
    return nullptr;
  return offer.file;
}

// Offers the member's held file, named `destination`, for one extraction call.
class DestinationOffer {
 public:
  DestinationOffer(const char* destination, IFileInfoInternal& member) : saved_(CurrentOffer()) {
    HeldItemFile* held = HeldFileOf(&member);
    CurrentOffer() = {destination, held ? held->WriteHandle() : nullptr};
  }
  ~DestinationOffer() { CurrentOffer() = saved_; }
  DestinationOffer(const DestinationOffer&) = delete;
  DestinationOffer& operator=(const DestinationOffer&) = delete;

 private:
  Offer saved_;
};

// How the reader writes its destinations, as its own exports say: through the held file when
// it takes the engine's offers, else by name, sharing them or not.
MemberWriter ReaderWriting(reader_abi::HeldDestinationsFn held, reader_abi::SharesDestinationsFn shares) {
  try {
    if (held && CallPlugIn(held, &OfferedDestination) != 0) return MemberWriter::kReaderThroughHeld;
    if (shares && CallPlugIn(shares) != 0) return MemberWriter::kReaderSharing;
  } catch (...) {
  }
  return MemberWriter::kReaderByName;
}

std::int32_t RarVolumeCallback(char* volume_name, std::int32_t) {
  RarNextVolumeFlag() = VolumeExists(volume_name);
  return RarNextVolumeFlag() ? 1 : 0;
}

std::int32_t ArjVolumeCallback(const char* volume_name) {
  ArjNextVolumeFlag() = VolumeExists(volume_name);
  return ArjNextVolumeFlag() ? 1 : 0;
}

// Fields of a reader's fixed-size record (the ZIP entry record, the ARJ header record), read
// through the bounds-checked view; the offsets lie inside the record.
std::uint32_t Le32(ByteView record, std::size_t at) { return record.Le32(at).value_or(0); }
std::uint16_t Le16(ByteView record, std::size_t at) { return record.Le16(at).value_or(0); }
std::uint8_t U8(ByteView record, std::size_t at) { return record.U8(at).value_or(0); }

// A zero-terminated text of at most size bytes at offset at.
std::string BoundedText(ByteView record, std::size_t at, std::size_t size) {
  const std::string_view text = record.Slice(at, size).value_or(ByteView()).AsText();
  return std::string(text.substr(0, text.find('\0')));
}
// A text the reader filled in a fixed array of its record.
template <std::size_t kSize>
std::string BoundedText(const char (&text)[kSize]) {
  return BoundedText(ByteView(reinterpret_cast<const std::uint8_t*>(text), kSize), 0, kSize);
}

std::string Converted(const std::string& text, BOOL (WINAPI* convert)(LPCSTR, LPSTR, DWORD)) {
  std::string out(text.size(), '\0');
  if (!text.empty()) convert(text.data(), out.data(), static_cast<DWORD>(text.size()));
  return out;
}

// A folder entry: marked with the folder attribute and holding no bytes.
bool IsFolder(std::uint32_t attributes, std::uint64_t size) { return (attributes & kAttributeDirectory) && size == 0; }

// A name the archive marks as UTF-8, in the ANSI code page (what it cannot hold shows as the
// system's default character).
std::string Utf8ToAnsiName(const std::string& text) { return WideToAnsi(tuvora::win32::Utf8ToWide(text)); }

}  // namespace

bool& RarNextVolumeFlag() {
  static bool flag = false;
  return flag;
}

bool& ArjNextVolumeFlag() {
  static bool flag = false;
  return flag;
}

std::string OemToAnsiName(const std::string& text) { return Converted(text, &OemToCharBuffA); }
std::string AnsiToOemName(const std::string& text) { return Converted(text, &CharToOemBuffA); }

bool OemKeepsName(const std::string& text) {
  return tuvora::win32::Widen(AnsiToOemName(text), CP_OEMCP) == AnsiToWide(text);
}

// ---- common base ----

TCommonUnpacker::TCommonUnpacker(const std::string& archive_path, const std::string& display_name)
    : archive_path_(archive_path), display_name_(display_name) {}

void TCommonUnpacker::Close() {
  archive_path_.clear();
  display_name_.clear();
  open_ = false;
}

std::int32_t TCommonUnpacker::Walk(IUnpackerNotify* notify, MemberWalk& walk) {
  for (;;) {
    Ref<IFileInfoInternal> member;
    try {
      if (!walk.Next()) break;
      member = walk.Member();
    } catch (...) {
      return walk.FaultStatus();
    }
    if (member) {
      const std::int32_t answer = notify->ExtractQuery(this, member.Get());
      if (answer == extract_query::kAbort) return status::kAborted;
      try {
        if (answer == extract_query::kSkip) {
          walk.Skip(*member.Get());
        } else {
          walk.Extract(*member.Get());
        }
      } catch (...) {
        member->SetStatus(walk.FaultStatus());
      }
      notify->ItemExtracted(this, member.Get());
    }
    if (walk.EndsHere()) break;
  }
  return walk.Answer();
}

Ref<IFileInfoInternal> TCommonUnpacker::NewMember(const std::string& name, std::int64_t size,
                                                  std::uint32_t attributes, std::uint32_t date_time,
                                                  std::uint32_t item_flags) {
  Ref<IFileInfoInternal> member = CreateFileInfo();
  member->SetName(name.c_str());
  member->SetContainerFormat(GetFormatName());
  member->SetContainerFlags(container_flags::kTakenFromContainer);
  member->SetSize(size);
  member->SetAttributes(attributes);
  member->SetDateTime(date_time);
  member->SetItemFlags(item_flags);
  return member;
}

// ---- ZIP ----

TUnZIP::~TUnZIP() {
  if (open_) Close();
}

std::int32_t TUnZIP::Open() {
  if (!ReaderLoaded(ArchiveReader::kZip)) return status::kReaderNotLoaded;
  entry_.fill(0);
  const auto is_zip = entry::zip_reader.is_zip;
  try {
    open_ = is_zip && CallPlugIn(is_zip, archive_path_.c_str()) != 0;
  } catch (...) {
    open_ = false;
  }
  return open_ ? status::kClean : status::kContainerDamaged;
}

namespace {

// The ZIP reader's entries: a skipped one needs no call.
class ZipWalk final : public MemberWalk {
 public:
  struct Calls {
    unzip::GetFirstInZipFn first;
    unzip::GetNextInZipFn next;
    unzip::UnzipFileFn unzip_file;
  };
  ZipWalk(TUnZIP& unpacker, const std::string& archive_path, std::uint8_t* entry, Calls calls)
      : unpacker_(unpacker), archive_path_(archive_path), entry_(entry), calls_(calls) {}

  bool Next() override {
    code_ = started_ ? CallPlugIn(calls_.next, entry_) : CallPlugIn(calls_.first, archive_path_.c_str(), entry_);
    started_ = true;
    return code_ == unzip::code::kOk;
  }
  Ref<IFileInfoInternal> Member() override {
    namespace r = unzip::record;
    const ByteView record(entry_, r::kSize);
    attributes_ = Le16(record, r::kAttributes);
    const std::uint32_t size = Le32(record, r::kUnpackedSize);
    if (IsFolder(attributes_, size)) return {};
    header_offset_ = Le32(record, r::kHeaderOffset);
    const std::uint16_t entry_flags = Le16(record, r::kFlags);
    const std::string name = BoundedText(record, r::kName, r::kNameSize);
    return unpacker_.NewMember((entry_flags & r::kFlagUtf8Name) ? Utf8ToAnsiName(name) : OemToAnsiName(name),
                               static_cast<std::int64_t>(size), attributes_,
                               Le32(record, r::kDateTime), ItemFlagsFromEntry(ArchiveReader::kZip, entry_flags));
  }
  void Skip(IFileInfoInternal&) override {}
  void Extract(IFileInfoInternal& member) override {
    const DestinationOffer offer(member.GetPath(), member);
    member.SetStatus(unpacker_.TranslateError(CallPlugIn(calls_.unzip_file, archive_path_.c_str(), member.GetPath(),
                                                         attributes_, header_offset_, std::intptr_t{0},
                                                         std::intptr_t{0})));
  }
  // The reader ends a walk with kEndOfArchive only when it read the whole directory and refused
  // none of it as a whole (an empty archive answers it at once); any other end says why not.
  std::int32_t Answer() override {
    return code_ == unzip::code::kEndOfArchive ? status::kClean : unpacker_.TranslateError(code_);
  }

 private:
  TUnZIP& unpacker_;
  const std::string& archive_path_;
  std::uint8_t* entry_;
  Calls calls_;
  bool started_ = false;
  std::int32_t code_ = unzip::code::kOk;
  std::uint16_t attributes_ = 0;
  std::uint32_t header_offset_ = 0;
};

}  // namespace

std::int32_t TUnZIP::Extract(IUnpackerNotify* notify) {
  if (!open_) return status::kContainerDamaged;
  const entry::ZipReader& zip = entry::zip_reader;
  const ZipWalk::Calls calls{zip.get_first_in_zip, zip.get_next_in_zip, zip.unzip_file};
  if (!calls.first || !calls.next || !calls.unzip_file) return status::kReaderNotLoaded;
  ZipWalk walk(*this, archive_path_, entry_.data(), calls);
  return Walk(notify, walk);
}

MemberWriter TUnZIP::MemberWriting() {
  return ReaderWriting(entry::zip_reader.held_destinations, entry::zip_reader.shares_destinations);
}

void TUnZIP::Close() {
  if (open_) CloseQuietly(entry::zip_reader.close_zip_file, entry_.data());
  TCommonUnpacker::Close();
}

// ---- RAR ----

TUnRAR::~TUnRAR() {
  if (open_) Close();
}

std::int32_t TUnRAR::Open() {
  if (!ReaderLoaded(ArchiveReader::kRar)) return status::kReaderNotLoaded;
  const auto open = entry::rar_reader.open_archive_ex;
  const auto set_volume = entry::rar_reader.set_change_vol_proc;
  if (!open || !set_volume) return status::kReaderNotLoaded;
  std::vector<char> name(archive_path_.begin(), archive_path_.end());
  name.push_back('\0');
  unrar::OpenArchiveDataEx data{};
  data.arc_name = name.data();
  data.open_mode = unrar::open_mode::kExtract;
  try {
    handle_ = CallPlugIn(open, &data);
  } catch (...) {
    handle_ = nullptr;
    return status::kContainerDamaged;
  }
  open_ = data.open_result == unrar::code::kSuccess && handle_ != nullptr;
  if (!open_) {
    // A reader that answers a handle with an error still gets it back.
    if (handle_) CloseQuietly(entry::rar_reader.close_archive, handle_);
    handle_ = nullptr;
    return status::kContainerDamaged;
  }
  CallPlugIn(set_volume, handle_, &RarVolumeCallback);
  return status::kClean;
}

namespace {

// The RAR reader's headers: every member, a folder too, is skipped or extracted by a call so
// the reader moves on, into the next volumes as they are found.
class RarWalk final : public MemberWalk {
 public:
  RarWalk(TUnRAR& unpacker, void* handle, unrar::RarReadHeaderFn read_header, unrar::RarProcessFileFn process)
      : unpacker_(unpacker), handle_(handle), read_header_(read_header), process_(process) {}

  bool Next() override {
    code_ = CallPlugIn(read_header_, handle_, &header_);
    return code_ == unrar::code::kSuccess;
  }
  Ref<IFileInfoInternal> Member() override {
    item_flags_ = ItemFlagsFromEntry(ArchiveReader::kRar, header_.flags);
    // A folder: its entry flag, or the folder attribute where the attributes are Windows ones
    // (a Unix host stores its mode there, whose 0x10 is group write); one that holds bytes is
    // a member.
    constexpr std::uint32_t kUnixHost = 3;
    const bool marked = (header_.flags & unrar::entry_flag::kDirectory) ||
                        (header_.host_os != kUnixHost && (header_.file_attr & kAttributeDirectory));
    if (IsFolder(marked ? kAttributeDirectory : 0, header_.unp_size) && header_.pack_size == 0) {
      Process(unrar::operation::kSkip, nullptr);
      return {};
    }
    return unpacker_.NewMember(OemToAnsiName(BoundedText(header_.file_name)),
                               static_cast<std::int64_t>(header_.unp_size), header_.file_attr, header_.file_time,
                               item_flags_);
  }
  // In a solid archive the reader unpacks a skipped member into nothing, so the members after
  // it still come out whole.
  void Skip(IFileInfoInternal&) override { code_ = Process(unrar::operation::kSkip, nullptr); }
  void Extract(IFileInfoInternal& member) override {
    if (std::string destination = AnsiToOemName(member.GetPath()); OemKeepsName(member.GetPath())) {
      const DestinationOffer offer(destination.c_str(), member);
      code_ = Process(unrar::operation::kExtract, destination.data());
    } else {
      // A temp folder the OEM code page cannot spell: the reader would write another file.
      Process(unrar::operation::kSkip, nullptr);
      code_ = unrar::code::kWriteError;
    }
    member.SetStatus(unpacker_.TranslateError(code_));
  }
  // The reader follows the volumes itself (through the volume callback): the walk ends after a
  // member continued in a next volume only when that volume is not there.
  bool EndsHere() override { return (item_flags_ & item_flags::kContinuesInNextVolume) && !RarNextVolumeFlag(); }
  std::int32_t Answer() override { return unpacker_.TranslateError(code_); }

 private:
  std::int32_t Process(std::int32_t operation, char* destination) {
    return CallPlugIn(process_, handle_, operation, static_cast<char*>(nullptr), destination);
  }

  TUnRAR& unpacker_;
  void* handle_;
  unrar::RarReadHeaderFn read_header_;
  unrar::RarProcessFileFn process_;
  unrar::HeaderData header_{};
  std::uint32_t item_flags_ = 0;
  std::int32_t code_ = unrar::code::kSuccess;
};

}  // namespace

std::int32_t TUnRAR::Extract(IUnpackerNotify* notify) {
  const VolumeFlagScope volume(RarNextVolumeFlag());
  if (!open_) return status::kContainerDamaged;
  const auto read_header = entry::rar_reader.read_header;
  const auto process = entry::rar_reader.process_file;
  if (!read_header || !process) return status::kReaderNotLoaded;
  RarWalk walk(*this, handle_, read_header, process);
  return Walk(notify, walk);
}

MemberWriter TUnRAR::MemberWriting() {
  return ReaderWriting(entry::rar_reader.held_destinations, entry::rar_reader.shares_destinations);
}

void TUnRAR::Close() {
  if (open_ && handle_) CloseQuietly(entry::rar_reader.close_archive, handle_);
  handle_ = nullptr;
  TCommonUnpacker::Close();
}

// ---- ARJ ----

TUnARJ::~TUnARJ() {
  if (open_) Close();
}

std::int32_t TUnARJ::Open() {
  if (!ReaderLoaded(ArchiveReader::kArj)) return status::kReaderNotLoaded;
  const auto open = entry::arj_reader.open_archive;
  const auto set_volume = entry::arj_reader.set_change_volume;
  if (!open || !set_volume) return status::kReaderNotLoaded;
  try {
    open_ = CallPlugIn(open, archive_path_.c_str(), &handle_) == unarj::code::kOk;
  } catch (...) {
    open_ = false;
  }
  if (!open_) return status::kContainerDamaged;
  CallPlugIn(set_volume, &ArjVolumeCallback);
  return status::kClean;
}

namespace {

// The ARJ reader's headers: a folder or a declined member is skipped by a call whose answer
// is not kept. The reader follows the volumes itself (through the volume callback): a member
// continued in the next volumes is written whole and the walk goes on in the volume where it
// ends.
class ArjWalk final : public MemberWalk {
 public:
  ArjWalk(TUnARJ& unpacker, std::uint32_t handle, unarj::ArjReadHeaderFn read_header,
          unarj::ArjProcessFileFn process)
      : unpacker_(unpacker), handle_(handle), read_header_(read_header), process_(process) {}

  bool Next() override {
    code_ = CallPlugIn(read_header_, handle_, header_.data());
    return code_ == unarj::code::kOk;
  }
  Ref<IFileInfoInternal> Member() override {
    namespace r = unarj::record;
    const ByteView record(header_.data(), header_.size());
    const std::uint32_t attributes = Le32(record, r::kAttributes);
    const std::uint32_t size = Le32(record, r::kUnpackedSize);
    if (IsFolder(attributes, size)) {
      Process(unarj::operation::kSkip, nullptr);
      return {};
    }
    return unpacker_.NewMember(OemToAnsiName(BoundedText(record, r::kName, r::kNameSize)),
                               static_cast<std::int64_t>(size), attributes, Le32(record, r::kDateTime),
                               ItemFlagsFromEntry(ArchiveReader::kArj, U8(record, r::kFlags)));
  }
  void Skip(IFileInfoInternal&) override { Process(unarj::operation::kSkip, nullptr); }
  void Extract(IFileInfoInternal& member) override {
    const DestinationOffer offer(member.GetPath(), member);
    code_ = Process(unarj::operation::kExtract, member.GetPath());
    member.SetStatus(unpacker_.TranslateError(code_));
  }
  std::int32_t Answer() override { return unpacker_.TranslateError(code_); }

 private:
  std::int32_t Process(std::int32_t operation, const char* destination) {
    return CallPlugIn(process_, handle_, operation, static_cast<const char*>(nullptr), destination);
  }

  TUnARJ& unpacker_;
  std::uint32_t handle_;
  unarj::ArjReadHeaderFn read_header_;
  unarj::ArjProcessFileFn process_;
  std::vector<std::uint8_t> header_ = std::vector<std::uint8_t>(unarj::record::kSize);
  std::int32_t code_ = unarj::code::kOk;
};

}  // namespace

std::int32_t TUnARJ::Extract(IUnpackerNotify* notify) {
  const VolumeFlagScope volume(ArjNextVolumeFlag());
  if (!open_) return status::kContainerDamaged;
  const auto read_header = entry::arj_reader.read_header;
  const auto process = entry::arj_reader.process_file;
  if (!read_header || !process) return status::kReaderNotLoaded;
  ArjWalk walk(*this, handle_, read_header, process);
  return Walk(notify, walk);
}

MemberWriter TUnARJ::MemberWriting() {
  return ReaderWriting(entry::arj_reader.held_destinations, entry::arj_reader.shares_destinations);
}

void TUnARJ::Close() {
  if (open_) CloseQuietly(entry::arj_reader.close_archive, handle_);
  handle_ = 0;
  TCommonUnpacker::Close();
}

}  // namespace zarnkit
