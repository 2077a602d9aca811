// Our archive readers' addition to their published interfaces (unzip.api, unarj.api,
// unrar.api; a reader without it is called as before):
//   ZarnSharesDestinations() -> int32: non-zero when the reader opens every destination it
//   writes a member to (unzipfile, ARJProcessFile, RARProcessFile) with FILE_SHARE_READ |
//   FILE_SHARE_WRITE | FILE_SHARE_DELETE.
// The engine then holds each member's file open for reading and deleting while the reader
// writes it, and reads and deletes it through that handle. A reader without the export gets
// a file held for its attributes only, which it may open with any sharing, and the engine
// opens the file again once it is written.
#pragma once

#include <cstdint>

namespace zarnkit::reader_abi {

constexpr char kSharesDestinations[] = "ZarnSharesDestinations";
using SharesDestinationsFn = std::int32_t (*)();

}  // namespace zarnkit::reader_abi
