/*
 * Tests the signature parser on two forms. In the binary form, the signature and a footer of fixed
 * fields follow the payload, and the signed message is the payload plus the footer. In the list
 * form, the last line carries a hex key id and a base64 signature, and the message is the other
 * lines in a normal form with kListDomain appended. Helpers build both forms by hand, so each test
 * controls every field. The base64 decoder the list form relies on is tested last.
 */
#include "engine/api/signature_trailer.h"

#include <gtest/gtest.h>

#include <string>

namespace zarnkit::signing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the characters as bytes, with no terminating zero.
Bytes FromText(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Writes the low size bytes of value, lowest first, and drops any higher bytes. For example,
// 0x0102 with size 2 gives 02 01.
void PutLe(Bytes& out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A file in the binary form with a stand-in signature (parsing never verifies).
Bytes BinarySigned(const Bytes& payload, std::uint64_t declared_size) {
  // The layout is payload, signature bytes, footer magic, declared payload size (8 bytes), form,
  // algorithm, signature size, a zero 2-byte field, then key id bytes 1..kKeyIdSize. declared_size
  // is a parameter so tests can make it disagree with the real payload.
  Bytes file = payload;
  for (std::size_t i = 0; i < kSignatureSize; ++i) file.push_back(static_cast<std::uint8_t>(i));
  file.insert(file.end(), kFooterMagic.begin(), kFooterMagic.end());
  PutLe(file, declared_size, 8);
  PutLe(file, kFormBinary, 2);
  PutLe(file, kAlgorithmRsa2048Sha256, 2);
  PutLe(file, kSignatureSize, 2);
  PutLe(file, 0, 2);
  for (std::uint8_t i = 1; i <= kKeyIdSize; ++i) file.push_back(i);
  return file;
}

// 256 bytes 0..255 in base64.
std::string SignatureBase64() {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Bytes raw;
  for (int i = 0; i < 256; ++i) raw.push_back(static_cast<std::uint8_t>(i));
  std::string out;
  // Each 3 bytes make a 24-bit group, read as four 6-bit digits, with '=' for bytes past the end.
  // 256 bytes give 85 full groups plus byte 255 alone: group 0xFF0000, digits 63 and 48, "/w==".
  for (std::size_t i = 0; i < raw.size(); i += 3) {
    const std::uint32_t b0 = raw[i], b1 = i + 1 < raw.size() ? raw[i + 1] : 0, b2 = i + 2 < raw.size() ? raw[i + 2] : 0;
    const std::uint32_t group = b0 << 16 | b1 << 8 | b2;
    out += digits[group >> 18 & 63];
    out += digits[group >> 12 & 63];
    out += i + 1 < raw.size() ? digits[group >> 6 & 63] : '=';
    out += i + 2 < raw.size() ? digits[group & 63] : '=';
  }
  return out;
}

TEST(BinaryTrailer, GivesPayloadAndFooterAsTheSignedMessage) {
  const Bytes payload = FromText("MZ plug-in bytes");
  const Bytes file = BinarySigned(payload, payload.size());
  const auto parsed = ParseBinary(file);
  ASSERT_TRUE(parsed);
  Bytes expected = payload;
  // The expected message is the payload followed by the last kFooterSize bytes of the file, so the
  // signature bytes between them are left out.
  expected.insert(expected.end(), file.end() - kFooterSize, file.end());
  EXPECT_EQ(parsed->message, expected);
  ASSERT_EQ(parsed->signature.size(), kSignatureSize);
  EXPECT_EQ(parsed->signature[255], 255);
  EXPECT_EQ(parsed->key_id[0], 1);
  EXPECT_EQ(parsed->key_id[7], 8);
  EXPECT_EQ(SignedPayloadSize(file), payload.size());
}

TEST(BinaryTrailer, IsRefusedWhenSizesDisagreeOrTheFileIsTooShort) {
  const Bytes payload = FromText("payload");
  // A declared size one too large is refused, and so is ~0ull, which no file length can match.
  EXPECT_FALSE(ParseBinary(BinarySigned(payload, payload.size() + 1)));
  EXPECT_FALSE(ParseBinary(BinarySigned(payload, ~0ull)));
  Bytes cut = BinarySigned(payload, payload.size());
  // Erasing the payload and one more byte from the front leaves a trailer whose declared size
  // exceeds what precedes it.
  cut.erase(cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(payload.size() + 1));
  EXPECT_FALSE(ParseBinary(cut));
  EXPECT_FALSE(ParseBinary(FromText("short")));
  // For a file without a trailer, the signed payload size is the whole length, which here is 10
  // bytes.
  EXPECT_EQ(SignedPayloadSize(FromText("plain file")), 10u);
}

TEST(ListSignature, CoversTheLinesWithOneLeadingBasePrefixRemoved) {
  const std::string line = ";ZARNSIG1 0102030405060708 " + SignatureBase64();
  // The expected message shows the rules: CRLF becomes LF, the blank line is dropped, ";note" is
  // kept, and the signature line is left out.
  const auto original = ParseList(FromText("a.avb\r\n;note\r\n\r\nb.avb\r\n" + line + "\r\n"));
  ASSERT_TRUE(original);
  const std::string expected = std::string("a.avb\n;note\nb.avb\n") + std::string(kListDomain);
  EXPECT_EQ(std::string(original->message.begin(), original->message.end()), expected);
  EXPECT_EQ(original->key_id[7], 8);
  EXPECT_EQ(original->signature.size(), kSignatureSize);

  // The online update's rewrite, with other line ends: the same signed message.
  const auto rewritten = ParseList(FromText("Base/a.avb\nBase/;note\nBase/\nBase/b.avb\nBase/" + line));
  ASSERT_TRUE(rewritten);
  EXPECT_EQ(rewritten->message, original->message);
  // Only one "Base/" is removed, so a doubled prefix changes the message.
  const auto doubled = ParseList(FromText("Base/Base/a.avb\n;note\nb.avb\n" + line));
  ASSERT_TRUE(doubled);
  EXPECT_NE(doubled->message, original->message);
}

TEST(ListSignature, IsRefusedWhenMissingMalformedOrRepeated) {
  const std::string line = ";ZARNSIG1 0102030405060708 " + SignatureBase64();
  EXPECT_FALSE(ParseList(FromText("a.avb\nb.avb\n")));
  // The signature line must be last, must appear only once and must hold a valid hex key id and a
  // signature of full length.
  EXPECT_FALSE(ParseList(FromText(line + "\na.avb\n")));  // not the last line
  EXPECT_FALSE(ParseList(FromText(line + "\n" + line + "\n")));
  EXPECT_FALSE(ParseList(FromText("a.avb\n;ZARNSIG1 01020304050607zz " + SignatureBase64())));
  EXPECT_FALSE(ParseList(FromText("a.avb\n;ZARNSIG1 0102030405060708 AAAA")));  // too short
  EXPECT_FALSE(ParseList(FromText("")));
  EXPECT_TRUE(IsListSignatureLine(line));
  EXPECT_TRUE(IsListSignatureLine("Base/" + line));
  EXPECT_FALSE(IsListSignatureLine("a.avb"));
}

TEST(Base64, DecodesPaddedTextAndRefusesBadCharacters) {
  // Padding may shorten only the last group. An empty input decodes to no bytes rather than
  // failing, while a length not a multiple of 4, a character outside the alphabet or '=' mid-group
  // is refused.
  EXPECT_EQ(DecodeBase64("TWFu"), FromText("Man"));
  EXPECT_EQ(DecodeBase64("TWE="), FromText("Ma"));
  EXPECT_EQ(DecodeBase64("TQ=="), FromText("M"));
  EXPECT_EQ(DecodeBase64(""), Bytes{});
  EXPECT_FALSE(DecodeBase64("TWF"));
  EXPECT_FALSE(DecodeBase64("TW*u"));
  EXPECT_FALSE(DecodeBase64("T=Fu"));
}

}  // namespace
}  // namespace zarnkit::signing
