// One member in a level-0 LHA archive around an LZHUF stream (method "-lh1-"),
// so that an independent LHA reader can check our streams:
//
//   0  header size (from offset 2)   1  header checksum (sum of those bytes)
//   2  "-lh1-"  7 packed size  11 original size  15 DOS time  19 attributes  20 level 0
//   21 name length, name, CRC-16 of the original (reflected 0xA001, from 0)
//   then the stream, then a 0 byte ending the archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarnkit {

std::vector<uint8_t> LhaLh1Archive(const std::vector<uint8_t>& original, const std::vector<uint8_t>& stream,
                                   const std::string& name);

}  // namespace zarnkit
