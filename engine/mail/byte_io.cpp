/*
 * In-memory source: each read copies from the current position and advances it, and each seek
 * moves that position.
 */
#include "engine/mail/byte_io.h"

#include <algorithm>
#include <cstring>

namespace tuvora::mail {

std::size_t MemorySource::Read(char* out, std::size_t count) {
  const std::size_t n = std::min(count, bytes_.size() - position_);
  if (n > 0) std::memcpy(out, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

void MemorySource::Seek(std::int64_t position) {
  if (position < 0) throw MailIoError("seek before the start");
  // A seek past the end lands at the end, so the next Read returns 0.
  position_ = std::min<std::size_t>(static_cast<std::size_t>(position), bytes_.size());
}

}  // namespace tuvora::mail
