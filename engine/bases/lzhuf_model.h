// The LZHUF model shared by our decoder and by the base builder's encoder:
// LZSS over a 4096-byte ring (longest match 60, threshold 2) whose literals
// and match lengths (314 symbols) are coded by an adaptive Huffman tree of
// 627 nodes, rebuilt with halved frequencies when the root reaches 0x8000,
// and whose match positions are coded as 6 upper bits by a fixed prefix
// code followed by 6 plain bits. Bits are taken most significant first.
//
// A stream starts with ring positions 0..4035 holding spaces and writes its
// first byte at position 4036.
#pragma once

#include <array>
#include <cstdint>

namespace zarnkit::lzhuf {

inline constexpr int kRingSize = 4096;
inline constexpr int kLongestMatch = 60;
inline constexpr int kThreshold = 2;
inline constexpr int kShortestMatch = kThreshold + 1;
inline constexpr int kSymbols = 256 - kThreshold + kLongestMatch;  // 314
inline constexpr int kNodes = kSymbols * 2 - 1;                    // 627
inline constexpr int kRoot = kNodes - 1;
inline constexpr unsigned kMaxFrequency = 0x8000;
inline constexpr int kRingStart = kRingSize - kLongestMatch;  // 4036
inline constexpr uint8_t kRingFill = ' ';
inline constexpr int kPositionLowBits = 6;

// Symbol of a match of `length` bytes (3..60), and back.
constexpr int MatchSymbol(int length) { return 255 - kThreshold + length; }
constexpr int MatchLength(int symbol) { return symbol - 255 + kThreshold; }

// The fixed prefix code of the upper 6 bits of a position.
struct PositionCode {
  std::array<uint8_t, 64> length;  // 3..8 bits
  std::array<uint8_t, 64> code;    // left-aligned in 8 bits
  std::array<uint8_t, 256> upper_of_byte;   // the upper bits an 8-bit prefix decodes to
  std::array<uint8_t, 256> length_of_byte;  // the code length of that prefix
};
const PositionCode& Positions();

class AdaptiveHuffman {
 public:
  AdaptiveHuffman() { Reset(); }
  void Reset();

  // Walks the tree from the root with one bit per step, then updates the model.
  template <class NextBit>
  int Decode(NextBit&& next_bit) {
    int node = son_[kRoot];
    while (node < kNodes) node = son_[node + next_bit()];
    const int symbol = node - kNodes;
    Update(symbol);
    return symbol;
  }

  // Writes the code of `symbol` from the root down into bits[0..count), then updates the model.
  int Encode(int symbol, std::array<uint8_t, kNodes>& bits);

 private:
  void Update(int symbol);
  void Rebuild();

  std::array<uint16_t, kNodes + 1> freq_;       // the last one is a sentinel
  std::array<int16_t, kNodes + kSymbols> parent_;  // leaves live at kNodes + symbol
  std::array<int16_t, kNodes> son_;             // left child; the right one is son + 1
};

}  // namespace zarnkit::lzhuf
