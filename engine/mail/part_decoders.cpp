#include "engine/mail/part_decoders.h"

#include <array>

#include "engine/mail/content_decoders.h"
#include "engine/api/limits.h"
#include "engine/mail/message.h"
#include "engine/mail/text_util.h"

namespace tuvora::mail {

namespace {

constexpr std::string_view kUnrecognizedUUE = "RSUnrecognizedUUEEncodingScheme";

// Transport padding after a boundary (RFC 2046): blanks that do not belong to it.
std::string_view WithoutTrailingBlanks(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

bool StartsLikeBoundaryLine(std::string_view line) { return line.size() > 2 && line[0] == '-' && line[1] == '-'; }

std::unique_ptr<TmIdMessageDecoderMIME> NewMimeDecoder(TmIdMessage& message, bool single_part) {
  auto decoder = std::make_unique<TmIdMessageDecoderMIME>(message);
  decoder->Boundary = message.Boundaries.Top();
  decoder->SinglePart = single_part;
  return decoder;
}

// A boundary line of an open level: the decoder of the part it opens, with the
// levels inside it closed; a closing line closes its level and those inside.
// `matched` tells a boundary line (which then belongs to no part) from others.
std::unique_ptr<TmIdMessageDecoder> AtBoundaryLine(TmIdMessage& message, std::string_view line, bool& matched) {
  matched = false;
  if (!StartsLikeBoundaryLine(line)) return nullptr;
  const TmIdMIMEBoundary::LineMatch at = message.Boundaries.Match(line);
  if (at.level == 0) return nullptr;
  matched = true;
  if (at.closing) {
    message.Boundaries.PopTo(at.level - 1);
    return nullptr;
  }
  message.Boundaries.PopTo(at.level);
  return NewMimeDecoder(message, false);
}

std::unique_ptr<TmIdMessageDecoderUUE> NewUueDecoder(TmIdMessage& message, std::string_view line) {
  if (line.size() < 10 || !EqualsIgnoreCase(line.substr(0, 6), "begin ") || line[9] != ' ') return nullptr;
  if (IntegerOr(line.substr(6, 3), 0) <= 0) return nullptr;
  auto decoder = std::make_unique<TmIdMessageDecoderUUE>(message);
  decoder->PartFileName = line.substr(10);
  decoder->PartKind = kPartAttachment;
  return decoder;
}

std::unique_ptr<TmIdMessageDecoder> MatchUUE(TmIdMessage& message, const std::string& line) {
  return NewUueDecoder(message, line);
}

// A transfer encoding's mechanism: the value without its RFC 2045 comments ("(...)", nested,
// a backslash taking the next character as it is; an unclosed one runs to the end) and
// without the blanks around it.
std::string TransferEncodingToken(std::string_view value) {
  std::string token;
  int depth = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (depth > 0 && c == '\\') {
      ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    } else if (depth == 0) {
      token.push_back(c);
    }
  }
  return std::string(Trim(token));
}

std::unique_ptr<TmIdMessageDecoder> MatchMIME(TmIdMessage& message, const std::string& line) {
  bool boundary_line = false;
  if (auto decoder = AtBoundaryLine(message, line, boundary_line)) return decoder;
  if (boundary_line) return nullptr;  // a closing line: its levels are closed, the line stays body text
  const std::string encoding = TransferEncodingToken(message.ContentTransferEncoding);
  if (EqualsIgnoreCase(encoding, "base64") || EqualsIgnoreCase(encoding, "quoted-printable")) {
    auto decoder = NewMimeDecoder(message, true);
    decoder->FirstLine = line;
    return decoder;
  }
  if (IsBoundaryLine(line, message.Boundaries.ParentBoundary, false)) return NewMimeDecoder(message, false);
  if (message.IsPartialMessage()) {
    auto decoder = NewMimeDecoder(message, true);
    decoder->FirstLine = line;
    return decoder;
  }
  return nullptr;
}

bool IsXXChar(char c) {
  return c == '+' || c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The alphabet of a UUE block, from its first data line. The classic 45-byte
// line opens with 'M' (UU) or 'h' (XX); a shorter one (every file under 45
// bytes, and encoders with shorter lines) opens with its own length
// character, so the line's characters decide: UU uses the codes 32 to 96
// only, XX letters of both cases, digits, '+' and '-'.
unsigned char UueAlphabetOf(std::string_view line) {
  if (line[0] == 'M') return kEncodingUU;
  if (line[0] == 'h') return kEncodingXX;
  bool uu = true, xx = true;
  for (char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u > 96) uu = false;
    if (!IsXXChar(c)) xx = false;
  }
  if (uu) return kEncodingUU;
  if (xx) return kEncodingXX;
  throw PartDecodeError(std::string(kUnrecognizedUUE));
}

// Transfer encodings are compared without comments, blanks or case.
unsigned char BodyEncodingOf(std::string_view value) {
  const std::string encoding = UpperCase(TransferEncodingToken(value));
  if (encoding == "BASE64") return kEncodingBase64;
  if (encoding == "QUOTED-PRINTABLE") return kEncodingQuotedPrintable;
  if (encoding == "X-UUE" || encoding == "UUE" || encoding == "X-UUENCODE" || encoding == "UUENCODE") {
    return kEncodingUUEUnknown;
  }
  return kEncodingPlain;
}

// A file-name parameter's text: between quotes when it opens with one, else
// to the end of the header value.
std::string NameParameter(std::string_view text) {
  if (text.empty() || text[0] != '"') return std::string(text);
  text.remove_prefix(1);
  return std::string(text.substr(0, text.find('"')));
}

}  // namespace

bool IsBoundaryLine(std::string_view line, std::string_view boundary, bool closing) {
  line = WithoutTrailingBlanks(line);
  const std::size_t want = 2 + boundary.size() + (closing ? 2 : 0);
  if (line.size() != want || line.substr(0, 2) != "--") return false;
  if (IsBlank(boundary)) return false;
  if (closing && line.substr(want - 2) != "--") return false;
  return EqualsIgnoreCase(line.substr(2, boundary.size()), boundary);
}

void TmIdMIMEBoundary::Push(std::string_view boundary) {
  if (!stack_.empty() && EqualsIgnoreCase(boundary, stack_.back())) {
    // the same level again
  } else if (!boundary.empty()) {
    stack_.emplace_back(boundary);
    levels_[UpperCase(boundary)].push_back(stack_.size());
  }
  if (!stack_.empty()) ParentBoundary.clear();
}

void TmIdMIMEBoundary::Pop() {
  if (stack_.empty()) return;
  if (stack_.size() == 1) ParentBoundary = stack_.back();
  const auto it = levels_.find(UpperCase(stack_.back()));
  if (it != levels_.end()) {
    it->second.pop_back();
    if (it->second.empty()) levels_.erase(it);
  }
  stack_.pop_back();
}

void TmIdMIMEBoundary::PopTo(std::size_t depth) {
  while (stack_.size() > depth) Pop();
}

const std::string& TmIdMIMEBoundary::Top() const {
  static const std::string kNone;
  return stack_.empty() ? kNone : stack_.back();
}

TmIdMIMEBoundary::LineMatch TmIdMIMEBoundary::Match(std::string_view line) const {
  LineMatch match;
  if (stack_.empty() || !StartsLikeBoundaryLine(line)) return match;
  const std::string key = UpperCase(WithoutTrailingBlanks(line.substr(2)));
  if (const auto open = levels_.find(key); open != levels_.end()) {
    match.level = open->second.back();
  } else if (key.size() > 2 && key.ends_with("--")) {
    if (const auto close = levels_.find(key.substr(0, key.size() - 2)); close != levels_.end()) {
      match.level = close->second.back();
      match.closing = true;
    }
  }
  return match;
}

std::string HeaderParameter(std::string_view value, std::string_view name) {
  // type "/" subtype *(";" attribute "=" (token / quoted-string)); a first
  // segment without '=' is the type. An attribute is the last word before
  // its '=', so "multipart/mixed boundary=x" (a lost ';') still reads.
  std::size_t i = 0;
  const std::size_t first_semicolon = value.find(';');
  if (value.substr(0, first_semicolon).find('=') == std::string_view::npos) {
    i = first_semicolon == std::string_view::npos ? value.size() : first_semicolon + 1;
  }
  while (i < value.size()) {
    const std::size_t eq = value.find('=', i);
    const std::size_t semicolon = value.find(';', i);
    if (eq == std::string_view::npos) break;
    if (semicolon < eq) {  // a segment without a value
      i = semicolon + 1;
      continue;
    }
    std::string_view attribute = TrimTabSpace(Trim(value.substr(i, eq - i)));
    if (const std::size_t blank = attribute.find_last_of(" \t"); blank != std::string_view::npos) {
      attribute.remove_prefix(blank + 1);
    }
    std::size_t v = eq + 1;
    while (v < value.size() && (value[v] == ' ' || value[v] == '\t')) ++v;
    std::string parsed;
    if (v < value.size() && value[v] == '"') {
      // A quoted string: a backslash takes the next character as it is;
      // without its closing quote it runs to the end.
      for (++v; v < value.size() && value[v] != '"'; ++v) {
        if (value[v] == '\\' && v + 1 < value.size()) ++v;
        parsed.push_back(value[v]);
      }
      i = value.find(';', v);
    } else {
      const std::size_t token_end = value.find(';', v);
      parsed = std::string(TrimRight(value.substr(v, token_end == std::string_view::npos ? std::string_view::npos
                                                                                          : token_end - v)));
      i = token_end;
    }
    if (EqualsIgnoreCase(attribute, name)) return parsed;
    if (i == std::string_view::npos) break;
    ++i;
  }
  return std::string();
}

std::string BoundaryOfContentType(std::string_view content_type) {
  return UpperCase(HeaderParameter(content_type, "boundary"));
}

std::string TmIdMessageDecoder::PartHeaderValue(std::string_view name) const {
  for (const std::string& line : PartHeaders) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (EqualsIgnoreCase(std::string_view(line).substr(0, eq), name)) return line.substr(eq + 1);
  }
  return std::string();
}

