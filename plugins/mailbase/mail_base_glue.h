// The five calls every mail-base plug-in exports, over the platform-free readers: a handle
// names one open base and its walk position. Platform-free, so the calls are fuzzed natively
// over bases in memory (fuzz/mailbase); mail_base_api.h puts them over Win32 files, and each
// plug-in (thebat.cpp, oe.cpp, oe4.cpp) instantiates them with its format, header record and
// codes.
#pragma once

#include <map>
#include <memory>

#include "engine/api/limits.h"
#include "engine/api/mailbase_abi.h"
#include "plugins/mailbase/mail_base.h"
#include "plugins/reader_io/record_fields.h"

namespace zarnkit::mailbase::api {

// Where a plug-in's header record holds each field (kNoField: not in this record). The
// message's place in the base is 64 bits wide, kept as two 32-bit halves in the reader's own
// bytes of the record (the engine reads only the other fields).
struct RecordLayout {
  std::size_t where_low, where_high, number, size, attributes, date_time;
};
constexpr std::size_t kNoField = ~std::size_t{0};

struct Codes {
  std::int32_t open_error, bad_base, read_error, no_memory;
};

// Each plug-in's header record and codes.
inline constexpr RecordLayout kBatLayout{0, 4, bat::kNumber, bat::kSize, bat::kAttributes, bat::kDateTime};
inline constexpr Codes kBatCodes{code::kOpenError, code::kBadBase, code::kReadError, code::kNoMemory};
inline constexpr RecordLayout kOeLayout{8, 12, oe::kNumber, oe::kSize, kNoField, kNoField};
inline constexpr Codes kOeCodes{code::kOpenError, code::kOeBadBase, code::kOeReadError, code::kOeNoMemory};
inline constexpr RecordLayout kOe4Layout{0, 8, oe4::kNumber, oe4::kSize, kNoField, kNoField};
inline constexpr Codes kOe4Codes{code::kOpenError, code::kBadBase, code::kReadError, code::kNoMemory};

// Files opens a base file by the path the engine gives: static
// std::unique_ptr<reader::Source> Open(const char* path), nullptr when it cannot.
template <Format kFormat, typename Header, const RecordLayout& kLayout, const Codes& kCodes, typename Files>
class BasePlugin {
 public:
  static std::int32_t OpenBase(const char* path, std::uint32_t* handle) {
    if (!path || !handle) return kCodes.open_error;
    if (Bases().size() >= limits::kMaxOpenArchives) return kCodes.no_memory;
    std::unique_ptr<reader::Source> source = Files::Open(path);
    if (!source) return kCodes.open_error;
    Result result;
    auto reader = mailbase::OpenBase(kFormat, *source, result);
    if (!reader) return kCodes.bad_base;
    const std::uint32_t id = next_handle_++;
    Bases()[id] = Base{std::move(source), std::move(reader)};
    *handle = id;
    return code::kOk;
  }

  static std::int32_t ReadNextMessageHeader(std::uint32_t handle, Header* header) {
    Base* base = Find(handle);
    if (!base || !header) return kCodes.bad_base;
    Message m;
    const Result next = base->reader->Next(m);
    if (next == Result::kEnd) return code::kEnd;
    if (next == Result::kLimit) return code::kLimit;
    if (next == Result::kReadError) return kCodes.read_error;
    if (next != Result::kOk) return kCodes.bad_base;
    reader::RecordFields fields(header->bytes, sizeof(header->bytes));
    fields.Clear();
    fields.Put32(kLayout.where_low, static_cast<std::uint32_t>(m.where));
    fields.Put32(kLayout.where_high, static_cast<std::uint32_t>(m.where >> 32));
    fields.Put32(kLayout.number, m.number);
    fields.Put32(kLayout.size, m.size);
    fields.Put32(kLayout.attributes, m.attributes);
    fields.Put32(kLayout.date_time, m.date_time);
    return code::kOk;
  }

  static std::int32_t ReadNextMessage(std::uint32_t handle, Header header, std::uint8_t* buffer, std::int32_t size) {
    Base* base = Find(handle);
    if (!base) return kCodes.bad_base;
    if (!buffer || size < 0) return kCodes.no_memory;
    const tuvora::ByteView fields(header.bytes, sizeof(header.bytes));
    Message m;
    const std::uint64_t where_high = fields.Le32(kLayout.where_high).value_or(0);
    m.where = where_high << 32 | fields.Le32(kLayout.where_low).value_or(0);
    m.size = fields.Le32(kLayout.size).value_or(0);
    if (m.size > limits::kMaxMessageBytes) return code::kLimit;
    return base->reader->Read(m, buffer, static_cast<std::size_t>(size)) == Result::kOk ? code::kOk
                                                                                         : kCodes.read_error;
  }

  // The walk is already past the message once its header was read.
  static std::int32_t SkipNextMessage(std::uint32_t handle, Header) {
    return Find(handle) ? code::kOk : kCodes.bad_base;
  }

  static std::int32_t CloseBase(std::uint32_t handle) { return Bases().erase(handle) ? code::kOk : kCodes.bad_base; }

 private:
  struct Base {
    std::unique_ptr<reader::Source> source;
    std::unique_ptr<BaseReader> reader;
  };
  static std::map<std::uint32_t, Base>& Bases() {
    static std::map<std::uint32_t, Base> bases;
    return bases;
  }
  static Base* Find(std::uint32_t handle) {
    const auto found = Bases().find(handle);
    return found == Bases().end() ? nullptr : &found->second;
  }
  static inline std::uint32_t next_handle_ = 1;
};

}  // namespace zarnkit::mailbase::api
