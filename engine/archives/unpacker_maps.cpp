/*
 * Turns what each archive reader plug-in reports into the engine's terms. Result codes become scan
 * statuses by searching small ordered code-to-status tables. Entry flag bits become item flags. A
 * mail-base message's declared size becomes a buffer size or a refusal. The functions keep no
 * state, so they can be called in any order.
 */
#include "engine/archives/unpacker_maps.h"

#include <initializer_list>
#include <utility>

#include "engine/api/limits.h"
#include "engine/api/mailbase_abi.h"
#include "engine/api/unarj_abi.h"
#include "engine/api/unrar_abi.h"
#include "engine/api/unzip_abi.h"
#include "engine/api/zarnkit_records.h"

namespace zarnkit {
namespace {

using Pair = std::pair<std::int32_t, std::int32_t>;

// Linear search where the first matching pair wins. A code no pair lists gives
// kContainerOtherError, so a reader's success codes must be listed to map to 0.
std::int32_t Find(std::initializer_list<Pair> map, std::int32_t code) {
  for (const auto& [from, to] : map)
    if (from == code) return to;
  return status::kContainerOtherError;
}

}  // namespace

std::int32_t TranslateReaderError(ArchiveReader reader, std::int32_t code) {
  switch (reader) {
    case ArchiveReader::kZip:
      return Find({{0, 0}, {1, -111}, {2, -114}, {3, -113}, {4, -110}, {5, -20}, {6, -112},
                   {unzip::code::kLimit, status::kContainerLimit},
                   {unzip::code::kMissingPart, status::kMemberInPreviousVolume}},
                  code);
    case ArchiveReader::kRar:
      // Several reader codes can share one status: RAR code 20 gives -115 just as 11 does, and 10
      // counts as success like 0.
      return Find({{0, 0}, {10, 0}, {11, -115}, {20, -115}, {12, -111}, {13, -110}, {14, -112}, {15, -108},
                   {18, -113}, {19, -114}, {unrar::code::kLimit, status::kContainerLimit}},
                  code);
    case ArchiveReader::kArj:
      return Find({{0, 0}, {9, 0}, {2, -111}, {4, -114}, {5, -108}, {7, -115}, {8, -110}, {10, -110}, {14, -110},
                   {12, -112}, {13, -112}, {unarj::code::kLimit, status::kContainerLimit}},
                  code);
    case ArchiveReader::kCab:
      // The FDI error codes of a notification; every other one, 0 included, is no error.
      for (const auto& [from, to] : {Pair{1, -108}, {2, -110}, {4, -110}, {7, -110}, {3, -112}, {6, -112}, {10, -112},
                                     {5, -115}, {8, -114}, {11, -20}})
        if (from == code) return to;
      return status::kClean;
    case ArchiveReader::kTheBat:
    case ArchiveReader::kOe4:
      return Find({{0, 0}, {-1, -108}, {-2, -113}, {-3, -115}, {-4, -110}, {mailbase::code::kLimit, status::kContainerLimit}},
                  code);
    case ArchiveReader::kOe:
      return Find({{0, 0}, {-8, 0}, {-1, -108}, {-2, -110}, {-3, -110}, {-4, -113}, {-5, -115},
                   {mailbase::code::kLimit, status::kContainerLimit}},
                  code);
  }
  // A reader value outside the cases falls out of the switch and gets kContainerOtherError.
  return status::kContainerOtherError;
}

std::uint32_t ItemFlagsFromEntry(ArchiveReader reader, std::uint32_t entry_flags) {
  struct Bit {
    std::uint32_t entry, item;
  };
  // Each listed entry bit that is present sets its item bit, and unlisted bits are dropped; for
  // example, RAR flags 0x05 give kFromPreviousVolume | kEncrypted.
  auto map = [entry_flags](std::initializer_list<Bit> bits) {
    std::uint32_t item = 0;
    for (const Bit& b : bits)
      if (entry_flags & b.entry) item |= b.item;
    return item;
  };
  switch (reader) {
    case ArchiveReader::kZip:
      return map({{0x0001, item_flags::kEncrypted}});
    case ArchiveReader::kRar:
      return map({{0x01, item_flags::kFromPreviousVolume}, {0x02, item_flags::kContinuesInNextVolume},
                  {0x04, item_flags::kEncrypted}});
    // ARJ's volume bits run the other way from RAR's: 0x08 means from the previous volume and 0x04
    // means continues in the next.
    case ArchiveReader::kArj:
      return map({{0x01, item_flags::kEncrypted}, {0x08, item_flags::kFromPreviousVolume},
                  {0x04, item_flags::kContinuesInNextVolume}});
    default:
      return 0;
  }
}

std::optional<std::size_t> MessageBufferBytes(std::uint32_t declared_size, bool extra_byte) {
  // A size equal to the cap is still accepted, so with extra_byte set the buffer is one byte past
  // the cap.
  if (declared_size > limits::kMaxMessageBytes) return std::nullopt;
  return static_cast<std::size_t>(declared_size) + (extra_byte ? 1 : 0);
}

}  // namespace zarnkit
