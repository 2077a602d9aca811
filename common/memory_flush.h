// The memory flush the booster and the memory boost page share: commit blocks
// of 1 MiB, write every byte of each, hold them all, then release them in the
// same order, so the system pushes other programs' pages out. The caller sizes
// it (BoundedFlushBlocks); the flush stops committing at the first block the
// system refuses, and whatever ends it (the last block, a refused commit, an
// exception from the observer) every block it holds is released.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tuvora::memory {

inline constexpr std::size_t kFlushBlockBytes = 1 << 20;

// Where the blocks come from: committed read-write memory, or nullptr when the
// system refuses.
class BlockSource {
 public:
  virtual ~BlockSource() = default;
  virtual void* Commit(std::size_t bytes) = 0;
  virtual void Release(void* block) = 0;
};

enum class FlushPhase { Commit, Release };

// Told after every block (the callers pump their messages there).
class FlushObserver {
 public:
  virtual ~FlushObserver() = default;
  virtual void BlockDone(FlushPhase phase, std::int64_t index, std::int64_t count) = 0;
};

struct FlushResult {
  std::int64_t requested = 0;
  std::int64_t committed = 0;  // blocks held at once, and released
  bool refused = false;        // a commit failed: the flush went on with fewer blocks
};

FlushResult FlushMemory(BlockSource& source, std::int64_t blocks, FlushObserver& observer);

}  // namespace tuvora::memory