void TmIdMessageDecoder::CountForCancel(std::size_t bytes) {
  counted_ += bytes;
  if (counted_ <= kCancelQueryBytes) return;
  counted_ = 0;
  if (!message_.MessageCodeNotify) return;
  int need_cancel = 0;
  message_.MessageCodeNotify(this, 0, need_cancel);
  if (need_cancel == 1) throw PartCancelled();
}

void TmIdMessageDecoder::DecodeUUOrXXLine(std::string_view line, Sink& output) {
  if (BodyEncoding == kEncodingUU) DecodeUULine(line, output, scratch_);
  if (BodyEncoding == kEncodingXX) DecodeXXLine(line, output, scratch_);
}

std::unique_ptr<TmIdMessageDecoder> TmIdMessageDecoderUUE::HandOver(std::string_view line) {
  // The text part the block stood in (if any) ends at this line as well.
  Resume.reset();
  bool boundary_line = false;
  return AtBoundaryLine(message_, line, boundary_line);
}

std::unique_ptr<TmIdMessageDecoder> TmIdMessageDecoderUUE::DecodePart(Sink& output, bool& message_end) {
  message_end = false;
  // A boundary line ends a block left without its end line: the parts after it are read as parts.
  const auto at_boundary = [this](std::string_view line) {
    return StartsLikeBoundaryLine(line) && message_.Boundaries.Match(line).level > 0;
  };
  std::string line;
  LineReader->ReadLineInto(line);
  if (at_boundary(line)) return HandOver(line);
  if (!line.empty()) BodyEncoding = UueAlphabetOf(line);
  for (;;) {
    CountForCancel(line.size());
    if (!IsBlank(line) && line != "~") DecodeUUOrXXLine(line, output);
    if (LineReader->AtEnd()) return nullptr;
    LineReader->ReadLineInto(line);
    if (EqualsIgnoreCase(Trim(line), "end")) break;
    if (at_boundary(line)) return HandOver(line);
  }
  return std::move(Resume);
}

