// What each archive reader's answers mean to the engine: its result codes as scan statuses
// (TranslateError of the unpackers), its entry flags as item flags, and the buffer a
// mail-base message is read into. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/modules/archive_readers.h"

namespace zarnkit {

// A reader's result code as a ScanStatus; codes a map does not list give its last entry
// (-120), except each reader's bound code, which gives status::kContainerLimit.
std::int32_t TranslateReaderError(ArchiveReader reader, std::int32_t code);

// A reader's entry flags as item flags (item_flag::*); the cabinet and mail-base readers have none.
std::uint32_t ItemFlagsFromEntry(ArchiveReader reader, std::uint32_t entry_flags);

// The bytes a mail-base message is read into: its declared size, and one more for the readers
// whose message files hold a byte past the text; nothing for a size past the engine's cap on
// a message (limits::kMaxMessageBytes), which is never allocated nor read.
std::optional<std::size_t> MessageBufferBytes(std::uint32_t declared_size, bool extra_byte);

}  // namespace zarnkit
