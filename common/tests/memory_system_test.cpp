// The memory status and the committed blocks of the real machine.
#include "common/win32/memory/memory_system.h"

#include <gtest/gtest.h>

namespace tuvora::memory {
namespace {

// Only bounds that hold on any machine are checked: some physical memory exists, and no more is
// available than installed.
TEST(MemorySystem, ReadsTheMachinesMemory) {
  const MemoryStatus status = ReadMemoryStatus();
  EXPECT_GT(status.totalPhys, 0u);
  EXPECT_LE(status.availPhys, status.totalPhys);
}

TEST(MemorySystem, VirtualBlocksAreWritableAndReleased) {
  VirtualBlocks blocks;
  void* block = blocks.Commit(kFlushBlockBytes);
  ASSERT_NE(block, nullptr);
  // Writing the last byte shows that the whole requested size is committed and writable, not just
  // its first page.
  static_cast<unsigned char*>(block)[kFlushBlockBytes - 1] = 7;
  MEMORY_BASIC_INFORMATION info{};
  ASSERT_NE(VirtualQuery(block, &info, sizeof info), 0u);
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_COMMIT));
  blocks.Release(block);
  ASSERT_NE(VirtualQuery(block, &info, sizeof info), 0u);
  // MEM_FREE rather than MEM_RESERVE shows that Release gives the address range back entirely
  // instead of only decommitting it.
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE));
}

}  // namespace
}  // namespace tuvora::memory
