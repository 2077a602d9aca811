// Small RAR 4 archives made by hand for the cases no fixture has: stored members (of any
// size, split across volumes) with names given byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_view.h"
#include "engine/api/crc32.h"

namespace zarnkit::rar::test {

struct StoredMember {
  std::string name;         // stored bytes
  std::string data;         // this volume's part
  std::uint32_t crc = 0;    // of the whole member (the last part's header carries it)
  std::uint16_t flags = 0;  // 0x01 continued from the previous volume, 0x02 continued in the next
  std::uint32_t whole_size = 0;  // of the whole member when it is split; else the part's size
  std::uint32_t dos_time = 0x5A2E6000;  // MS-DOS date and time
};

inline std::uint32_t Crc32Of(const std::string& text) {
  return StandardCrc32(tuvora::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// main_flags: 0x0001 volume, 0x0010 new numbering, 0x0100 first volume; next_volume: the
// end block says a volume follows.
inline std::vector<std::uint8_t> Rar4Archive(const std::vector<StoredMember>& members, std::uint16_t main_flags = 0,
                                             bool next_volume = false) {
  std::vector<std::uint8_t> a = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
  auto put16 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(std::uint8_t(x));
    v.push_back(std::uint8_t(x >> 8));
  };
  auto put32 = [&](std::vector<std::uint8_t>& v, std::uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
  };
  auto block = [&](std::vector<std::uint8_t> body) {  // body from the type byte on, without the size
    const std::uint16_t size = std::uint16_t(body.size() + 4);  // with the CRC and the size itself
    body.insert(body.begin() + 3, {std::uint8_t(size), std::uint8_t(size >> 8)});
    put16(a, StandardCrc32(tuvora::ByteView(body.data(), body.size())) & 0xFFFF);
    a.insert(a.end(), body.begin(), body.end());
  };
  block({0x73, std::uint8_t(main_flags), std::uint8_t(main_flags >> 8), 0, 0, 0, 0, 0, 0});
  for (const StoredMember& m : members) {
    const std::uint16_t flags = m.flags | 0x8000;
    std::vector<std::uint8_t> file = {0x74, std::uint8_t(flags), std::uint8_t(flags >> 8)};
    put32(file, static_cast<std::uint32_t>(m.data.size()));
    put32(file, m.whole_size ? m.whole_size : static_cast<std::uint32_t>(m.data.size()));
    file.push_back(2);  // Windows
    put32(file, m.crc);
    put32(file, m.dos_time);
    file.push_back(29);
    file.push_back(0x30);  // stored
    put16(file, static_cast<std::uint32_t>(m.name.size()));
    put32(file, 0x20);
    file.insert(file.end(), m.name.begin(), m.name.end());
    block(file);
    a.insert(a.end(), m.data.begin(), m.data.end());
  }
  const std::uint16_t end_flags = 0x4000 | (next_volume ? 0x0001 : 0);
  block({0x7B, std::uint8_t(end_flags), std::uint8_t(end_flags >> 8)});
  return a;
}

}  // namespace zarnkit::rar::test
