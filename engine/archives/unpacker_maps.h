// What each archive reader's answers mean to the engine: its result codes as scan statuses
// (TranslateError of the unpackers) and its entry flags as item flags. Platform-free.
#pragma once

#include <cstdint>

namespace zarnkit {

enum class ArchiveReader { kZip, kRar, kArj, kCab, kTheBat, kOe, kOe4 };

// A reader's result code as a ScanStatus; codes a map does not list give its last entry
// (-120), except each reader's bound code, which gives status::kContainerLimit.
std::int32_t TranslateReaderError(ArchiveReader reader, std::int32_t code);

// A reader's entry flags as item flags (item_flag::*); the cabinet and mail-base readers have none.
std::uint32_t ItemFlagsFromEntry(ArchiveReader reader, std::uint32_t entry_flags);

}  // namespace zarnkit
