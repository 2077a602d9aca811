/*
 * Wraps an already encoded lh1 stream in a one-member LHA archive with a level-0 header. The
 * header holds the method id, the packed and original sizes, a fixed DOS time stamp, the
 * attribute, the name and a CRC-16 of the original bytes.
 */
#include "tools/mkbase/lha_member.h"

#include <algorithm>
#include <cstddef>

namespace zarnkit {
namespace {

constexpr uint32_t kDosTime = 0x5A210000;  // 2025-01-01 00:00
constexpr uint8_t kArchiveAttribute = 0x20;

// This is a reflected CRC-16 with polynomial 0xA001, starting from zero; LHA uses it to check
// unpacked data.
uint16_t Crc16(const std::vector<uint8_t>& data) {
  uint16_t crc = 0;
  for (uint8_t b : data) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

}  // namespace

std::vector<uint8_t> LhaLh1Archive(const std::vector<uint8_t>& original, const std::vector<uint8_t>& stream,
                                   const std::string& name) {
  std::vector<uint8_t> h;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  for (char c : std::string("-lh1-")) h.push_back(static_cast<uint8_t>(c));
  put32(static_cast<uint32_t>(stream.size()));
  put32(static_cast<uint32_t>(original.size()));
  put32(kDosTime);
  h.push_back(kArchiveAttribute);
  // This zero byte is the header level.
  h.push_back(0);
  // The name length is stored in one byte.
  h.push_back(static_cast<uint8_t>(name.size()));
  h.insert(h.end(), name.begin(), name.end());
  const uint16_t crc = Crc16(original);
  h.push_back(static_cast<uint8_t>(crc));
  h.push_back(static_cast<uint8_t>(crc >> 8));
  uint8_t sum = 0;
  // The header checksum is the byte sum of everything after the two leading bytes, modulo 256.
  for (uint8_t b : h) sum = static_cast<uint8_t>(sum + b);
  // One extra zero byte follows the stream and acts as a header size of zero, which ends the
  // archive.
  std::vector<uint8_t> archive(2 + h.size() + stream.size() + 1, 0);
  archive[0] = static_cast<uint8_t>(h.size());
  archive[1] = sum;
  std::copy(h.begin(), h.end(), archive.begin() + 2);
  std::copy(stream.begin(), stream.end(), archive.begin() + 2 + static_cast<std::ptrdiff_t>(h.size()));
  return archive;
}

}  // namespace zarnkit
