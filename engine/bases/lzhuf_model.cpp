#include "engine/bases/lzhuf_model.h"

#include <cstring>
#include <utility>

namespace zarnkit::lzhuf {
namespace {

// How many position codes there are of each length, 3 bits up to 8 bits.
constexpr int kCodesOfLength[] = {1, 3, 8, 12, 24, 16};
constexpr int kShortestPositionCode = 3;

PositionCode MakePositions() {
  PositionCode p{};
  int index = 0;
  unsigned next = 0;
  for (int n = 0; n < 6; ++n) {
    const int length = kShortestPositionCode + n;
    for (int k = 0; k < kCodesOfLength[n]; ++k, ++index) {
      p.length[index] = static_cast<uint8_t>(length);
      p.code[index] = static_cast<uint8_t>(next);
      const unsigned span = 1u << (8 - length);
      for (unsigned b = next; b < next + span; ++b) {
        p.upper_of_byte[b] = static_cast<uint8_t>(index);
        p.length_of_byte[b] = static_cast<uint8_t>(length);
      }
      next += span;
    }
  }
  return p;
}

}  // namespace

const PositionCode& Positions() {
  static const PositionCode positions = MakePositions();
  return positions;
}

void AdaptiveHuffman::Reset() {
  for (int i = 0; i < kSymbols; ++i) {
    freq_[i] = 1;
    son_[i] = static_cast<int16_t>(i + kNodes);
    parent_[i + kNodes] = static_cast<int16_t>(i);
  }
  for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
    freq_[j] = static_cast<uint16_t>(freq_[i] + freq_[i + 1]);
    son_[j] = static_cast<int16_t>(i);
    parent_[i] = parent_[i + 1] = static_cast<int16_t>(j);
  }
  freq_[kNodes] = 0xFFFF;
  parent_[kRoot] = 0;
}

void AdaptiveHuffman::Rebuild() {
  // Gather the leaves with halved frequencies, then pair them up again,
  // keeping the frequencies sorted by insertion.
  int leaves = 0;
  for (int i = 0; i < kNodes; ++i) {
    if (son_[i] >= kNodes) {
      freq_[leaves] = static_cast<uint16_t>((freq_[i] + 1) / 2);
      son_[leaves] = son_[i];
      ++leaves;
    }
  }
  for (int i = 0, j = kSymbols; j < kNodes; i += 2, ++j) {
    const uint16_t f = static_cast<uint16_t>(freq_[i] + freq_[i + 1]);
    int k = j - 1;
    while (f < freq_[k]) --k;
    ++k;
    std::memmove(&freq_[k + 1], &freq_[k], (j - k) * sizeof freq_[0]);
    freq_[k] = f;
    std::memmove(&son_[k + 1], &son_[k], (j - k) * sizeof son_[0]);
    son_[k] = static_cast<int16_t>(i);
  }
  for (int i = 0; i < kNodes; ++i) {
    const int k = son_[i];
    parent_[k] = static_cast<int16_t>(i);
    if (k < kNodes) parent_[k + 1] = static_cast<int16_t>(i);
  }
}

void AdaptiveHuffman::Update(int symbol) {
  if (freq_[kRoot] == kMaxFrequency) Rebuild();
  int c = parent_[symbol + kNodes];
  do {
    const uint16_t k = ++freq_[c];
    int l = c + 1;
    if (k > freq_[l]) {
      // Swap node c with the last node of smaller frequency to keep the sibling order.
      while (k > freq_[++l]) {
      }
      --l;
      freq_[c] = freq_[l];
      freq_[l] = k;
      const int i = son_[c];
      parent_[i] = static_cast<int16_t>(l);
      if (i < kNodes) parent_[i + 1] = static_cast<int16_t>(l);
      const int j = son_[l];
      son_[l] = static_cast<int16_t>(i);
      parent_[j] = static_cast<int16_t>(c);
      if (j < kNodes) parent_[j + 1] = static_cast<int16_t>(c);
      son_[c] = static_cast<int16_t>(j);
      c = l;
    }
    c = parent_[c];
  } while (c != 0);
}

int AdaptiveHuffman::Encode(int symbol, std::array<uint8_t, kNodes>& bits) {
  // The path from the leaf's position up to the root (odd positions are right
  // children), then turned round so that the root's bit comes first.
  int count = 0;
  for (int node = parent_[symbol + kNodes]; node != kRoot; node = parent_[node]) bits[count++] = node & 1;
  for (int i = 0, j = count - 1; i < j; ++i, --j) std::swap(bits[i], bits[j]);
  Update(symbol);
  return count;
}

}  // namespace zarnkit::lzhuf
