// The memory arithmetic of the booster and the memory boost page over any
// memory status, percentages, load samples and a flush whose commits are
// refused anywhere: figures stay consistent, flushes stay within what the
// machine can spare, bars within their width, loads within 0..100, and every
// committed block is released.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "booster/core/booster_logic.h"
#include "booster/core/load_meter.h"
#include "common/memory_flush.h"
#include "common/memory_math.h"
#include "pages/memory/logic/memory_page_rules.h"

namespace {

using namespace tuvora::memory;
using tuvora::booster::LoadMeter;
using tuvora::booster::NextThreshold;
using tuvora::pages::kUsedBarFullWidth;
using tuvora::pages::ProgressStep;
using tuvora::pages::UsedBarWidth;
using tuvora::pages::UsedSharePercent;

// Reads the input eight bytes at a time: a short tail fills only the first n bytes of the value
// and leaves the rest zero, and an exhausted input gives 0, so any input length yields a full run.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::uint64_t U64() {
    std::uint64_t value = 0;
    const std::size_t n = size < 8 ? size : 8;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
  }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

// Refuses exactly one commit, the one whose zero-based index equals refuseAt_, so a flush can be
// made to fail at a chosen point. live counts blocks committed minus released.
class Blocks final : public BlockSource {
 public:
  explicit Blocks(std::uint64_t refuseAt) : refuseAt_(refuseAt) {}
  void* Commit(std::size_t bytes) override {
    // The post-increment compares the index before counting it. A refused commit returns nullptr
    // without touching live.
    if (commits_++ == refuseAt_) return nullptr;
    ++live;
    return std::malloc(bytes);
  }
  void Release(void* block) override {
    Check(block != nullptr);
    --live;
    std::free(block);
  }
  int live = 0;

 private:
  std::uint64_t refuseAt_;
  std::uint64_t commits_ = 0;
};

// Checks each progress report's index lies in 0..count-1.
class Quiet final : public FlushObserver {
 public:
  void BlockDone(FlushPhase, std::int64_t index, std::int64_t count) override { Check(index >= 0 && index < count); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  MemoryStatus status{in.U64(), in.U64(), in.U64(), in.U64()};
  const std::int32_t percent = static_cast<std::int32_t>(in.U64() % 101);
  const MemInfo info = ComputeMemInfo(status);
  Check(info.freeMB <= info.totalMB && info.usedMB >= 0);
  Check(info.freePercent >= 0 && info.freePercent <= 100);
  // The two shares sum to 100, or to 0 when total is zero.
  Check(info.usedPercent + info.freePercent == (info.totalMB ? 100 : 0));
  const std::int64_t bounded = BoundedFlushBlocks(status, percent);
  Check(bounded >= 0 && bounded <= SpareBlockCount(status));
  // The flush may never ask for more MiB than physical memory is available.
  Check(static_cast<std::uint64_t>(bounded) * kMiB <= status.availPhys);
  const std::int32_t bar = UsedBarWidth(UsedSharePercent(info.usedMB, info.totalMB));
  Check(bar >= 0 && bar <= kUsedBarFullWidth);
  // n is 1..1000, so the modulo on the next line never divides by zero and the index is 0..n-1.
  const std::int64_t n = static_cast<std::int64_t>(in.U64() % 1000) + 1;
  const std::int32_t step = ProgressStep(static_cast<std::int64_t>(in.U64() % static_cast<std::uint64_t>(n)), n);
  Check(step >= 0 && step <= 100);
  const std::int32_t threshold = NextThreshold(static_cast<std::int32_t>(in.U64() % 101), info.freePercent);
  Check(threshold >= 0 && threshold <= 100);

  LoadMeter meter(static_cast<std::uint32_t>(in.U64() % 65));
  for (int i = 0; i < 3; ++i) {
    const std::int32_t load = meter.Sample(in.U64(), in.U64());
    Check(load >= 0 && load <= 100);
  }

  // Refusal index 0..5 against a requested count of 0..4.
  Blocks blocks(in.U64() % 6);
  Quiet quiet;
  const FlushResult result = FlushMemory(blocks, static_cast<std::int64_t>(in.U64() % 5), quiet);
  // live back at 0 shows every committed block was released, including when a commit was refused
  // partway.
  Check(blocks.live == 0 && result.committed <= result.requested);
  return 0;
}
