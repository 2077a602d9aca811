#include "plugins/reader_io/reader_io.h"

#include "engine/api/limits.h"

namespace zarnkit::reader {

bool ExpansionBound::Allows(std::uint64_t more) {
  produced += more;
  if (produced > limits::kMaxMemberBytes) return false;
  if (produced <= limits::kExpansionRatioFloor) return true;
  const std::uint64_t packed_at_least_one = packed ? packed : 1;
  return produced / packed_at_least_one <= limits::kMaxExpansionRatio;
}

}  // namespace zarnkit::reader
