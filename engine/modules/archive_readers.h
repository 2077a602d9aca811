// The seven container readers, in the order their modules are made: the one name a reader
// goes by, under which its module publishes its state and entry points (entry_points.h), its
// unpacker reaches them, and the maps of its codes and flags are chosen
// (engine/archives/unpacker_maps.h). Platform-free.
#pragma once

#include <cstddef>

namespace zarnkit {

enum class ArchiveReader { kZip, kRar, kArj, kCab, kTheBat, kOe, kOe4 };
constexpr std::size_t kArchiveReaderCount = 7;
static_assert(static_cast<std::size_t>(ArchiveReader::kOe4) + 1 == kArchiveReaderCount);

}  // namespace zarnkit
