// Each reader's result codes and entry flags as the engine reads them.
#include "engine/archives/unpacker_maps.h"

#include <gtest/gtest.h>

#include "engine/api/limits.h"
#include "engine/api/zarnkit_records.h"

namespace zarnkit {
namespace {

// Each case pairs one reader's raw result code with the status TranslateReaderError should give;
// the cases are the only proof of a mapping. Codes outside a reader's list fall back: -120 for
// ZIP, RAR, ARJ, The Bat and the OE readers (e.g. zip -1 and 99, rar 16 and 21), but 0 for the
// cabinet reader (cab -1, 9 and 12).
TEST(UnpackerMaps, EveryReaderCodeGivesItsStatusAndUnlistedOnesTheLastEntry) {
  struct Case {
    ArchiveReader reader;
    std::int32_t code, status;
  };
  const ArchiveReader zip = ArchiveReader::kZip, rar = ArchiveReader::kRar, arj = ArchiveReader::kArj,
                      cab = ArchiveReader::kCab, bat = ArchiveReader::kTheBat, oe = ArchiveReader::kOe,
                      oe4 = ArchiveReader::kOe4;
  // Several codes can share one status, for example rar 11 and 20 both give -115, and rar 0 and 10
  // both give 0. The container-limit status comes from one code per reader: zip 7, rar 0x100, arj
  // 15, bat and oe -100.
  const Case cases[] = {
      {zip, 0, 0}, {zip, 1, -111}, {zip, 2, -114}, {zip, 3, -113}, {zip, 4, -110}, {zip, 5, -20},
      {zip, 6, -112}, {zip, 7, status::kContainerLimit}, {zip, 8, -120}, {zip, 9, -109}, {zip, -1, -120}, {zip, 99, -120},
      {rar, 0, 0}, {rar, 10, 0}, {rar, 11, -115}, {rar, 20, -115}, {rar, 12, -111}, {rar, 13, -110},
      {rar, 14, -112}, {rar, 15, -108}, {rar, 18, -113}, {rar, 19, -114}, {rar, 16, -120}, {rar, 17, -120},
      {rar, 21, -120}, {rar, 22, -120}, {rar, 1, -120}, {rar, 0x100, status::kContainerLimit},
      {arj, 0, 0}, {arj, 9, 0}, {arj, 2, -111}, {arj, 4, -114}, {arj, 5, -108}, {arj, 7, -115},
      {arj, 8, -110}, {arj, 10, -110}, {arj, 14, -110}, {arj, 12, -112}, {arj, 13, -112},
      {arj, 15, status::kContainerLimit}, {arj, 1, -120}, {arj, 3, -120}, {arj, 11, -120},
      {cab, 0, 0}, {cab, 1, -108}, {cab, 2, -110}, {cab, 4, -110}, {cab, 7, -110}, {cab, 3, -112},
      {cab, 6, -112}, {cab, 10, -112}, {cab, 5, -115}, {cab, 8, -114}, {cab, 11, -20}, {cab, 9, 0},
      {cab, 12, 0}, {cab, -1, 0},
      {bat, 0, 0}, {bat, -1, -108}, {bat, -2, -113}, {bat, -3, -115}, {bat, -4, -110}, {bat, -5, -120},
      {bat, 1, -120}, {bat, -100, status::kContainerLimit},
      {oe4, 0, 0}, {oe4, -1, -108}, {oe4, -2, -113}, {oe4, -3, -115}, {oe4, -4, -110}, {oe4, 7, -120},
      {oe, 0, 0}, {oe, -8, 0}, {oe, -1, -108}, {oe, -2, -110}, {oe, -3, -110}, {oe, -4, -113},
      {oe, -5, -115}, {oe, -6, -120}, {oe, -7, -120}, {oe, 1, -120}, {oe, -100, status::kContainerLimit},
  };
  // The trace names the reader by its enum value, so a failing row can be found without reading
  // the whole table.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.reader) << " code " << c.code);
    EXPECT_EQ(TranslateReaderError(c.reader, c.code), c.status);
  }
}

// ItemFlagsFromEntry keeps only some entry bits and moves them to the item's bit positions. Worked
// example: RAR 0x17 sets bits 0x01, 0x02, 0x04 and 0x10, which become 2, 4 and 1, giving 7; the
// 0x10 bit is dropped.
TEST(UnpackerMaps, EntryFlagsBecomeItemFlags) {
  struct Case {
    ArchiveReader reader;
    std::uint32_t entry, item;
  };
  // For ZIP only bit 0x0001 carries over, so 0x0809 gives 1 and 0x0008 alone gives 0. For ARJ,
  // 0x12 has none of the mapped bits and gives 0.
  const Case cases[] = {
      {ArchiveReader::kZip, 0x0001, 1}, {ArchiveReader::kZip, 0x0008, 0}, {ArchiveReader::kZip, 0x0809, 1},
      {ArchiveReader::kRar, 0x01, 2},   {ArchiveReader::kRar, 0x02, 4},   {ArchiveReader::kRar, 0x04, 1},
      {ArchiveReader::kRar, 0x17, 7},   {ArchiveReader::kRar, 0x20, 0},   {ArchiveReader::kArj, 0x01, 1},
      {ArchiveReader::kArj, 0x08, 2},   {ArchiveReader::kArj, 0x04, 4},   {ArchiveReader::kArj, 0x12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.reader) << " flags " << c.entry);
    EXPECT_EQ(ItemFlagsFromEntry(c.reader, c.entry), c.item);
  }
}

// With the flag set, MessageBufferBytes returns the declared size plus one byte. A size past
// limits::kMaxMessageBytes gives no buffer at all rather than a clipped one.
TEST(UnpackerMaps, AMailBaseMessageIsReadIntoItsSizeUpToTheEnginesCap) {
  constexpr std::uint32_t kCap = static_cast<std::uint32_t>(limits::kMaxMessageBytes);
  EXPECT_EQ(MessageBufferBytes(0, false), std::optional<std::size_t>(0));
  EXPECT_EQ(MessageBufferBytes(0, true), std::optional<std::size_t>(1));
  EXPECT_EQ(MessageBufferBytes(kCap, false), std::optional<std::size_t>(kCap));
  EXPECT_EQ(MessageBufferBytes(kCap, true), std::optional<std::size_t>(kCap + 1u));
  // A buffer of exactly the cap plus one is allowed (the line above), but a declared size of the
  // cap plus one is refused before the extra byte is added.
  EXPECT_EQ(MessageBufferBytes(kCap + 1, true), std::nullopt);
  EXPECT_EQ(MessageBufferBytes(0x80000000u, false), std::nullopt) << "negative as the header's 32-bit size";
  // Adding one byte to 0xFFFFFFFF would wrap a 32-bit size to 0; the expected nullopt shows the
  // size is refused instead.
  EXPECT_EQ(MessageBufferBytes(0xFFFFFFFFu, true), std::nullopt);
}

}  // namespace
}  // namespace zarnkit
