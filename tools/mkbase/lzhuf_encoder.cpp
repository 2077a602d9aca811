/*
 * Compresses a buffer into an LZHUF stream by greedy matching: the longest earlier run MatchFinder
 * finds becomes a length symbol plus a position code, and anything shorter than kShortestMatch
 * goes out as a literal byte. Symbols pass through the adaptive Huffman tree, and the bit writer
 * is flushed once at the end.
 */
#include "tools/mkbase/lzhuf_encoder.h"

#include <algorithm>

#include "engine/bases/lzhuf_model.h"
#include "tools/mkbase/bit_writer.h"
#include "tools/mkbase/match_finder.h"

namespace zarnkit {

using namespace lzhuf;

std::vector<uint8_t> EncodeLzhuf(tuvora::ByteView data) {
  // Matches may reach into the spaces the ring starts with, so they are part of the history.
  std::vector<uint8_t> history(kRingStart + data.size(), kRingFill);
  if (!data.empty()) std::copy_n(data.data(), data.size(), history.begin() + kRingStart);
  constexpr int kChain = 96;
  MatchFinder finder(history, kRingSize, kChain);
  for (size_t i = 0; i < static_cast<size_t>(kRingStart); ++i) finder.Insert(i);

  std::vector<uint8_t> out;
  MsbBitWriter bits(out);
  AdaptiveHuffman tree;
  std::array<uint8_t, kNodes> code;
  const PositionCode& positions = Positions();
  auto putSymbol = [&](int symbol) {
    const int length = tree.Encode(symbol, code);
    for (int i = 0; i < length; ++i) bits.Bit(code[i]);
  };

  for (size_t at = kRingStart; at < history.size();) {
    const size_t room = std::min<size_t>(kLongestMatch, history.size() - at);
    const MatchFinder::Match match = finder.Longest(at, room);
    size_t step = 1;
    if (match.length >= static_cast<size_t>(kShortestMatch)) {
      step = match.length;
      putSymbol(MatchSymbol(static_cast<int>(match.length)));
      // Distances start at 1, so the position sent is distance - 1. Its upper part takes a fixed
      // code held left-aligned in a byte, so shifting right by 8 - length leaves that many leading
      // bits: length 3 with code 0xA0 gives 0b101.
      const unsigned position = static_cast<unsigned>(match.distance - 1);
      const unsigned upper = position >> kPositionLowBits;
      bits.Bits(positions.code[upper] >> (8 - positions.length[upper]), positions.length[upper]);
      bits.Bits(position & 0x3F, kPositionLowBits);
    } else {
      putSymbol(history[at]);
    }
    // Every position a match covers is inserted as well, so later matches can start inside it.
    for (size_t k = 0; k < step; ++k) finder.Insert(at + k);
    at += step;
  }
  bits.Flush();
  return out;
}

}  // namespace zarnkit