void TmIdMessageDecoderMIME::ReadPartHeader() {
  if (Continued) return;
  if (SinglePart) {
    ClassifyPart(message_.ContentType, message_.ContentDisposition);
    return;
  }
  while (!LineReader->AtEnd()) {
    std::string line = LineReader->ReadLine("\n");
    if (line.empty()) break;
    // A boundary line ends a header block that lacks its empty line; the part is then empty.
    if (StartsLikeBoundaryLine(line) && message_.Boundaries.Match(line).level > 0) {
      FirstLine = std::move(line);
      break;
    }
    if ((line[0] == '\t' || line[0] == ' ') && !PartHeaders.empty()) {
      PartHeaders.back() += ' ';
      PartHeaders.back().append(line, 1, std::string::npos);
      continue;
    }
    // "name: value", also without the blank after the colon or with blanks before it (RFC
    // 822's obsolete syntax), becomes "name=value".
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::size_t name_end = colon;
      while (name_end > 0 && (line[name_end - 1] == ' ' || line[name_end - 1] == '\t')) --name_end;
      std::size_t value = colon + 1;
      while (value < line.size() && (line[value] == ' ' || line[value] == '\t')) ++value;
      line[name_end] = '=';
      line.erase(name_end + 1, value - name_end - 1);
    }
    PartHeaders.push_back(std::move(line));
  }
  const std::string content_type_value = PartHeaderValue("Content-Type");
  const std::string nested = BoundaryOfContentType(content_type_value);
  if (!nested.empty()) {
    if (EqualsIgnoreCase(nested, message_.Boundaries.Top())) {
      Boundary = nested;
    } else if (message_.TakeTextBudget(nested.size() + zarnkit::limits::kBoundaryEntryBytes)) {
      // Open levels are held like text, so their depth is bounded by the message's text cap only.
      message_.Boundaries.Push(nested);
      Boundary = nested;
    }
  }
  std::string content_type = content_type_value;
  if (IsBlank(content_type)) content_type = message_.ContentType;
  std::string disposition = PartHeaderValue("Content-Disposition");
  if (IsBlank(disposition)) disposition = message_.ContentDisposition;
  ClassifyPart(content_type, disposition);
}

