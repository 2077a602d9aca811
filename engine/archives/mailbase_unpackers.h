// The mail-base unpackers: each reads one message base through its reader plug-in, message by
// message, and writes every message it is told to into the member's file "<number>.MSG",
// which the archive category then scans like any file (a mail message goes to the mail-file
// category). Lifecycle as the other unpackers: created, opened, walked once, closed.
#pragma once

#include <cstdint>

#include "engine/api/mailbase_abi.h"
#include "engine/archives/unpackers.h"
#include "engine/modules/entry_points.h"

namespace zarnkit {

// The walk the three share; Header is the reader's header record.
template <typename Header>
class TMailBaseUnpacker : public TReaderUnpacker {
 public:
  struct Traits {
    const char* format_name;
    ArchiveReader reader;
    const entry::MailBaseReader<Header>& calls;  // its entry points
    bool skip_call;    // SkipNextMessage is called for a skipped message
    bool extra_byte;   // the buffer and the file hold one byte more than the message
    std::size_t number_at, size_at, attributes_at, date_time_at;  // kNone: 0
  };
  static constexpr std::size_t kNone = ~std::size_t{0};

  TMailBaseUnpacker(const std::string& archive_path, const std::string& display_name, const Traits& traits)
      : TReaderUnpacker(archive_path, display_name, traits.format_name, traits.reader), traits_(traits) {}
  std::int32_t STDMETHODCALLTYPE Open() override;
  std::int32_t STDMETHODCALLTYPE Extract(IUnpackerNotify* notify) override;
  void STDMETHODCALLTYPE Close() override;
  // Each message is read into memory and written by the unpacker, into the file the category holds.
  MemberWriter MemberWriting() override { return MemberWriter::kUnpacker; }

 protected:
  ~TMailBaseUnpacker() override {
    if (open_) Close();
  }
  // TUnOE refuses the Outlook Express files that are not message bases.
  virtual bool Refused() const { return false; }

 private:
  class MessageWalk;
  const Traits& traits_;
  std::uint32_t handle_ = 0;
  // Bytes of the base file no message read so far has taken: messages never share bytes, so a
  // message declared larger than this cannot all be there.
  std::uint64_t unread_ = 0;
};

class TUnBAT final : public TMailBaseUnpacker<mailbase::BatHeader> {
 public:
  TUnBAT(const std::string& archive_path, const std::string& display_name);
};

class TUnOE final : public TMailBaseUnpacker<mailbase::OeHeader> {
 public:
  TUnOE(const std::string& archive_path, const std::string& display_name);

 protected:
  bool Refused() const override;
};

class TUnOE4 final : public TMailBaseUnpacker<mailbase::OeHeader> {
 public:
  TUnOE4(const std::string& archive_path, const std::string& display_name);
};

// "%.8x.MSG" of a message number.
std::string MessageFileName(std::uint32_t number);

}  // namespace zarnkit
