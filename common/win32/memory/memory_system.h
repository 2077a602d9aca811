// The memory flush's Win32 edges that the booster and the memory boost page
// share: the 64-bit memory status and the committed blocks a flush holds.
#pragma once

#include <windows.h>

#include <cstddef>

#include "common/memory_flush.h"
#include "common/memory_math.h"

namespace tuvora::memory {

// GlobalMemoryStatusEx (the 32-bit status wraps above 4 GiB).
MemoryStatus ReadMemoryStatus();

// Read-write, uncached blocks committed fresh and released in full.
class VirtualBlocks final : public BlockSource {
 public:
  void* Commit(std::size_t bytes) override;
  void Release(void* block) override;
};

}  // namespace tuvora::memory
