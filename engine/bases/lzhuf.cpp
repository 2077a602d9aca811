/*
 * Decodes an LZHUF stream and mirrors every output byte into a ring that matches copy from, so
 * distances can also reach back into the ring's initial spaces.
 */
#include "engine/bases/lzhuf.h"

#include <array>

#include "engine/bases/bit_reader.h"
#include "engine/bases/lzhuf_model.h"

namespace zarnkit {

using namespace lzhuf;

LzhufOutput DecodeLzhuf(tuvora::ByteView stream, uint32_t unpacked_size) {
  LzhufOutput result;
  std::vector<uint8_t>& out = result.bytes;  // grows as bytes are produced, never by the declared size
  std::array<uint8_t, kRingSize> ring{};
  ring.fill(0);
  for (int i = 0; i < kRingStart; ++i) ring[i] = kRingFill;
  int r = kRingStart;

  MsbBitReader bits(stream);
  AdaptiveHuffman tree;
  const PositionCode& positions = Positions();
  auto put = [&](uint8_t byte) {
    out.push_back(byte);
    ring[r] = byte;
    r = (r + 1) & (kRingSize - 1);
  };

  while (out.size() < unpacked_size) {
    const int symbol = tree.Decode([&] { return bits.Bit(); });
    // Checked before use, so a symbol built from padding zero bits is never written.
    if (bits.Overran()) break;  // the symbol was made of missing bits
    if (symbol < 256) {
      put(static_cast<uint8_t>(symbol));
      continue;
    }
    unsigned prefix = bits.Bits(8);
    const unsigned upper = positions.upper_of_byte[prefix];
    // A prefix of code length L carries L - 2 of the 6 low bits, so L - 2 more bits are read:
    // length 3 needs one more bit, 9 in all.
    for (int extra = positions.length_of_byte[prefix] - 2; extra > 0; --extra) prefix = prefix << 1 | bits.Bit();
    if (bits.Overran()) break;
    const unsigned distance = (upper << kPositionLowBits | (prefix & 0x3F)) + 1;
    const int from = (r - static_cast<int>(distance)) & (kRingSize - 1);
    for (int k = 0; k < MatchLength(symbol); ++k) put(ring[(from + k) & (kRingSize - 1)]);
  }
  result.input_exhausted = bits.Overran();
  return result;
}

}  // namespace zarnkit
