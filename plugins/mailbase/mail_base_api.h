// The five calls every mail-base plug-in exports, over the platform-free readers: a handle
// names one open base and its walk position. Each plug-in (thebat.cpp, oe.cpp, oe4.cpp)
// instantiates them with its format, header record and codes.
#pragma once

#include <windows.h>

#include <cstring>
#include <map>
#include <memory>

#include "engine/api/limits.h"
#include "engine/api/mailbase_abi.h"
#include "plugins/mailbase/mail_base.h"
#include "plugins/reader_io/win32_file_io.h"

namespace zarnkit::mailbase::api {

// Where a plug-in's header record holds each field (kNoField: not in this record).
struct RecordLayout {
  std::size_t where, number, size, attributes, date_time;
};
constexpr std::size_t kNoField = ~std::size_t{0};

struct Codes {
  std::int32_t open_error, bad_base, read_error, no_memory;
};

template <Format kFormat, typename Header, const RecordLayout& kLayout, const Codes& kCodes>
class Plugin {
 public:
  static std::int32_t OpenBase(const char* path, std::uint32_t* handle) {
    if (!path || !handle) return kCodes.open_error;
    if (Bases().size() >= limits::kMaxOpenArchives) return kCodes.no_memory;
    auto source = std::make_unique<reader::FileSource>(path);
    if (!source->valid()) return kCodes.open_error;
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
    if (next != Result::kOk) return kCodes.bad_base;
    std::memset(header->bytes, 0, sizeof(header->bytes));
    Put(*header, kLayout.where, m.where);
    Put(*header, kLayout.number, m.number);
    Put(*header, kLayout.size, m.size);
    Put(*header, kLayout.attributes, m.attributes);
    Put(*header, kLayout.date_time, m.date_time);
    return code::kOk;
  }

  static std::int32_t ReadNextMessage(std::uint32_t handle, Header header, std::uint8_t* buffer, std::int32_t size) {
    Base* base = Find(handle);
    if (!base) return kCodes.bad_base;
    if (!buffer || size < 0) return kCodes.no_memory;
    Message m;
    m.where = Get(header, kLayout.where);
    m.size = Get(header, kLayout.size);
    if (m.size > kMaxMessageBytes) return code::kLimit;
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
    std::unique_ptr<reader::FileSource> source;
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
  static void Put(Header& h, std::size_t at, std::uint32_t value) {
    if (at != kNoField) std::memcpy(h.bytes + at, &value, 4);
  }
  static std::uint32_t Get(const Header& h, std::size_t at) {
    std::uint32_t value = 0;
    if (at != kNoField) std::memcpy(&value, h.bytes + at, 4);
    return value;
  }
  static inline std::uint32_t next_handle_ = 1;
};

}  // namespace zarnkit::mailbase::api

// The calls every reader exports, by their published names, over its Plugin instance.
#define ZARNKIT_MAIL_BASE_EXPORTS(HeaderType, ReaderType)                                                      \
  extern "C" std::int32_t OpenBase(const char* path, std::uint32_t* handle) {                                  \
    return ReaderType::OpenBase(path, handle);                                                                 \
  }                                                                                                            \
  extern "C" std::int32_t ReadNextMessageHeader(std::uint32_t handle, HeaderType* header) {                    \
    return ReaderType::ReadNextMessageHeader(handle, header);                                                  \
  }                                                                                                            \
  extern "C" std::int32_t ReadNextMessage(std::uint32_t handle, HeaderType header, std::uint8_t* buffer,       \
                                          std::int32_t size) {                                                 \
    return ReaderType::ReadNextMessage(handle, header, buffer, size);                                          \
  }                                                                                                            \
  extern "C" std::int32_t CloseBase(std::uint32_t handle) { return ReaderType::CloseBase(handle); }
