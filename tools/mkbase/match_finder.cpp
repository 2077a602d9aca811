/*
 * Finds earlier equal runs through hash chains. head_ holds the latest position inserted for each
 * hash of three bytes. previous_ links each position to the one before it with the same hash, and
 * -1 ends a chain. Longest walks a chain newest first.
 */
#include "tools/mkbase/match_finder.h"

namespace zarnkit {

MatchFinder::MatchFinder(const std::vector<uint8_t>& data, size_t maxDistance, int maxChain)
    : data_(data), maxDistance_(maxDistance), maxChain_(maxChain), head_(size_t{1} << kHashBits, -1),
      previous_(data.size(), -1) {}

uint32_t MatchFinder::Hash(size_t at) const {
  const uint32_t v = data_[at] | data_[at + 1] << 8 | data_[at + 2] << 16;
  return (v * 2654435761u) >> (32 - kHashBits);
}

void MatchFinder::Insert(size_t at) {
  if (at + 3 > data_.size()) return;
  const uint32_t h = Hash(at);
  previous_[at] = head_[h];
  head_[h] = static_cast<int64_t>(at);
}

MatchFinder::Match MatchFinder::Longest(size_t at, size_t maxLength) const {
  Match best;
  // A position with fewer than three bytes left cannot be hashed, so it gets no match.
  if (maxLength < 2 || at + 3 > data_.size()) return best;
  int64_t candidate = head_[Hash(at)];
  for (int chain = 0; candidate >= 0 && chain < maxChain_; ++chain, candidate = previous_[candidate]) {
    const size_t from = static_cast<size_t>(candidate);
    if (from >= at) continue;
    // Candidates further down the chain are older and only farther away, so the walk stops.
    if (at - from > maxDistance_) break;
    size_t length = 0;
    while (length < maxLength && data_[from + length] == data_[at + length]) ++length;
    if (length > best.length) {
      best = {length, at - from};
      if (length == maxLength) break;
    }
  }
  return best;
}

}  // namespace zarnkit
