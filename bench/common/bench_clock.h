// Wall-clock timing for the benchmarks: seconds of one run of a callable.
#pragma once

#include <chrono>

namespace tuvora::bench {

template <typename Work>
double Seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace tuvora::bench
