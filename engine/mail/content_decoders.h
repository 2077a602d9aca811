// Content decoders of mail bodies: base64 (as a stream: stray characters are
// skipped, a short last group still gives its bytes), quoted-printable (one
// line at a time, soft breaks joined, trailing blanks dropped), and the UU and
// XX line encodings (a length character, then groups of four characters for
// three bytes, '~' filling a short last group).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/mail/byte_io.h"

namespace tuvora::mail {

// Input block and output block of the base64 stream decoder.
inline constexpr std::size_t kBase64InputBlock = 9216;
inline constexpr std::size_t kBase64OutputBlock = 6912;

// Reads `input` from its start to its end in blocks and writes the decoded bytes to `output`.
void DecodeBase64Stream(Source& input, Sink& output);
// The same over bytes in memory.
std::string DecodeBase64Text(std::string_view text);
// The same, appended to `out`.
void AppendBase64Text(std::string_view text, std::string& out);

// Group state of a base64 stream: whole groups of four alphabet characters
// give three bytes; other characters (fill '=' too) are skipped.
class Base64Groups {
 public:
  // Appends the bytes of the groups `bytes` complete to `out`.
  void Feed(std::string_view bytes, std::string& out);
  // Appends what a short last group holds (two or three characters pending) and starts over.
  void Finish(std::string& out);

 private:
  std::uint32_t bits_ = 0;
  int need_ = 4;
};

// Base64 body lines as a MIME part carries them: characters outside the
// alphabet are dropped, a line's characters past a multiple of four are
// carried over to the next line, and from a line's first '=' on the line is
// fill. A line may come in pieces, so a long one is never held whole. What
// is carried past the part's last line is a last group without its fill: two
// or three characters give their one or two bytes, as mail programs read them.
class Base64BodyLines {
 public:
  // Decodes the next piece of the current line, appending to `out`;
  // `line_end`: the piece ends its line.
  void Feed(std::string_view piece, bool line_end, std::string& out);
  // Ends the part: appends the bytes of what is still carried, and starts over.
  void Finish(std::string& out);

 private:
  // Whole groups of the line so far: what lies before the line's first '='.
  void Decode(std::string_view characters, std::string& out);

  Base64Groups groups_;     // of the current line
  std::string pending_;     // the line's last alphabet characters, not yet known to be in a whole group
  std::string carried_;     // characters carried over from the line before
  std::size_t count_ = 0;   // alphabet characters of the current line, those carried in included
  bool line_start_ = true;
  bool fill_ = false;       // the current line's '=' was met
};

// Working storage the line decoders reuse from line to line; a part decoder keeps one.
struct DecodeScratch {
  std::string text;
  std::string bytes;
};

void DecodeQuotedPrintable(std::string_view text, Sink& output);
void DecodeUULine(std::string_view line, Sink& output);
void DecodeXXLine(std::string_view line, Sink& output);
// The same with the caller's working storage.
void DecodeQuotedPrintable(std::string_view text, Sink& output, DecodeScratch& scratch);
void DecodeUULine(std::string_view line, Sink& output, DecodeScratch& scratch);
void DecodeXXLine(std::string_view line, Sink& output, DecodeScratch& scratch);

}  // namespace tuvora::mail
