// Small generated samples of the formats the kernel's detector knows, shared by the
// detector's table test and the fuzz target's seed corpus writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zarnkit::kernel::samples {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline void Put(Bytes& b, std::size_t offset, std::uint64_t value, int size) {
  if (b.size() < offset + static_cast<std::size_t>(size)) b.resize(offset + static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) b[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void PutText(Bytes& b, std::size_t offset, std::string_view text) {
  if (b.size() < offset + text.size()) b.resize(offset + text.size());
  std::memcpy(b.data() + offset, text.data(), text.size());
}

// The standard anti-virus test file, kept in two halves so that this source is not it.
inline std::string AntivirusTestFile() {
  return std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
}

// A PE32+ image: headers at 0x80, one ".text" section (raw data at 0x400, 0x200 bytes,
// virtual address 0x1000), entry point at rva, optional bytes appended after the section.
inline Bytes Pe(std::uint32_t entry_rva, std::size_t overlay = 0) {
  Bytes b(0x600 + overlay, 0);
  PutText(b, 0, "MZ");
  Put(b, 0x3C, 0x80, 4);
  PutText(b, 0x80, std::string_view("PE\0\0", 4));
  Put(b, 0x84, 0x8664, 2);     // machine
  Put(b, 0x86, 1, 2);          // sections
  Put(b, 0x94, 0xF0, 2);       // optional header size
  Put(b, 0x98, 0x20B, 2);      // PE32+
  Put(b, 0x98 + 16, entry_rva, 4);
  Put(b, 0x98 + 60, 0x400, 4); // size of headers
  const std::size_t section = 0x98 + 0xF0;
  PutText(b, section, ".text");
  Put(b, section + 8, 0x200, 4);    // virtual size
  Put(b, section + 12, 0x1000, 4);  // virtual address
  Put(b, section + 16, 0x200, 4);   // raw size
  Put(b, section + 20, 0x400, 4);   // raw offset
  PutText(b, 0x400 + (entry_rva >= 0x1000 ? entry_rva - 0x1000 : 0) % 0x200, "ENTRY");
  for (std::size_t i = 0; i < overlay; ++i) b[0x600 + i] = 'O';
  return b;
}

// A DOS program: header of 2 paragraphs, CS:IP = 0:0x10, image of 1 page of 100 bytes.
inline Bytes DosExe(std::size_t appended = 0) {
  Bytes b(100 + appended, 0x90);
  PutText(b, 0, "MZ");
  Put(b, 2, 100, 2);   // bytes in last page
  Put(b, 4, 1, 2);     // pages
  Put(b, 8, 2, 2);     // header paragraphs
  Put(b, 0x14, 0x10, 2);
  Put(b, 0x16, 0, 2);
  Put(b, 0x3C, 0, 4);
  return b;
}

inline Bytes NewHeader(std::string_view magic) {
  Bytes b = DosExe(0x200);
  Put(b, 0x3C, 0x80, 4);
  PutText(b, 0x80, magic);
  return b;
}

// ELF64 little-endian with one PT_LOAD at file offset 0, vaddr 0x400000, entry at +0x78.
inline Bytes Elf() {
  Bytes b(0x200, 0);
  PutText(b, 0, "\x7F" "ELF");
  b[4] = 2;
  b[5] = 1;
  Put(b, 24, 0x400078, 8);
  Put(b, 32, 64, 8);   // phoff
  Put(b, 54, 56, 2);   // phentsize
  Put(b, 56, 1, 2);    // phnum
  Put(b, 64, 1, 4);    // PT_LOAD
  Put(b, 64 + 8, 0, 8);
  Put(b, 64 + 16, 0x400000, 8);
  Put(b, 64 + 32, 0x200, 8);
  return b;
}

inline Bytes Magic(std::string_view magic, std::size_t offset = 0, std::size_t size = 600) {
  Bytes b(size, 0x01);
  PutText(b, offset, magic);
  return b;
}

}  // namespace zarnkit::kernel::samples
