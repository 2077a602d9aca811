/*
 * Tests FlushMemory with a fake block source and a recording observer. The expected order is:
 * commit the requested blocks one by one, hold all of them at once, then release them zero-filled
 * in commit order. The observer hears of each block in each phase. A refused commit ends the
 * commit phase, and only the blocks already held are released. An exception from the observer
 * still releases every held block, and a count of zero or below touches nothing.
 */
#include "common/memory_flush.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>
#include <vector>

namespace tuvora::memory {
namespace {

// Heap blocks that stand for committed memory; refuses after failAfter commits.
class FakeSource final : public BlockSource {
 public:
  explicit FakeSource(std::int64_t failAfter = -1) : failAfter_(failAfter) {}
  ~FakeSource() override {
    for (void* block : live_) std::free(block);
  }
  // commits also counts the refused call, so a source built with failAfter 3 reports 4 commits
  // after refusing the fourth.
  void* Commit(std::size_t bytes) override {
    ++commits;
    if (failAfter_ >= 0 && commits > failAfter_) return nullptr;
    void* block = std::malloc(bytes);
    std::memset(block, 0xAB, bytes);  // what the zero fill must overwrite
    live_.insert(block);
    order_.push_back(block);
    // peak keeps the most blocks ever alive at once, which shows whether every block was held
    // before any was released.
    peak = std::max(peak, static_cast<std::int64_t>(live_.size()));
    return block;
  }
  void Release(void* block) override {
    // Fails on a block never handed out or released twice.
    ASSERT_EQ(live_.count(block), 1u) << "released a block it never handed out, or twice";
    const auto* bytes = static_cast<const unsigned char*>(block);
    // Each released block's first kFlushBlockBytes are checked, so every Commit must ask for at
    // least that many bytes. One non-zero byte sets zeroed to false for the rest of the test.
    zeroed = zeroed && std::all_of(bytes, bytes + kFlushBlockBytes, [](unsigned char b) { return b == 0; });
    live_.erase(block);
    released.push_back(block);
    std::free(block);
  }
  std::size_t live() const { return live_.size(); }
  const std::vector<void*>& order() const { return order_; }

  std::int64_t commits = 0;
  std::int64_t peak = 0;
  bool zeroed = true;
  std::vector<void*> released;

 private:
  std::int64_t failAfter_;
  std::set<void*> live_;
  std::vector<void*> order_;
};

class Recorder final : public FlushObserver {
 public:
  explicit Recorder(std::int64_t throwAt = -1) : throwAt_(throwAt) {}
  void BlockDone(FlushPhase phase, std::int64_t index, std::int64_t count) override {
    calls.push_back({phase, index, count});
    // The call is recorded first; the throwAt-th call, counting from 1, then throws, ending the
    // flush early from inside the observer.
    if (static_cast<std::int64_t>(calls.size()) == throwAt_) throw std::runtime_error("window closed");
  }
  struct Call {
    FlushPhase phase;
    std::int64_t index, count;
  };
  std::vector<Call> calls;

 private:
  std::int64_t throwAt_;
};

TEST(MemoryFlush, HoldsEveryBlockZeroFilledThenReleasesThemInOrder) {
  FakeSource source;
  Recorder recorder;
  // Six blocks give six Commit reports with indices 0 to 5, then six Release reports whose indices
  // start again at 0.
  const FlushResult result = FlushMemory(source, 6, recorder);
  EXPECT_EQ(result.requested, 6);
  EXPECT_EQ(result.committed, 6);
  EXPECT_FALSE(result.refused);
  EXPECT_EQ(source.peak, 6) << "all blocks are held at once";
  EXPECT_EQ(source.live(), 0u);
  EXPECT_TRUE(source.zeroed);
  EXPECT_EQ(source.released, source.order());
  ASSERT_EQ(recorder.calls.size(), 12u);
  EXPECT_EQ(recorder.calls[0].phase, FlushPhase::Commit);
  EXPECT_EQ(recorder.calls[5].index, 5);
  EXPECT_EQ(recorder.calls[6].phase, FlushPhase::Release);
  EXPECT_EQ(recorder.calls[6].index, 0);
}

TEST(MemoryFlush, ACommitRefusedPartWayStopsCommittingAndReleasesOnlyWhatItGot) {
  FakeSource source(/*failAfter=*/3);
  Recorder recorder;
  const FlushResult result = FlushMemory(source, 10, recorder);
  EXPECT_TRUE(result.refused);
  EXPECT_EQ(result.committed, 3);
  EXPECT_EQ(source.commits, 4) << "no further commit after the refused one";
  EXPECT_EQ(source.released.size(), 3u);
  EXPECT_EQ(source.live(), 0u);
  EXPECT_TRUE(source.zeroed);
  ASSERT_EQ(recorder.calls.size(), 6u);
  EXPECT_EQ(recorder.calls[3].phase, FlushPhase::Release);
  // The release phase's count is the 3 blocks actually held, not the 10 asked for.
  EXPECT_EQ(recorder.calls[3].count, 3);
}

TEST(MemoryFlush, AFlushThatEndsEarlyStillReleasesEveryBlock) {
  // For 5 blocks, calls 1 to 5 are commits and 6 to 10 are releases. Throws at 1 and 4 end the
  // commit phase early, and throws at 6 and 8 end the release phase early.
  for (std::int64_t throwAt : {1, 4, 6, 8}) {
    FakeSource source;
    Recorder recorder(throwAt);
    EXPECT_THROW(FlushMemory(source, 5, recorder), std::runtime_error);
    EXPECT_EQ(source.live(), 0u) << throwAt;
    EXPECT_EQ(source.released.size(), source.order().size()) << throwAt;
  }
}

TEST(MemoryFlush, NothingRequestedTouchesNothing) {
  // Zero and a negative count both mean no commits and no reports.
  for (std::int64_t blocks : {0, -3}) {
    FakeSource source;
    Recorder recorder;
    const FlushResult result = FlushMemory(source, blocks, recorder);
    EXPECT_EQ(result.committed, 0);
    EXPECT_EQ(source.commits, 0);
    EXPECT_TRUE(recorder.calls.empty());
  }
}

}  // namespace
}  // namespace tuvora::memory
