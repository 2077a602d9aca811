/*
 * Splits an FTP control stream into replies and reads the few reply forms the client needs. Feed
 * gathers bytes into lines, and TakeLine folds each line into the queue of finished replies,
 * holding a multi-line reply open until its closing line. Next pops the replies in arrival order.
 * Once any step fails, the reader stays failed.
 */
#include "common/ftp_reply.h"

#include "common/limits.h"

#include <limits>

namespace tuvora::ftp {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The code of a line that begins with three digits, or 0.
int LineCode(std::string_view line) {
  // A line shorter than three characters, or not starting with three digits, gives 0, which
  // TakeLine treats as no code.
  if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) return 0;
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

}  // namespace

bool ReplyReader::Feed(std::string_view bytes) {
  for (char c : bytes) {
    if (failed_) return false;
    if (c == '\n') {
      // A CR before the LF is dropped, so both CRLF and a bare LF end a line.
      if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
      std::string line;
      line.swap(partial_);
      if (!TakeLine(std::move(line))) failed_ = true;
    } else if (partial_.size() >= limits::kMaxReplyLine) {
      failed_ = true;
    } else {
      partial_ += c;
    }
  }
  return !failed_;
}

bool ReplyReader::TakeLine(std::string line) {
  const int code = LineCode(line);
  // A line that is only the code, such as "220", has no fourth character and counts as ending with
  // a blank.
  const char mark = line.size() > 3 ? line[3] : ' ';
  if (openCode_ != 0) {
    // Inside a multi-line reply: it ends at the line that begins with its code and a blank.
    if (code == openCode_ && mark == ' ') {
      openCode_ = 0;
      // The record is the code, a blank and the whole closing line, so Next's cut after four
      // characters leaves the line with its code: "226 226 Done" gives lastLine "226 Done".
      replies_ += std::to_string(code) + ' ' + line + '\n';
      return true;
    }
    // Middle lines are dropped and only counted, and the reply fails once there are more than
    // kMaxReplyLines of them.
    return ++openLines_ <= limits::kMaxReplyLines;
  }
  // Outside a multi-line reply, a line must start with a code of 100 or more followed by a blank
  // or '-'; anything else fails the reader.
  if (code < 100 || (mark != ' ' && mark != '-')) return false;
  if (mark == '-') {
    openCode_ = code;
    openLines_ = 1;
    return true;
  }
  replies_ += std::to_string(code) + ' ' + line + '\n';
  return true;
}

std::optional<Reply> ReplyReader::Next() {
  const size_t end = replies_.find('\n');
  if (end == std::string::npos) return std::nullopt;
  Reply reply;
  reply.code = LineCode(replies_);
  reply.lastLine = replies_.substr(4, end - 4);
  replies_.erase(0, end + 1);
  return reply;
}

int64_t SizeFromReply(const Reply& reply) {
  if (reply.code != 213) return -1;
  const size_t blank = reply.lastLine.find(' ');
  if (blank == std::string::npos || blank + 1 >= reply.lastLine.size()) return -1;
  int64_t size = 0;
  for (size_t i = blank + 1; i < reply.lastLine.size(); ++i) {
    const char c = reply.lastLine[i];
    if (!IsDigit(c)) return -1;
    // Checks before multiplying that size * 10 + digit still fits in int64_t, so an overlong
    // number answers -1 instead of wrapping.
    if (size > (std::numeric_limits<int64_t>::max() - (c - '0')) / 10) return -1;
    size = size * 10 + (c - '0');
  }
  return size;
}

std::string PortCommand(uint32_t address, uint16_t port) {
  return "PORT " + std::to_string(address >> 24) + ',' + std::to_string((address >> 16) & 0xFF) + ',' +
         std::to_string((address >> 8) & 0xFF) + ',' + std::to_string(address & 0xFF) + ',' +
         std::to_string(port >> 8) + ',' + std::to_string(port & 0xFF);
}

bool IsSafeArgument(std::string_view argument) {
  return argument.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

int PercentOf(int64_t done, int64_t total) {
  if (total <= 0 || done <= 0) return 0;
  if (done >= total) return 100;
  // done < total here; 128 bits keep done * 100 exact for any 64-bit size.
  return static_cast<int>(static_cast<__int128>(done) * 100 / total);
}

}  // namespace tuvora::ftp
