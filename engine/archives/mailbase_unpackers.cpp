#include "engine/archives/mailbase_unpackers.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "common/byte_view.h"
#include "common/win32/files/file_io.h"
#include "common/win32/owned_handle.h"
#include "engine/api/engine_paths.h"
#include "engine/api/file_info.h"
#include "engine/api/limits.h"
#include "engine/api/win_text.h"
#include "engine/archives/reader_calls.h"

namespace zarnkit {
namespace {

using namespace reader_calls;  // ReaderLoaded, CloseQuietly

// A field of the reader's header record; kNone lies outside the record and reads as 0.
template <typename Header>
std::uint32_t Field(const Header& header, std::size_t at) {
  return tuvora::ByteView(header.bytes, sizeof(header.bytes)).Le32(at).value_or(0);
}

// The header's size field is a signed 32-bit value: the member's size is that value widened
// (from 2 GiB on it reads as negative; such a message is past the cap and never read).
std::int64_t MemberSize(std::uint32_t size_field) { return static_cast<std::int32_t>(size_field); }
// The reader takes the buffer's size as a signed 32-bit value.
static_assert(limits::kMaxMessageBytes + 1 <= static_cast<std::uint64_t>(INT32_MAX),
              "every message buffer within the cap must fit the reader's 32-bit size argument");

// Writes the whole buffer to the member's file: through the handle the archive category holds
// on it, or, for a member it holds none for, into a file made at its path (replacing any file
// there); false when it cannot be made or written.
bool WriteMemberFile(IFileInfoInternal& member, const std::uint8_t* bytes, std::size_t size) {
  HeldItemFile* held = HeldFileOf(&member);
  tuvora::win32::KernelHandle made;
  HANDLE file = held ? held->WriteHandle() : nullptr;
  if (!file) {
    made.reset(CreateFileW(AnsiToWide(member.GetPath()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!made.valid()) return false;
    file = made.get();
  }
  return tuvora::WriteAll(file, bytes, size);
}

using mailbase::BatHeader;
using mailbase::OeHeader;

const TMailBaseUnpacker<BatHeader>::Traits kBat{
    "TheBAT Message Base", ArchiveReader::kTheBat, entry::the_bat_reader, true, false,
    mailbase::bat::kNumber, mailbase::bat::kSize, mailbase::bat::kAttributes, mailbase::bat::kDateTime};
const TMailBaseUnpacker<OeHeader>::Traits kOe{
    "Outlook Express Message Base", ArchiveReader::kOe, entry::oe_reader, false, true,
    mailbase::oe::kNumber, mailbase::oe::kSize, TMailBaseUnpacker<OeHeader>::kNone, TMailBaseUnpacker<OeHeader>::kNone};
const TMailBaseUnpacker<OeHeader>::Traits kOe4{
    "Outlook Express v4 Message Base", ArchiveReader::kOe4, entry::oe4_reader, true, false,
    mailbase::oe4::kNumber, mailbase::oe4::kSize, TMailBaseUnpacker<OeHeader>::kNone,
    TMailBaseUnpacker<OeHeader>::kNone};

}  // namespace

std::string MessageFileName(std::uint32_t number) {
  char name[16];
  std::snprintf(name, sizeof(name), "%.8x.MSG", number);
  return name;
}

template <typename Header>
std::int32_t TMailBaseUnpacker<Header>::Open() {
  if (!ReaderLoaded(traits_.reader)) return status::kReaderNotLoaded;
  if (Refused()) return status::kSkipped;
  const auto open = traits_.calls.open_base;
  if (!open) return status::kReaderNotLoaded;
  try {
    open_ = CallPlugIn(open, archive_path_.c_str(), &handle_) == mailbase::code::kOk;
  } catch (...) {
    open_ = false;
  }
  const std::int64_t size = FileSizeAt(archive_path_);
  unread_ = size >= 0 ? static_cast<std::uint64_t>(size) : UINT64_MAX;  // unknown: no bound
  return open_ ? status::kClean : status::kContainerDamaged;
}

// The reader's messages: each one asked for is read into a buffer of its size and written
// whole into the member's file.
template <typename Header>
class TMailBaseUnpacker<Header>::MessageWalk final : public MemberWalk {
 public:
  using Calls = mailbase::Calls<Header>;
  MessageWalk(TMailBaseUnpacker& unpacker, typename Calls::ReadNextMessageHeaderFn next_header,
              typename Calls::ReadNextMessageFn read, typename Calls::SkipNextMessageFn skip)
      : unpacker_(unpacker), traits_(unpacker.traits_), next_header_(next_header), read_(read), skip_(skip) {}

  bool Next() override {
    code_ = CallPlugIn(next_header_, unpacker_.handle_, &header_);
    return code_ == mailbase::code::kOk;
  }
  // Members are never folders.
  Ref<IFileInfoInternal> Member() override {
    size_ = Field(header_, traits_.size_at);
    return unpacker_.NewMember(OemToAnsiName(MessageFileName(Field(header_, traits_.number_at))),
                               MemberSize(size_), Field(header_, traits_.attributes_at),
                               Field(header_, traits_.date_time_at), 0);
  }
  void Skip(IFileInfoInternal&) override {
    if (traits_.skip_call) CallPlugIn(skip_, unpacker_.handle_, header_);
  }
  void Extract(IFileInfoInternal& member) override {
    const auto bytes = MessageBufferBytes(size_, traits_.extra_byte);
    if (!bytes) {
      // Capped before any allocation: a declared size past the bound is never read.
      member.SetStatus(status::kContainerLimit);
      return;
    }
    if (size_ > unpacker_.unread_) {
      // More than the base can still hold: its bytes are not all there, and a small base that
      // declares many large messages must not cost a buffer and a file of each.
      member.SetStatus(status::kContainerReadError);
      return;
    }
    unpacker_.unread_ -= size_;
    const std::size_t length = *bytes;
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[length]());
    if (!buffer) {
      member.SetStatus(status::kContainerOutOfMemory);
      return;
    }
    // The byte past an Outlook Express message is a line feed, not a zero: a zero would make
    // the file binary to the kernel's type detection, and the message would never be read as
    // mail (nor its attachments scanned).
    if (traits_.extra_byte) buffer[length - 1] = '\n';
    const std::int32_t result =
        CallPlugIn(read_, unpacker_.handle_, header_, buffer.get(), static_cast<std::int32_t>(length));
    if (!WriteMemberFile(member, buffer.get(), length)) {
      member.SetStatus(status::kContainerWriteError);  // no file for it: reported so, the walk goes on
      return;
    }
    buffer.reset();
    member.SetStatus(unpacker_.TranslateError(result));
  }
  // Only the base's own end is clean: the reader stopped at its record bound, or at a record
  // it could not read (cut short, a bad marker), and the base says so.
  std::int32_t Answer() override {
    if (code_ == mailbase::code::kEnd) return status::kClean;
    if (code_ == mailbase::code::kLimit) return status::kContainerLimit;
    return unpacker_.TranslateError(code_);
  }
  // A fault in the reader: its member (or, reading a header, the base) ends with -120.
  std::int32_t FaultStatus() const override { return status::kContainerOtherError; }

 private:
  TMailBaseUnpacker& unpacker_;
  const Traits& traits_;
  typename Calls::ReadNextMessageHeaderFn next_header_;
  typename Calls::ReadNextMessageFn read_;
  typename Calls::SkipNextMessageFn skip_;
  Header header_{};
  std::uint32_t size_ = 0;
  std::int32_t code_ = mailbase::code::kOk;
};

template <typename Header>
std::int32_t TMailBaseUnpacker<Header>::Extract(IUnpackerNotify* notify) {
  if (!open_) return status::kContainerDamaged;
  const auto next_header = traits_.calls.read_next_message_header;
  const auto read = traits_.calls.read_next_message;
  const auto skip = traits_.calls.skip_next_message;
  if (!next_header || !read || (traits_.skip_call && !skip)) return status::kReaderNotLoaded;
  MessageWalk walk(*this, next_header, read, skip);
  return Walk(notify, walk);
}

template <typename Header>
void TMailBaseUnpacker<Header>::Close() {
  if (open_) CloseQuietly(traits_.calls.close_base, handle_);
  handle_ = 0;
  TCommonUnpacker::Close();
}

template class TMailBaseUnpacker<BatHeader>;
template class TMailBaseUnpacker<OeHeader>;

TUnBAT::TUnBAT(const std::string& archive_path, const std::string& display_name)
    : TMailBaseUnpacker(archive_path, display_name, kBat) {}
TUnOE::TUnOE(const std::string& archive_path, const std::string& display_name)
    : TMailBaseUnpacker(archive_path, display_name, kOe) {}
TUnOE4::TUnOE4(const std::string& archive_path, const std::string& display_name)
    : TMailBaseUnpacker(archive_path, display_name, kOe4) {}

bool TUnOE::Refused() const {
  static const char* const kNotBases[] = {"POP3UIDL.DBX", "OFFLINE.DBX", "FOLDERS.DBX", "FOLDERS.NCH", "POP3UIDL.DAT"};
  const std::size_t split = archive_path_.find_last_of("\\/");
  std::string name = split == std::string::npos ? archive_path_ : archive_path_.substr(split + 1);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return std::any_of(std::begin(kNotBases), std::end(kNotBases), [&](const char* n) { return name == n; });
}

}  // namespace zarnkit
