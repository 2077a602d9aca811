// Content decoders of mail bodies: base64 (as a stream: stray characters are
// skipped, a short last group still gives its bytes), quoted-printable (one
// line at a time, soft breaks joined, trailing blanks dropped), and the UU and
// XX line encodings (a length character, then groups of four characters for
// three bytes, '~' filling a short last group).
#pragma once

#include <string>
#include <string_view>

#include "engine/mail/byte_io.h"

namespace tuvora::mail {

// Reads `input` to its end in blocks and writes the decoded bytes to `output`.
void DecodeBase64Stream(ByteSource& input, ByteSink& output);
// The same over bytes in memory.
std::string DecodeBase64Text(std::string_view text);
// The same, appended to `out`.
void AppendBase64Text(std::string_view text, std::string& out);

// Working storage the line decoders reuse from line to line; a part decoder keeps one.
struct DecodeScratch {
  std::string text;
  std::string bytes;
};

void DecodeQuotedPrintable(std::string_view text, ByteSink& output);
void DecodeUULine(std::string_view line, ByteSink& output);
void DecodeXXLine(std::string_view line, ByteSink& output);
// The same with the caller's working storage.
void DecodeQuotedPrintable(std::string_view text, ByteSink& output, DecodeScratch& scratch);
void DecodeUULine(std::string_view line, ByteSink& output, DecodeScratch& scratch);
void DecodeXXLine(std::string_view line, ByteSink& output, DecodeScratch& scratch);

}  // namespace tuvora::mail