std::unique_ptr<TmIdMessageDecoderMIME> TmIdMessageDecoderMIME::RestOfPart() const {
  auto rest = std::make_unique<TmIdMessageDecoderMIME>(message_);
  rest->Boundary = Boundary;
  rest->PartHeaders = PartHeaders;
  rest->PartKind = PartKind;
  rest->PartFileName = PartFileName;
  rest->Continued = true;
  return rest;
}

void TmIdMessageDecoderMIME::ClassifyPart(std::string_view content_type, std::string_view disposition) {
  const std::string_view d = disposition.substr(0, disposition.find(';'));
  const std::string upper_type = UpperCase(content_type);
  if (!EqualsIgnoreCase(d, "attachment") && upper_type.find("NAME") == std::string::npos) {
    if (UpperCase(Trim(content_type)).find("MESSAGE/PARTIAL") != std::string::npos) {
      PartKind = kPartPartial;
    } else if (TransferEncodingToken(message_.ContentTransferEncoding) == "base64" && SinglePart) {
      PartKind = kPartAttachment;
    } else {
      PartKind = kPartText;
    }
    return;
  }
  PartKind = kPartAttachment;
  const std::size_t file_name = UpperCase(disposition).find("FILENAME");
  if (file_name != std::string::npos) {
    PartFileName = NameParameter(disposition.substr(std::min(disposition.size(), file_name + 9)));
  } else if (const std::size_t name = upper_type.find("NAME"); name != std::string::npos) {
    PartFileName = NameParameter(content_type.substr(std::min(content_type.size(), name + 5)));
  } else {
    PartFileName.clear();
  }
}

