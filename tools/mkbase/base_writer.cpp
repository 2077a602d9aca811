/*
 * Assembles a base file in three parts. First comes a fixed-size text banner. Next is the body,
 * packed with aPLib or with LZHUF, as MethodOfVersion chooses from the version string. Last is a
 * four-byte trailer. Before this, JoinRecords turns SignatureRecord values into the body bytes.
 */
#include "tools/mkbase/base_writer.h"

#include <algorithm>
#include <cstdio>

#include "engine/bases/base_container.h"
#include "tools/mkbase/aplib_encoder.h"
#include "tools/mkbase/lzhuf_encoder.h"

namespace zarnkit {
namespace {

// Each line break is LF followed by CR.
constexpr char kLineEnd[] = "\n\r";
constexpr uint8_t kTrailer[] = {0x0A, 0x0D, 0x20, 0x20};

}  // namespace

std::vector<uint8_t> MakeBaseBanner(const std::string& title, const BaseBuildTime& built, const std::string& version) {
  char when[96];
  std::snprintf(when, sizeof when, "Build at %02d/%02d/%04d %02d:%02d:%02d (GMT +0200)", built.month, built.day,
                built.year, built.hour, built.minute, built.second);
  const std::string tail = std::string(kLineEnd) + when + kLineEnd + "Base version " + version + kLineEnd;
  // The title keeps at most kBaseBannerSize − 1 − tail size characters, so a tail that fits leaves
  // the last banner byte zero. A tail of kBaseBannerSize − 1 or more drops the title entirely, and
  // copy_n cuts the tail short.
  const std::string text = title.substr(0, kBaseBannerSize - 1 - std::min(tail.size(), kBaseBannerSize - 1)) + tail;
  std::vector<uint8_t> banner(kBaseBannerSize, 0);
  std::copy_n(text.begin(), std::min(text.size(), kBaseBannerSize), banner.begin());
  return banner;
}

std::vector<uint8_t> MakeBaseFile(const std::string& title, const BaseBuildTime& built, const std::string& version,
                                  tuvora::ByteView body) {
  std::vector<uint8_t> file = MakeBaseBanner(title, built, version);
  if (MethodOfVersion(version) == BaseBodyMethod::Aplib) {
    const std::vector<uint8_t> block = MakeAplibBlock(body);
    file.insert(file.end(), block.begin(), block.end());
  } else {
    const uint32_t size = static_cast<uint32_t>(body.size());
    // Before the LZHUF stream comes the unpacked size, as four bytes, low byte first.
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(size >> (8 * i)));
    const std::vector<uint8_t> stream = EncodeLzhuf(body);
    file.insert(file.end(), stream.begin(), stream.end());
  }
  file.insert(file.end(), std::begin(kTrailer), std::end(kTrailer));
  return file;
}

std::vector<uint8_t> JoinRecords(const std::vector<SignatureRecord>& records) {
  std::vector<uint8_t> body;
  body.reserve(records.size() * kSignatureRecordSize);
  for (const auto& r : records) {
    // Each record's bytes are copied as they lie in memory. The body therefore carries the host's
    // byte order and any padding inside SignatureRecord.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    body.insert(body.end(), bytes, bytes + sizeof r);
  }
  return body;
}

}  // namespace zarnkit
