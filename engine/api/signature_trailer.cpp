// Reading the signature trailers described in signature_trailer.h.
#include "engine/api/signature_trailer.h"

#include "common/byte_view.h"
#include "common/text_lines.h"

#include <algorithm>
#include <cstring>

namespace zarnkit::signing {

namespace {

// Gives the value 0 to 15 of one hex digit in either case, or -1, which ParseList checks to reject
// a bad key id.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Removes only one leading "Base/", so "Base/Base/x" becomes "Base/x".
std::string_view StripRewritePrefix(std::string_view line) {
  if (line.starts_with(kListRewritePrefix)) line.remove_prefix(kListRewritePrefix.size());
  return line;
}

}  // namespace

std::optional<SignedMessage> ParseBinary(std::span<const std::uint8_t> file) {
  const tuvora::ByteView reader(file);
  // The file needs at least 288 bytes (256 signature plus 32 footer). This makes the footer offset
  // and the dereferenced Le reads below stay in range.
  if (!reader.Fits(0, kTrailerSize)) return std::nullopt;
  const std::size_t footer = file.size() - kFooterSize;
  if (std::memcmp(file.data() + footer, kFooterMagic.data(), kFooterMagic.size()) != 0) return std::nullopt;
  const std::uint64_t payload_size = *reader.Le(footer + 8, 8);
  // The payload size must be exactly the file size minus 288, so the signature sits right before
  // the footer. For example, a 1,000-byte file needs a payload size of 712.
  if (reader.Le(footer + 16, 2) != kFormBinary || reader.Le(footer + 18, 2) != kAlgorithmRsa2048Sha256 ||
      reader.Le(footer + 20, 2) != kSignatureSize || reader.Le(footer + 22, 2) != 0 ||
      payload_size != file.size() - kTrailerSize) {
    return std::nullopt;
  }
  SignedMessage signed_message;
  // The signed message is the payload followed directly by the footer, leaving out the signature
  // bytes between them.
  signed_message.message.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(payload_size));
  signed_message.message.insert(signed_message.message.end(), file.begin() + static_cast<std::ptrdiff_t>(footer),
                                file.end());
  const auto signature = file.subspan(static_cast<std::size_t>(payload_size), kSignatureSize);
  signed_message.signature.assign(signature.begin(), signature.end());
  // The key id is the footer's last 8 bytes, at offsets 24 to 31.
  std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(footer + 24), kKeyIdSize, signed_message.key_id.begin());
  return signed_message;
}

bool IsListSignatureLine(std::string_view line) {
  return StripRewritePrefix(line).starts_with(kListLinePrefix);
}

std::optional<SignedMessage> ParseList(std::span<const std::uint8_t> file) {
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  std::vector<std::string_view> lines;
  for (std::string_view line : tuvora::SplitLines(text)) {
    line = StripRewritePrefix(line);
    // Lines that are empty once one "Base/" is removed are dropped, so blank lines, including
    // trailing ones, never reach the message.
    if (!line.empty()) lines.push_back(line);
  }
  if (lines.empty() || !lines.back().starts_with(kListLinePrefix)) return std::nullopt;

  // ";ZARNSIG1 " key id (16 hex) " " base64
  std::string_view rest = lines.back().substr(kListLinePrefix.size());
  // The line needs 16 hex digits and then a space before the base64 text.
  if (rest.size() < 2 * kKeyIdSize + 1 || rest[2 * kKeyIdSize] != ' ') return std::nullopt;
  SignedMessage signed_message;
  for (std::size_t i = 0; i < kKeyIdSize; ++i) {
    const int high = HexDigit(rest[2 * i]);
    const int low = HexDigit(rest[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // Two digits make one byte; for example "1f" gives 31.
    signed_message.key_id[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  auto signature = DecodeBase64(rest.substr(2 * kKeyIdSize + 1));
  // Exactly 256 bytes must decode, which takes 344 characters ending in "==".
  if (!signature || signature->size() != kSignatureSize) return std::nullopt;
  signed_message.signature = std::move(*signature);

  lines.pop_back();
  for (std::string_view line : lines) {
    // A second signature line anywhere else, with or without "Base/", makes the whole list
    // unsigned.
    if (IsListSignatureLine(line)) return std::nullopt;  // one signature line only
    signed_message.message.insert(signed_message.message.end(), line.begin(), line.end());
    signed_message.message.push_back('\n');
  }
  signed_message.message.insert(signed_message.message.end(), kListDomain.begin(), kListDomain.end());
  return signed_message;
}

std::optional<SignedMessage> ParseSigned(std::span<const std::uint8_t> file) {
  // A file with a well-formed binary footer is never read as a list.
  if (auto binary = ParseBinary(file)) return binary;
  return ParseList(file);
}

std::size_t SignedPayloadSize(std::span<const std::uint8_t> file) {
  // The trailer is subtracted only when the whole footer checks out.
  return ParseBinary(file) ? file.size() - kTrailerSize : file.size();
}

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
  // Padding is required, so a length that is not a multiple of 4 fails.
  if (text.size() % 4 != 0) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Only the last group may hold '='; elsewhere value('=') gives -1 and decoding fails.
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const int v = j >= 4 - static_cast<std::size_t>(pad) ? 0 : value(text[i + j]);
      if (v < 0) return std::nullopt;
      group = (group << 6) | static_cast<std::uint32_t>(v);
    }
    // For example, "TWE=" has pad 1: the group is 5071104, which yields the bytes 77 and 97, "Ma".
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(group));
  }
  return out;
}

}  // namespace zarnkit::signing
