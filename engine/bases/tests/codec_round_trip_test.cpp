// Our LZHUF and aPLib encoders against our decoders, and our LZHUF streams
// against an independent decoder: lhasa reads them as LHA "-lh1-" members.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/bases/aplib.h"
#include "engine/bases/lzhuf.h"
#include "engine/bases/tests/codec_inputs.h"
#include "tools/mkbase/aplib_encoder.h"
#include "tools/mkbase/lha_member.h"
#include "tools/mkbase/lzhuf_encoder.h"

namespace zarnkit {
namespace {

tuvora::ByteView View(const std::vector<uint8_t>& v) { return tuvora::ByteView(v.data(), v.size()); }

TEST(LzhufCodec, EncodedStreamsDecodeToTheirInput) {
  for (const auto& input : testing::CodecInputs()) {
    SCOPED_TRACE(input.what);
    const auto stream = EncodeLzhuf(View(input.bytes));
    // The decoder is given the exact unpacked size.
    EXPECT_EQ(DecodeLzhuf(View(stream), static_cast<uint32_t>(input.bytes.size())).bytes, input.bytes);
  }
  // Repetitive input must really be packed.
  const auto spaces = std::vector<uint8_t>(9000, ' ');
  // For example, 9000 spaces must pack into fewer than 400 bytes.
  EXPECT_LT(EncodeLzhuf(View(spaces)).size(), 400u);
}

TEST(AplibCodec, SafeBlocksUnpackToTheirInput) {
  for (const auto& input : testing::CodecInputs()) {
    SCOPED_TRACE(input.what);
    const auto block = MakeAplibBlock(View(input.bytes));
    // The 16 MiB (1 << 24) limit is above the largest input, which is 120000 bytes.
    const AplibBlock unpacked = UnpackAplibBlock(View(block), 1u << 24);
    EXPECT_EQ(unpacked.error, "");
    EXPECT_EQ(unpacked.data, input.bytes);
  }
}

TEST(AplibCodec, DamagedOrLyingBlocksAreRefusedWithAReason) {
  // Index 6 is "records", which is 3000 records of 103 bytes.
  const auto input = testing::CodecInputs()[6].bytes;
  const auto good = MakeAplibBlock(View(input));
  // Each row XORs one byte with its mask, then cuts the block to `cut` bytes when that is
  // non-zero. Cut rows use mask 0, so they only shorten the block.
  struct Row {
    const char* what;
    size_t at;
    uint8_t xor_mask;
    size_t cut;
  } rows[] = {
      {"flipped bit in the packed data", 40, 0x10, 0},
      {"wrong tag", 0, 0x01, 0},
      {"header size below 24", 4, 0x18, 0},
      {"packed size past the block", 10, 0x01, 0},
      {"wrong unpacked CRC", 21, 0x01, 0},
      {"unpacked size one too big", 16, 0x01, 0},
      {"cut short", 0, 0, good.size() - 5},
      {"shorter than the header", 0, 0, 23},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto bad = good;
    bad[row.at] ^= row.xor_mask;
    if (row.cut) bad.resize(row.cut);
    const AplibBlock unpacked = UnpackAplibBlock(View(bad), 1u << 24);
    EXPECT_NE(unpacked.error, "");
    // A refused block returns no partial data.
    EXPECT_TRUE(unpacked.data.empty());
  }
}

TEST(AplibCodec, AHugeDeclaredSizeIsRefusedBeforeUnpacking) {
  // Index 1 is the one-byte input.
  auto block = MakeAplibBlock(View(testing::CodecInputs()[1].bytes));
  block[19] = 0x7F;  // about 2 GiB
  // The declared size passes the 64 MiB (1 << 26) limit, so it is refused before any unpacking.
  EXPECT_EQ(UnpackAplibBlock(View(block), 1u << 26).error, "aPLib: unpacked size too large");
}

TEST(AplibCodec, StreamsWithLyingSizesOrOffsetsFailWithoutOverrun) {
  // Index 4 is the "text" input.
  const auto input = testing::CodecInputs()[4].bytes;
  const auto packed = PackAplib(View(input));
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(DepackAplib(View(packed), static_cast<uint32_t>(input.size()), out, error));
  EXPECT_FALSE(DepackAplib(View(packed), static_cast<uint32_t>(input.size() - 1), out, error));
  // Even when it fails, the output never grows past the declared size.
  EXPECT_LE(out.size(), input.size() - 1);
  EXPECT_FALSE(DepackAplib(View(packed), static_cast<uint32_t>(input.size() + 1), out, error));
  // A short match reaching before the first byte: literal 'a', then 110 with offset 5.
  const std::vector<uint8_t> before = {'a', 0xC0, 0x0A};
  // The declared size of 10 leaves room for the match, so the offset check is what fails.
  EXPECT_FALSE(DepackAplib(View(before), 10, out, error));
  EXPECT_EQ(error, "aPLib: match offset before the start of the data");
}

#ifndef _WIN32
#include <unistd.h>

// Runs `lha pq` on the archive, reads everything it prints to stdout, and throws stderr away. If
// the pipe cannot be opened, the result is empty.
std::vector<uint8_t> LhasaPrint(const std::string& archive_path) {
  std::vector<uint8_t> out;
  FILE* pipe = popen(("lha pq '" + archive_path + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.insert(out.end(), buffer, buffer + n);
  pclose(pipe);
  return out;
}

// lhasa runs on the build host only, so this test is native.
TEST(LzhufCodec, LhasaDecodesOurStreamsAsLh1MembersToTheSameBytesAsOurDecoder) {
  // Named by process: parallel runs from other checkouts share the temp folder.
  const std::string path = ::testing::TempDir() + "zarn_lh1_oracle." + std::to_string(getpid()) + ".lzh";
  for (const auto& input : testing::CodecInputs()) {
    // Empty input is not written as a member.
    if (input.bytes.empty()) continue;
    SCOPED_TRACE(input.what);
    const auto stream = EncodeLzhuf(View(input.bytes));
    const auto archive = LhaLh1Archive(input.bytes, stream, "member.bin");
    // The temporary stream closes at the end of the statement, so the file is complete before lha
    // reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()), archive.size());
    EXPECT_EQ(LhasaPrint(path), input.bytes);
    EXPECT_EQ(DecodeLzhuf(View(stream), static_cast<uint32_t>(input.bytes.size())).bytes, input.bytes);
  }
  // One file is reused for every input and removed once at the end.
  std::remove(path.c_str());
}
#endif

}  // namespace
}  // namespace zarnkit
