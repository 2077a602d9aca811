// For tests: linking this library replaces the program's global operator new and delete, so
// that a test can see the largest block that code under it asks for, or make large requests
// fail as when memory runs out. Outside a probe's life allocation is plain malloc and free.
// One probe at a time, on one thread.
#pragma once

#include <cstddef>

namespace zarnkit::testing {

class AllocationProbe {
 public:
  AllocationProbe();
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  // The largest single request made since the probe began.
  std::size_t largest() const;
  // From now on, a request of at least `bytes` throws std::bad_alloc.
  void FailFrom(std::size_t bytes);
};

}  // namespace zarnkit::testing
