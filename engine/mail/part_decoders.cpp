#include "engine/mail/part_decoders.h"

#include <array>

#include "engine/mail/content_decoders.h"
#include "engine/mail/mail_limits.h"
#include "engine/mail/message.h"
#include "engine/mail/text_util.h"

namespace tuvora::mail {

namespace {

constexpr std::string_view kUnrecognizedUUE = "RSUnrecognizedUUEEncodingScheme";

bool IsBoundaryLine(std::string_view line, std::string_view boundary, bool closing) {
  const std::size_t want = 2 + boundary.size() + (closing ? 2 : 0);
  if (line.size() != want || line.substr(0, 2) != "--") return false;
  if (IsBlank(boundary)) return false;
  if (closing && line.substr(want - 2) != "--") return false;
  return EqualsIgnoreCase(line.substr(2, boundary.size()), boundary);
}

std::unique_ptr<TmIdMessageDecoderMIME> NewMimeDecoder(TmIdMessage& message, bool single_part) {
  auto decoder = std::make_unique<TmIdMessageDecoderMIME>(message);
  decoder->Boundary = message.Boundaries.Top();
  decoder->SinglePart = single_part;
  return decoder;
}

std::unique_ptr<TmIdMessageDecoder> MatchUUE(TmIdMessage& message, const std::string& line) {
  if (line.size() < 10 || !EqualsIgnoreCase(std::string_view(line).substr(0, 6), "begin ") || line[9] != ' ') {
    return nullptr;
  }
  if (IntegerOr(std::string_view(line).substr(6, 3), 0) <= 0) return nullptr;
  auto decoder = std::make_unique<TmIdMessageDecoderUUE>(message);
  decoder->PartFileName = line.substr(10);
  decoder->PartKind = kPartAttachment;
  return decoder;
}

std::unique_ptr<TmIdMessageDecoder> MatchMIME(TmIdMessage& message, const std::string& line) {
  if (IsBoundaryLine(line, message.Boundaries.Top(), false)) return NewMimeDecoder(message, false);
  if (EqualsIgnoreCase(message.ContentTransferEncoding, "base64") ||
      EqualsIgnoreCase(message.ContentTransferEncoding, "quoted-printable")) {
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

// Characters a base64 body line keeps: the alphabet and the fill '='.
constexpr std::array<bool, 256> MakeBase64LineChars() {
  std::array<bool, 256> keep{};
  for (int c = 'A'; c <= 'Z'; ++c) keep[static_cast<std::size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) keep[static_cast<std::size_t>(c)] = true;
  for (int c = '0'; c <= '9'; ++c) keep[static_cast<std::size_t>(c)] = true;
  keep['+'] = keep['/'] = keep['='] = true;
  return keep;
}
constexpr std::array<bool, 256> kBase64LineChars = MakeBase64LineChars();

// A file-name parameter's text: between quotes when it opens with one, else
// to the end of the header value.
std::string NameParameter(std::string_view text) {
  if (text.empty() || text[0] != '"') return std::string(text);
  text.remove_prefix(1);
  return std::string(text.substr(0, text.find('"')));
}

}  // namespace

void TmIdMIMEBoundary::Push(std::string_view boundary) {
  if (!stack_.empty() && EqualsIgnoreCase(boundary, stack_.back())) {
    // the same level again
  } else if (!boundary.empty() && stack_.size() < kMaxMimeNesting) {
    stack_.emplace_back(boundary);
  } else if (!boundary.empty()) {
    Capped = true;
  }
  if (!stack_.empty()) ParentBoundary.clear();
}

void TmIdMIMEBoundary::Pop() {
  if (stack_.size() == 1) ParentBoundary = stack_.back();
  if (!stack_.empty()) stack_.pop_back();
}

const std::string& TmIdMIMEBoundary::Top() const {
  static const std::string kNone;
  return stack_.empty() ? kNone : stack_.back();
}

std::string BoundaryOfContentType(std::string_view content_type) {
  const std::string upper = UpperCase(content_type);
  constexpr std::string_view kKey = "BOUNDARY=";
  const std::size_t at = upper.find(kKey);
  if (at == std::string::npos) return std::string();
  return NameParameter(std::string_view(upper).substr(at + kKey.size()));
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

void TmIdMessageDecoder::DecodeUUOrXXLine(std::string_view line, ByteSink& output) {
  if (BodyEncoding == kEncodingUU) DecodeUULine(line, output, scratch_);
  if (BodyEncoding == kEncodingXX) DecodeXXLine(line, output, scratch_);
}

std::unique_ptr<TmIdMessageDecoder> TmIdMessageDecoderUUE::DecodePart(ByteSink& output, bool& message_end) {
  message_end = false;
  std::string line;
  LineReader->ReadLineInto(line);
  if (!line.empty()) {
    if (line[0] == 'M') BodyEncoding = kEncodingUU;
    else if (line[0] == 'h') BodyEncoding = kEncodingXX;
    else throw PartDecodeError(std::string(kUnrecognizedUUE));
  }
  for (;;) {
    CountForCancel(line.size());
    if (!IsBlank(line) && line != "~") DecodeUUOrXXLine(line, output);
    if (LineReader->AtEnd()) break;
    LineReader->ReadLineInto(line);
    if (EqualsIgnoreCase(Trim(line), "end")) break;
  }
  return nullptr;
}

void TmIdMessageDecoderMIME::ReadPartHeader() {
  if (SinglePart) {
    ClassifyPart(message_.ContentType, message_.ContentDisposition);
    return;
  }
  while (!LineReader->AtEnd()) {
    std::string line = LineReader->ReadLine("\n");
    if (line.empty()) break;
    if ((line[0] == '\t' || line[0] == ' ') && !PartHeaders.empty()) {
      PartHeaders.back() += ' ';
      PartHeaders.back().append(line, 1, std::string::npos);
      continue;
    }
    const std::size_t colon = line.find(": ");
    if (colon != std::string::npos) {
      line[colon] = '=';
      line.erase(colon + 1, 1);
    }
    PartHeaders.push_back(std::move(line));
  }
  const std::string content_type_value = PartHeaderValue("Content-Type");
  const std::string nested = BoundaryOfContentType(content_type_value);
  if (!nested.empty()) {
    const std::size_t before = message_.Boundaries.Depth();
    const bool same_as_top = EqualsIgnoreCase(nested, message_.Boundaries.Top());
    message_.Boundaries.Push(nested);
    // A boundary past the nesting cap is not tracked: its lines stay text.
    if (same_as_top || message_.Boundaries.Depth() > before) Boundary = nested;
  }
  std::string content_type = content_type_value;
  if (IsBlank(content_type)) content_type = message_.ContentType;
  if (UpperCase(Trim(content_type)).find("MESSAGE/PARTIAL") != std::string::npos) message_.Splitted = true;
  std::string disposition = PartHeaderValue("Content-Disposition");
  if (IsBlank(disposition)) disposition = message_.ContentDisposition;
  ClassifyPart(content_type, disposition);
}

void TmIdMessageDecoderMIME::ClassifyPart(std::string_view content_type, std::string_view disposition) {
  const std::string_view d = disposition.substr(0, disposition.find(';'));
  const std::string upper_type = UpperCase(content_type);
  if (!EqualsIgnoreCase(d, "attachment") && upper_type.find("NAME") == std::string::npos) {
    if (UpperCase(Trim(content_type)).find("MESSAGE/PARTIAL") != std::string::npos) {
      PartKind = kPartPartial;
      message_.Splitted = true;
    } else if (message_.ContentTransferEncoding == "base64" && SinglePart) {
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

std::unique_ptr<TmIdMessageDecoder> TmIdMessageDecoderMIME::DecodePart(ByteSink& output, bool& message_end) {
  std::string encoding = UpperCase(PartHeaderValue("Content-Transfer-Encoding"));
  if (IsBlank(encoding)) encoding = UpperCase(message_.ContentTransferEncoding);
  if (encoding == "BASE64") BodyEncoding = kEncodingBase64;
  else if (encoding == "QUOTED-PRINTABLE") BodyEncoding = kEncodingQuotedPrintable;
  else if (encoding == "X-UUE" || encoding == "UUE") BodyEncoding = kEncodingUUEUnknown;
  else BodyEncoding = kEncodingPlain;

  message_end = false;
  std::string leftover;
  bool begin_seen = false, end_seen = false;
  std::string line, base64_text, decoded;  // storage kept from line to line
  for (;;) {
    if (!FirstLine.empty()) {
      line = std::move(FirstLine);
      FirstLine.clear();
    } else if (LineReader->AtEnd()) {
      message_end = true;
      return nullptr;
    } else {
      LineReader->ReadLineInto(line);
    }
    CountForCancel(line.size() + 2);
    if (IsBoundaryLine(line, Boundary, false)) return NewMimeDecoder(message_, false);
    if (IsBoundaryLine(line, Boundary, true)) {
      message_.Boundaries.Pop();
      return nullptr;
    }
    switch (BodyEncoding) {
      case kEncodingPlain: {
        std::string_view text = line;
        if (!text.empty() && text[0] == '.') text.remove_prefix(1);
        output.Write(text);
        output.Write("\r\n");
        break;
      }
      case kEncodingQuotedPrintable:
        line += "\r\n";
        DecodeQuotedPrintable(line, output, scratch_);
        break;
      case kEncodingUUEUnknown:
        if (begin_seen && !IsBlank(line) && line != "~") {
          if (line[0] == 'M' || line[0] == '-' || line[0] == 'I') BodyEncoding = kEncodingUU;
          else if (line[0] == 'h') BodyEncoding = kEncodingXX;
          else throw PartDecodeError(std::string(kUnrecognizedUUE));
          DecodeUUOrXXLine(line, output);
        }
        if (!begin_seen && line.find("begin") != std::string::npos) begin_seen = true;
        break;
      case kEncodingUU:
      case kEncodingXX:
        if (line.find("end") != std::string::npos) end_seen = true;
        if (!IsBlank(line) && line != "~" && !end_seen) DecodeUUOrXXLine(line, output);
        break;
      case kEncodingBase64: {
        base64_text.swap(leftover);  // the characters carried from the line before
        leftover.clear();
        if (base64_text.empty() && line.empty()) break;
        std::size_t kept = base64_text.size();
        base64_text.resize(kept + line.size());
        for (char c : line) {
          if (kBase64LineChars[static_cast<unsigned char>(c)]) base64_text[kept++] = c;
        }
        base64_text.resize(kept);
        const std::size_t r = base64_text.size() % 4;
        if (r > 0) {
          leftover = std::string_view(base64_text).substr(base64_text.size() - r);
          base64_text.erase(base64_text.size() - r);
        }
        // From the first fill character on the line is fill, which decodes to nothing.
        const std::size_t fill = base64_text.find('=');
        if (fill != std::string::npos) base64_text.erase(fill);
        decoded.clear();
        AppendBase64Text(base64_text, decoded);
        output.Write(decoded);
        break;
      }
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