std::unique_ptr<TmIdMessageDecoder> TmIdMessageDecoderMIME::DecodePart(Sink& output, bool& message_end) {
  const std::string own = PartHeaderValue("Content-Transfer-Encoding");
  BodyEncoding = BodyEncodingOf(TransferEncodingToken(own).empty() ? std::string_view(message_.ContentTransferEncoding)
                                                                   : std::string_view(own));

  message_end = false;
  bool begin_seen = false, end_seen = false;
  Base64BodyLines base64;
  std::string line, rest, decoded;  // storage kept from line to line
  // Base64 left at the part's end (a last group without its fill) gives its bytes.
  const auto end_part = [&] {
    if (BodyEncoding != kEncodingBase64) return;
    decoded.clear();
    base64.Finish(decoded);
    Put(output, decoded);
  };
  bool line_start = true;           // `line` begins a line (else it goes on with the one before)
  for (;;) {
    bool complete = true;  // `line` ends its line
    if (!FirstLine.empty()) {
      line = std::move(FirstLine);
      FirstLine.clear();
      complete = !FirstLineContinues;
      FirstLineContinues = false;
    } else if (LineReader->AtEnd()) {
      end_part();
      message_end = true;
      return nullptr;
    } else {
      complete = LineReader->ReadLinePiece(line, zarnkit::limits::kLinePieceBytes);
    }
    // Base64 is decoded piece by piece, so a long line costs what wrapped lines do; the other
    // encodings and boundary lines are read whole.
    if (line_start && !complete && (BodyEncoding != kEncodingBase64 || StartsLikeBoundaryLine(line))) {
      while (!complete) {
        complete = LineReader->ReadLinePiece(rest, zarnkit::limits::kLinePieceBytes);
        line += rest;
      }
    }
    CountForCancel(line.size() + (complete ? 2 : 0));
    if (line_start) {
      bool boundary_line = false;
      auto next = AtBoundaryLine(message_, line, boundary_line);
      if (boundary_line) {
        end_part();
        return next;
      }
    }
    line_start = complete;
    switch (BodyEncoding) {
      case kEncodingPlain: {
        // A UUE block inside a text part is an attachment of its own; the text after it goes on.
        if (PartKind == kPartText && !SinglePart) {
          if (auto block = NewUueDecoder(message_, line)) {
            block->Resume = RestOfPart();
            return block;
          }
        }
        std::string_view text = line;
        if (!text.empty() && text[0] == '.') text.remove_prefix(1);
        Put(output, text);
        Put(output, "\r\n");
        break;
      }
      case kEncodingQuotedPrintable:
        line += "\r\n";
        DecodeQuotedPrintable(line, output, scratch_);
        break;
      case kEncodingUUEUnknown:
        if (begin_seen && !IsBlank(line) && line != "~") {
          BodyEncoding = UueAlphabetOf(line);
          DecodeUUOrXXLine(line, output);
        }
        if (!begin_seen && line.find("begin") != std::string::npos) begin_seen = true;
        break;
      case kEncodingUU:
      case kEncodingXX:
        if (line.find("end") != std::string::npos) end_seen = true;
        if (!IsBlank(line) && line != "~" && !end_seen) DecodeUUOrXXLine(line, output);
        break;
      case kEncodingBase64:
        decoded.clear();
        base64.Feed(line, complete, decoded);
        Put(output, decoded);
        break;
      default:
        break;
    }
  }
}

const std::vector<DecoderDescription>& RegisteredDecoders() {
  static const std::vector<DecoderDescription> registry = {{"UUE", &MatchUUE}, {"MIME", &MatchMIME}};
  return registry;
}

}  // namespace tuvora::mail
