// The FTP client's reply reader over any server bytes: it never hands out a
// reply without a three-digit code, and a size is -1 or a non-negative number.
#include "common/ftp_reply.h"
#include "common/limits.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tuvora::ftp::ReplyReader reader;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Fed in two pieces so that replies cut across reads are covered.
  reader.Feed(bytes.substr(0, size / 2));
  reader.Feed(bytes.substr(size / 2));
  while (auto reply = reader.Next()) {
    if (reply->code < 100 || reply->code > 999) abort();
    if (reply->lastLine.size() > tuvora::limits::kMaxReplyLine) abort();
    if (tuvora::ftp::SizeFromReply(*reply) < -1) abort();
  }
  return 0;
}
