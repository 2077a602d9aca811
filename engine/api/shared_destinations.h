// Our archive readers' additions to their published interfaces (unzip.api, unarj.api,
// unrar.api; a reader without them is called as before):
//   ZarnSharesDestinations() -> int32: non-zero when the reader opens every destination it
//   writes a member to (unzipfile, ARJProcessFile, RARProcessFile) with FILE_SHARE_READ |
//   FILE_SHARE_WRITE | FILE_SHARE_DELETE.
//   ZarnHeldDestinations(HeldDestinationFn held) -> int32: the engine hands the reader, before
//   its first walk, a function that answers for a destination, named exactly as the engine
//   passes it to the extraction call under way, the handle the engine holds on that very file
//   (made empty with CREATE_NEW, open for writing at its start), or nullptr (the reader then
//   opens the destination by its name). The handle stays the engine's: the reader writes the
//   member through it, moves its position and never closes it. Non-zero: the reader asks so.
// A reader that shares its destinations has each member's file held open for reading and
// deleting while it writes it; one that asks for held destinations has it held for writing
// too, and is handed that handle. The engine reads and deletes the file through that handle.
// A reader with neither gets a file held for its attributes only, which it may open with any
// sharing, and the engine opens the file again once it is written.
#pragma once

#include <cstdint>

namespace zarnkit::reader_abi {

constexpr char kSharesDestinations[] = "ZarnSharesDestinations";
using SharesDestinationsFn = std::int32_t (*)();

constexpr char kHeldDestinations[] = "ZarnHeldDestinations";
using HeldDestinationFn = void* (*)(const char* destination);
using HeldDestinationsFn = std::int32_t (*)(HeldDestinationFn held);

}  // namespace zarnkit::reader_abi
