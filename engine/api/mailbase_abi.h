// Zarnkit4 engine: the mail-base reader plug-ins (thebat.api, oe.api, oe4.api; modules
// "TheBAT", "Outlook Express", "Outlook Express v4", optional). Shared by the mail-base
// unpackers (engine side) and our readers (plugins/mailbase).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarnkit::mailbase {

// Result codes of our readers (the engine maps them per reader, unpacker_maps).
namespace code {
constexpr std::int32_t kOk = 0;
constexpr std::int32_t kOpenError = -1;     // the base file cannot be opened
constexpr std::int32_t kReadError = -2;     // TheBat, OE4: a message's bytes are not all there
constexpr std::int32_t kNoMemory = -3;      // TheBat, OE4
constexpr std::int32_t kBadBase = -4;       // TheBat, OE4: not a base of this kind, damaged record
constexpr std::int32_t kOeBadBase = -2;     // OE: not a base of this kind, damaged record
constexpr std::int32_t kOeReadError = -4;   // OE: a message's bytes are not all there
constexpr std::int32_t kOeNoMemory = -5;
constexpr std::int32_t kEnd = 1;            // no more messages
constexpr std::int32_t kLimit = -100;       // a record count or message size bound
}  // namespace code

// The header records: little-endian 32-bit fields at these offsets; the other bytes belong to
// the reader, which gets the whole record back by value.
template <std::size_t kBytes>
struct Header {
  std::uint8_t bytes[kBytes];
};
using BatHeader = Header<48>;
using OeHeader = Header<16>;

namespace bat {
constexpr std::size_t kDateTime = 12, kNumber = 16, kAttributes = 20, kSize = 36;
}
namespace oe {
constexpr std::size_t kSize = 0, kNumber = 4;
}
namespace oe4 {
constexpr std::size_t kNumber = 4, kSize = 12;
}

template <typename H>
struct Calls {
  using OpenBaseFn = std::int32_t (*)(const char* base_path, std::uint32_t* handle);
  using ReadNextMessageHeaderFn = std::int32_t (*)(std::uint32_t handle, H* header);
  using ReadNextMessageFn = std::int32_t (*)(std::uint32_t handle, H header, std::uint8_t* buffer,
                                             std::int32_t buffer_size);
  using SkipNextMessageFn = std::int32_t (*)(std::uint32_t handle, H header);
  using CloseBaseFn = std::int32_t (*)(std::uint32_t handle);
};

}  // namespace zarnkit::mailbase
