// CRC-32 over the reflected polynomial 0xEDB88320, in the two forms the engine
// and its plug-ins meet: the page CRC of signature records (starts at 0, no
// final inversion) and the standard CRC-32 of packed bases and of RAR headers
// and members (starts and ends inverted).
#pragma once

#include <cstdint>

#include "common/byte_view.h"

namespace zarnkit {

// Continues a CRC over bytes with no inversion at either end.
uint32_t UpdateCrc32(uint32_t crc, tuvora::ByteView bytes);

// The page CRC of signature records: UpdateCrc32 from 0. "123456789" -> 0x2DFD2D88.
inline uint32_t PageCrc(tuvora::ByteView bytes) { return UpdateCrc32(0, bytes); }

// The standard CRC-32 (as zlib's crc32). "123456789" -> 0xCBF43926.
inline uint32_t StandardCrc32(tuvora::ByteView bytes) { return ~UpdateCrc32(~0u, bytes); }

}  // namespace zarnkit
