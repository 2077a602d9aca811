/*
 * Replaces global new and delete with malloc and free; while a probe is alive each request updates
 * the largest size seen and throws std::bad_alloc once it reaches the FailFrom threshold.
 */
#include "engine/testing/allocation_probe.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace zarnkit::testing {
namespace {

std::atomic<bool> g_active{false};
std::atomic<std::size_t> g_largest{0};
// The maximum size_t means no request fails.
std::atomic<std::size_t> g_fail_from{std::numeric_limits<std::size_t>::max()};

void* Allocate(std::size_t size) {
  if (g_active.load(std::memory_order_relaxed)) {
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    // compare_exchange_weak reloads seen on failure, so the loop stops once the stored value is at
    // least size.
    while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    // The size is recorded first, so a refused request still counts toward largest().
    if (size >= g_fail_from.load(std::memory_order_relaxed)) throw std::bad_alloc();
  }
  // malloc(0) may return null, hence at least one byte.
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

}  // namespace

// Counters are reset before activation so no earlier request counts.
AllocationProbe::AllocationProbe() {
  g_largest = 0;
  g_fail_from = std::numeric_limits<std::size_t>::max();
  g_active = true;
}

AllocationProbe::~AllocationProbe() {
  g_active = false;
  g_fail_from = std::numeric_limits<std::size_t>::max();
}

std::size_t AllocationProbe::largest() const { return g_largest; }

void AllocationProbe::FailFrom(std::size_t bytes) { g_fail_from = bytes; }

}  // namespace zarnkit::testing

void* operator new(std::size_t size) { return zarnkit::testing::Allocate(size); }
void* operator new[](std::size_t size) { return zarnkit::testing::Allocate(size); }
// Every block came from malloc, so free releases it.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
