// Signature trailers: how a plug-in, base or base list carries the signature that
// asc4.dll checks before the engine loads or reads the file. Written by
// tools/signing/zarnsign.py, read here; no crypto in this file (asc4.dll verifies).
//
// Algorithm: RSA-2048, PKCS#1 v1.5 padding, SHA-256 over the "signed message" below.
// Key id: the first 8 bytes of SHA-256 over the public modulus (big-endian bytes).
//
// Binary form (plug-ins, .AVB bases), appended to the file as built:
//   [payload][signature: 256 bytes][footer: 32 bytes]
//   footer: "ZARNSIG1" | payload size u64 | form u16 = 1 | algorithm u16 = 1 |
//           signature size u16 = 256 | reserved u16 = 0 | key id 8 bytes   (little-endian)
//   signed message = payload || footer
//   A reader of the file's own format takes only the payload: SignedPayloadSize().
//
// List form (base lists, line-based text that the online update rewrites by putting
// "Base/" in front of every line): one last line
//   ;ZARNSIG1 <key id, 16 hex digits> <signature, base64>
//   canonical text = every other non-empty line, one leading "Base/" removed, each
//                    followed by "\n" (lines end with CR LF, CR or LF)
//   signed message = canonical text || "ZARNSIG1-LIST\n"
//   The signature line is a comment (";"); after the rewrite it reads "Base/;ZARNSIG1 ...",
//   which IsListSignatureLine() also recognises so that the list reader skips it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarnkit::signing {

constexpr std::size_t kSignatureSize = 256;  // RSA-2048
constexpr std::size_t kFooterSize = 32;
constexpr std::size_t kTrailerSize = kSignatureSize + kFooterSize;
constexpr std::size_t kKeyIdSize = 8;
constexpr std::uint16_t kFormBinary = 1;
constexpr std::uint16_t kAlgorithmRsa2048Sha256 = 1;
constexpr std::string_view kFooterMagic = "ZARNSIG1";
constexpr std::string_view kListLinePrefix = ";ZARNSIG1 ";
constexpr std::string_view kListRewritePrefix = "Base/";
constexpr std::string_view kListDomain = "ZARNSIG1-LIST\n";

using KeyId = std::array<std::uint8_t, kKeyIdSize>;

// What the verifier needs: the exact bytes that were signed, the signature (big-endian, as
// RSA produces it) and the id of the key that made it.
struct SignedMessage {
  std::vector<std::uint8_t> message;
  std::vector<std::uint8_t> signature;
  KeyId key_id{};
};

// The binary form, when the file ends in a well-formed footer whose sizes add up.
std::optional<SignedMessage> ParseBinary(std::span<const std::uint8_t> file);
// The list form, when the last non-empty line is a well-formed signature line.
std::optional<SignedMessage> ParseList(std::span<const std::uint8_t> file);
// Binary form first, then list form.
std::optional<SignedMessage> ParseSigned(std::span<const std::uint8_t> file);

// Bytes of the file before a binary trailer (the whole file when it has none).
std::size_t SignedPayloadSize(std::span<const std::uint8_t> file);

// True for the list form's signature line, also with the "Base/" the update puts in front.
bool IsListSignatureLine(std::string_view line);

// Standard base64 (RFC 4648, padding required, no whitespace); nullopt on any bad character.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

}  // namespace zarnkit::signing
