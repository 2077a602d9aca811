// Every size, count and depth limit of the signature engine (records, pages,
// signature bases, base lists, the scan pipeline), one comment each. The page
// area's own sizes are part of the binary interface (zarnkit_records.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/api/zarnkit_records.h"

namespace zarnkit {

// A signature record is a fixed 103-byte structure.
inline constexpr size_t kSignatureRecordSize = sizeof(SignatureRecord);

// A signature base file is read whole into memory; a larger file is refused as invalid.
inline constexpr size_t kMaxBaseFileSize = 64u << 20;

// The unpacked body a base may declare (LZHUF size word, aPLib header). 64 MiB holds
// more than 650,000 records; a larger declaration is refused before any memory is taken.
inline constexpr uint32_t kMaxUnpackedBaseSize = 64u << 20;

// The banner at the start of every base file.
inline constexpr size_t kBaseBannerSize = 250;

// A base list names at most this many bases; the lines after it are ignored.
inline constexpr size_t kMaxBaseListLines = 4096;

// A base list file larger than this is refused (it is a short text file).
inline constexpr size_t kMaxBaseListFileSize = 1u << 20;

// How deep Disinfect -> rescan -> Disinfect (from the notifier's AfterScan) may nest;
// a disinfection asked for deeper than this answers "cannot disinfect".
inline constexpr int kMaxDisinfectDepth = 2;

}  // namespace zarnkit
