// A small ARJ writer for tests: stored members (method 0, or another method number over the
// same bytes), with chosen flags, file type and host. Test code only.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

namespace zarnkit::test {

struct ArjMember {
  std::string name;
  std::string data;
  std::uint8_t flags = 0;
  std::uint8_t type = 0;  // 0 binary, 3 folder
  std::uint8_t host = 0;  // 0 MS-DOS
  std::uint16_t access_mode = 0x20;
  std::uint8_t method = 0;
};

class ArjWriter {
 public:
  ArjWriter() { Header(2, 0, 0, "archive.arj", "", 0, 0, 0); }
  void Add(const ArjMember& m) {
    const std::uint32_t crc = Crc(m.data);
    Header(m.type, m.flags, m.method, m.name, m.data, crc, m.host, m.access_mode);
    out_ += m.data;
  }
  std::string Finish() {
    out_ += std::string("\x60\xEA\0\0", 4);
    return out_;
  }
  static std::uint32_t Crc(const std::string& s) {
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
  }

 private:
  void Header(std::uint8_t type, std::uint8_t flags, std::uint8_t method, const std::string& name,
              const std::string& data, std::uint32_t crc, std::uint8_t host, std::uint16_t mode) {
    std::string b;
    auto le = [&b](std::uint64_t v, int n) {
      for (int i = 0; i < n; ++i) b += static_cast<char>(v >> (8 * i));
    };
    le(30, 1); le(11, 1); le(1, 1); le(host, 1); le(flags, 1); le(method, 1); le(type, 1); le(0, 1);
    le(0x5A2F6000, 4); le(data.size(), 4); le(data.size(), 4); le(crc, 4); le(0, 2); le(mode, 2); le(0, 2);
    b += name;
    b += '\0';
    b += '\0';  // no comment
    out_ += "\x60\xEA";
    out_ += static_cast<char>(b.size() & 0xFF);
    out_ += static_cast<char>(b.size() >> 8);
    out_ += b;
    const std::uint32_t header_crc = Crc(b);
    for (int i = 0; i < 4; ++i) out_ += static_cast<char>(header_crc >> (8 * i));
    out_ += std::string(2, '\0');  // no extended header
  }
  std::string out_;
};

}  // namespace zarnkit::test
