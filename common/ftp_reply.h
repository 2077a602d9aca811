// The text side of our small FTP client, free of Winsock so it is tested
// natively and fuzzed: cutting the control connection's bytes into replies
// (single and multi-line), reading a SIZE answer, spelling a PORT command
// and the transfer percentage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tuvora::ftp {

// A server's reply: its three-digit code and the text of its last line
// (the whole line, code included, as "213 1234").
struct Reply {
  int code = 0;
  std::string lastLine;
};

class ReplyReader {
 public:
  // Takes bytes as they arrive; false once the stream is no FTP reply stream
  // (a first line without a code, an overlong line or reply). After false
  // the reader stays failed.
  bool Feed(std::string_view bytes);
  // The next complete reply, in order.
  std::optional<Reply> Next();
  bool failed() const { return failed_; }
  // Whether Next has a reply ready (no need to wait on the connection for it).
  bool HasReply() const { return !replies_.empty(); }

 private:
  bool TakeLine(std::string line);

  std::string partial_;
  std::string replies_;  // complete replies, as "code SP lastLine" records joined by '\n'
  int openCode_ = 0;     // the code of a multi-line reply not yet ended
  size_t openLines_ = 0;
  bool failed_ = false;
};

// The size a SIZE command reports: reply 213 and the decimal number after the
// first blank of the reply text; -1 for any other reply or an unreadable number.
int64_t SizeFromReply(const Reply& reply);

// Whether a reply is positive preliminary (1xx), completion (2xx), and so on.
inline int ReplyClass(const Reply& reply) { return reply.code / 100; }

// "PORT h1,h2,h3,h4,p1,p2" for an IPv4 address and port in host order.
std::string PortCommand(uint32_t address, uint16_t port);

// Whether a command argument may go on the control connection: no CR, LF or NUL
// (they would end the command early and start another).
bool IsSafeArgument(std::string_view argument);

// done * 100 / total in 64 bits, clamped to 0..100; 0 for a total of 0 or less.
int PercentOf(int64_t done, int64_t total);

}  // namespace tuvora::ftp
