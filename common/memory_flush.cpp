/*
 * Runs the memory flush. It commits and zeroes blocks one at a time until the request is met or
 * the source refuses one, then releases them in commit order, telling the observer after each
 * block. HeldBlocks owns every committed block, so if the observer throws, its destructor still
 * releases whatever is held.
 */
#include "common/memory_flush.h"

#include <cstring>
#include <vector>

namespace tuvora::memory {

namespace {

// The blocks held; the destructor releases what is still held, so a flush
// that ends early gives everything back.
class HeldBlocks {
 public:
  explicit HeldBlocks(BlockSource& source) : source_(source) {}
  HeldBlocks(const HeldBlocks&) = delete;
  HeldBlocks& operator=(const HeldBlocks&) = delete;
  ~HeldBlocks() {
    // Starts at released_, so blocks the second loop already gave back are not released twice.
    for (std::size_t i = released_; i < blocks_.size(); ++i) source_.Release(blocks_[i]);
  }
  void Reserve(std::int64_t count) { blocks_.reserve(static_cast<std::size_t>(count)); }
  void Hold(void* block) { blocks_.push_back(block); }
  std::int64_t size() const { return static_cast<std::int64_t>(blocks_.size()); }
  void ReleaseNext() { source_.Release(blocks_[released_++]); }

 private:
  BlockSource& source_;
  std::vector<void*> blocks_;
  std::size_t released_ = 0;
};

}  // namespace

FlushResult FlushMemory(BlockSource& source, std::int64_t blocks, FlushObserver& observer) {
  FlushResult result;
  // A zero or negative request commits nothing and returns all zeros.
  result.requested = blocks > 0 ? blocks : 0;
  HeldBlocks held(source);
  held.Reserve(result.requested);
  for (std::int64_t i = 0; i < result.requested; ++i) {
    void* block = source.Commit(kFlushBlockBytes);
    if (block == nullptr) {
      result.refused = true;
      break;
    }
    held.Hold(block);
    // Writing every byte makes the system back each page with physical memory; committing alone
    // does not.
    std::memset(block, 0, kFlushBlockBytes);
    observer.BlockDone(FlushPhase::Commit, i, result.requested);
  }
  result.committed = held.size();
  for (std::int64_t i = 0; i < result.committed; ++i) {
    held.ReleaseNext();
    observer.BlockDone(FlushPhase::Release, i, result.committed);
  }
  return result;
}

}  // namespace tuvora::memory
