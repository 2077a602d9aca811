/*
 * Computes CRC-32 over the reflected polynomial with no inversion at either end, eight bytes a
 * step through eight derived tables and the last few bytes one at a time through the base table;
 * PageCrc and StandardCrc32 add the start value and inversions.
 */
#include "engine/api/crc32.h"

#include <array>

namespace zarnkit {
namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // Shifts bits out low end first, folding in the polynomial when the bit leaving is 1; entry n
    // is the CRC of byte n alone from a zero start.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

// Tables for eight bytes a step (the archive readers sum every byte they unpack).
constexpr std::array<std::array<uint32_t, 256>, 8> MakeSliceTables() {
  std::array<std::array<uint32_t, 256>, 8> t{};
  t[0] = MakeTable();
  for (size_t k = 1; k < 8; ++k) {
    // Entry t[k][n] is byte n followed by k zero bytes: each further zero byte shifts by 8 and
    // folds the low byte through t[0].
    for (size_t n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  }
  return t;
}

constexpr auto kSlices = MakeSliceTables();

uint32_t Le32At(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

}  // namespace

uint32_t UpdateCrc32(uint32_t crc, tuvora::ByteView bytes) {
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8) {
    // The running CRC is folded into the first four bytes read little-endian; the first byte still
    // has seven bytes to pass, so it uses kSlices[7].
    const uint32_t low = crc ^ Le32At(p), high = Le32At(p + 4);
    crc = kSlices[7][low & 0xFF] ^ kSlices[6][(low >> 8) & 0xFF] ^ kSlices[5][(low >> 16) & 0xFF] ^
          kSlices[4][low >> 24] ^ kSlices[3][high & 0xFF] ^ kSlices[2][(high >> 8) & 0xFF] ^
          kSlices[1][(high >> 16) & 0xFF] ^ kSlices[0][high >> 24];
  }
  // The 0 to 7 bytes left after the last group of eight take the single-byte step.
  for (; n > 0; --n, ++p) crc = kTable[(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;
}

}  // namespace zarnkit
