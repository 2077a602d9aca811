// Hash-chain match finder shared by the base builder's encoders: finds the
// longest earlier run equal to the bytes at a position, within a distance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarnkit {

class MatchFinder {
 public:
  struct Match {
    size_t length = 0;
    size_t distance = 0;
  };

  // `data` must outlive the finder; positions are indices into it.
  MatchFinder(const std::vector<uint8_t>& data, size_t maxDistance, int maxChain);

  // Adds position `at` to the chains; positions must be inserted in order.
  void Insert(size_t at);
  // The longest match for position `at`, at most `maxLength` bytes; ties keep the nearest.
  Match Longest(size_t at, size_t maxLength) const;

 private:
  static constexpr int kHashBits = 15;
  uint32_t Hash(size_t at) const;

  const std::vector<uint8_t>& data_;
  size_t maxDistance_;
  int maxChain_;
  std::vector<int64_t> head_;
  std::vector<int64_t> previous_;
};

}  // namespace zarnkit
