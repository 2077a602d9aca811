// The PPMd variant H model against streams Debian's 7z writes: 7z archives code the same model
// with their own range coder, and its memory can be set as small as 1 MiB, so long inputs
// run the memory out again and again. Every byte must come back as it was: the moments the
// model starts over, the units borrowed from the text and the gluing of free units all have
// to be the encoder's own. (The RAR fixtures never fill their model's memory.)
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "plugins/unrar/ppmd_model.h"

namespace zarnkit::rar::ppmd {
namespace {

// The range decoder of 7z's PPMd streams: a leading zero byte, four bytes of code, and a
// byte shifted in whenever the range falls under 2^24.
class SevenZipRangeDecoder final : public RangeDecoder {
 public:
  explicit SevenZipRangeDecoder(const std::vector<std::uint8_t>& data) : data_(data) {
    lead_ = Next();
    for (int i = 0; i < 4; ++i) code_ = code_ << 8 | Next();
  }
  std::uint32_t Threshold(std::uint32_t total) override {
    range_ /= total;
    return range_ != 0 ? code_ / range_ : total;
  }
  bool Decode(std::uint32_t low, std::uint32_t high) override {
    code_ -= low * range_;
    range_ *= high - low;
    return Normalize();
  }
  int DecodeBit(std::uint32_t size0) override {
    const std::uint32_t bound = (range_ >> 14) * size0;
    int bit = 0;
    if (code_ < bound) {
      range_ = bound;
    } else {
      code_ -= bound;
      range_ -= bound;
      bit = 1;
    }
    return Normalize() ? bit : -1;
  }
  std::uint8_t Lead() const { return lead_; }
  std::size_t Read() const { return pos_; }

 private:
  std::uint8_t Next() { return pos_ < data_.size() ? data_[pos_++] : (++pos_, 0); }
  bool Normalize() {
    for (int i = 0; range_ < (1u << 24); ++i) {
      if (i == 4) return false;
      code_ = code_ << 8 | Next();
      range_ <<= 8;
    }
    return true;
  }
  const std::vector<std::uint8_t>& data_;
  std::size_t pos_ = 0;
  std::uint32_t code_ = 0, range_ = 0xFFFFFFFFu;
  std::uint8_t lead_ = 0;
};

std::vector<std::uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Words of a made-up vocabulary, and (mixed) stretches of random bytes between them: the
// binary stretches grow large symbol lists that are later freed, so the glue decides.
std::string Input(bool mixed, std::size_t size) {
  std::mt19937 random(11);
  std::vector<std::string> words(3000);
  for (auto& w : words) {
    for (unsigned n = 2 + random() % 8; n > 0; --n) w += char('a' + random() % 26);
  }
  std::string out;
  while (out.size() < size) {
    for (int i = 0; i < 3000 && out.size() < size; ++i) out += words[random() % words.size()] + (random() % 10 ? " " : "\n");
    if (mixed) {
      for (int i = 0; i < 3000 && out.size() < size; ++i) out += char(random());
    }
  }
  return out;
}

TEST(PpmdModel, FollowsDebians7zThroughEveryRestartOfItsMemory) {
  if (std::system("command -v 7z >/dev/null 2>&1") != 0) GTEST_SKIP() << "7z is not installed";
  char folder_template[] = "/tmp/ppmd-oracle-XXXXXX";
  const std::string folder = mkdtemp(folder_template);
  struct Case {
    const char* what;
    bool mixed;
    int order;
    unsigned megabytes;
    unsigned min_restarts;
  };
  const Case cases[] = {
      {"text and binary, order 3, 1 MiB", true, 3, 1, 5},
      {"text and binary, order 8, 1 MiB", true, 8, 1, 20},
      {"text, order 32, 1 MiB", false, 32, 1, 20},
      {"text and binary, order 6, 16 MiB: never full", true, 6, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = Input(c.mixed, 1500000);
    const std::string plain = folder + "/in.bin", packed = folder + "/out.7z";
    std::ofstream(plain, std::ios::binary) << input;
    std::remove(packed.c_str());
    const std::string command = "7z a -t7z -m0=PPMd:mem=" + std::to_string(c.megabytes) + "m:o=" +
                                std::to_string(c.order) + " " + packed + " " + plain + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // One file, one PPMd stream: it fills the archive from its 32-byte start header up to
    // the header database, whose offset the start header gives.
    const std::vector<std::uint8_t> archive = Slurp(packed);
    ASSERT_GT(archive.size(), 32u);
    std::uint64_t database = 0;
    std::memcpy(&database, archive.data() + 12, 8);
    ASSERT_LE(database, archive.size() - 32);
    const std::vector<std::uint8_t> stream(archive.begin() + 32, archive.begin() + 32 + std::ptrdiff_t(database));
    SevenZipRangeDecoder rc(stream);
    EXPECT_EQ(rc.Lead(), 0);
    Model model;
    ASSERT_TRUE(model.Start(c.megabytes << 20, c.order));
    std::size_t same = 0;
    while (same < input.size() && model.DecodeChar(rc) == static_cast<std::uint8_t>(input[same])) ++same;
    EXPECT_EQ(same, input.size()) << "first differing byte";
    EXPECT_EQ(rc.Read(), stream.size());
    EXPECT_GE(model.Restarts(), c.min_restarts);
    if (c.min_restarts == 0) EXPECT_EQ(model.Restarts(), 0u);
  }
  std::system(("rm -rf " + folder).c_str());
}

}  // namespace
}  // namespace zarnkit::rar::ppmd
#endif
