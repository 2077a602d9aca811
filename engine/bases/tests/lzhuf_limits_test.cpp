// What a short LZHUF stream that declares a large size costs: decoding stops when the stream
// runs out, and the memory asked for follows what was produced, not what was declared.
// (Its own program: the allocation probe replaces operator new for the whole program.)
#include <gtest/gtest.h>

#include <cstring>

#include "engine/api/limits.h"
#include "engine/bases/base_container.h"
#include "engine/bases/lzhuf.h"
#include "engine/bases/lzhuf_model.h"
#include "engine/bases/tests/codec_inputs.h"
#include "engine/testing/allocation_probe.h"
#include "tools/mkbase/lzhuf_encoder.h"

namespace zarnkit {
namespace {

using testing::AllocationProbe;

constexpr uint32_t kDeclared = limits::kMaxUnpackedBaseSize;  // the most a base may declare
constexpr size_t kSmallBlock = 64 * 1024;

tuvora::ByteView View(const std::vector<uint8_t>& v) { return tuvora::ByteView(v.data(), v.size()); }

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>("ab"[i % 2] + i / 97 % 3);
  return bytes;
}

struct ShortStream {
  const char* what;
  std::vector<uint8_t> stream;
};

std::vector<ShortStream> ShortStreams() {
  const auto real = EncodeLzhuf(View(Pattern(120)));
  return {
      {"no stream at all", {}},
      {"16 zero bytes", std::vector<uint8_t>(16, 0)},
      {"16 bytes of ones", std::vector<uint8_t>(16, 0xFF)},
      {"a real stream of 120 bytes", real},
      {"a real stream cut in half", std::vector<uint8_t>(real.begin(), real.begin() + real.size() / 2)},
  };
}

TEST(LzhufLimits, AStreamThatRunsOutStopsThereAndNeverAsksForTheDeclaredSize) {
  for (const auto& row : ShortStreams()) {
    SCOPED_TRACE(row.what);
    AllocationProbe probe;
    const LzhufOutput out = DecodeLzhuf(View(row.stream), kDeclared);
    EXPECT_TRUE(out.input_exhausted);
    // Nothing decoded from missing bits: at most what the stream's bits can code.
    EXPECT_LE(out.bytes.size(), row.stream.size() * 8 * static_cast<size_t>(lzhuf::kLongestMatch));
    EXPECT_LT(probe.largest(), kSmallBlock) << "bytes asked for in one block";
  }
}

TEST(LzhufLimits, CompleteStreamsAreNotCutShortButOneByteLessIs) {
  for (const auto& input : testing::CodecInputs()) {
    if (input.bytes.empty()) continue;
    SCOPED_TRACE(input.what);
    const auto stream = EncodeLzhuf(View(input.bytes));
    const LzhufOutput whole = DecodeLzhuf(View(stream), static_cast<uint32_t>(input.bytes.size()));
    EXPECT_FALSE(whole.input_exhausted);
    EXPECT_EQ(whole.bytes, input.bytes);
    const std::vector<uint8_t> cut(stream.begin(), stream.end() - 1);
    EXPECT_TRUE(DecodeLzhuf(View(cut), static_cast<uint32_t>(input.bytes.size())).input_exhausted);
  }
}

TEST(LzhufLimits, A270ByteBaseDeclaring64MiBIsRefusedWithoutTheMemory) {
  // Banner, size word, 16 bytes of stream: 270 bytes.
  std::vector<uint8_t> file(250, 0);
  const char banner[] = "Zarn\n\rBase version 4.00\n\r";
  std::memcpy(file.data(), banner, sizeof banner - 1);
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(kDeclared >> (8 * i)));
  file.resize(270, 0);
  AllocationProbe probe;
  const BaseContainer base = DecompressBase(View(file), 45000.5);
  EXPECT_FALSE(base.success);
  EXPECT_EQ(base.last_error, "Lzrw1 : Error reading from input stream !");
  EXPECT_LT(base.body.size(), kSmallBlock);
  EXPECT_LT(probe.largest(), kSmallBlock);
}

}  // namespace
}  // namespace zarnkit
