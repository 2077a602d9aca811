/*
 * The Win32 side of the memory flush: the 64-bit memory status, and blocks committed and released
 * with VirtualAlloc.
 */
#include "common/win32/memory/memory_system.h"

namespace tuvora::memory {

MemoryStatus ReadMemoryStatus() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  // A failed call gives a default-constructed MemoryStatus.
  if (!GlobalMemoryStatusEx(&status)) return {};
  return {status.ullTotalPhys, status.ullAvailPhys, status.ullTotalPageFile, status.ullAvailPageFile};
}

void* VirtualBlocks::Commit(std::size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE | PAGE_NOCACHE);
}

// MEM_RELEASE requires size zero and frees the whole region.
void VirtualBlocks::Release(void* block) { VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace tuvora::memory
