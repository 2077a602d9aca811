/*
 * Checks that a signed file's trailer was made by the built-in key. ParseSigned splits the bytes
 * into key id, message and signature. VerifyMessage rejects a foreign key id, hashes the message
 * with SHA-256 and builds a CNG RSA public-key blob from the built-in exponent and modulus.
 * BCryptVerifySignature then checks the signature against that hash with PKCS#1 padding. The file
 * variant first reads the whole file under a read lock, bounded by limits::kMaxSignedFileSize.
 */
#include "engine/api/builtin_verifier.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "common/win32/bcrypt_handles.h"
#include "engine/api/limits.h"
#include "engine/api/locked_file.h"
#include "engine/api/signature_trailer.h"
#include "zarnkit_public_key.h"

namespace zarnkit::signing {

namespace {

using tuvora::win32::BcryptKey;
using tuvora::win32::OpenBcryptAlgorithm;

bool VerifyMessage(const SignedMessage& signed_message) {
  // Compares key_id's bytes with the start of builtin::kKeyId.
  if (!std::equal(signed_message.key_id.begin(), signed_message.key_id.end(), std::begin(builtin::kKeyId))) {
    return false;  // signed by another key
  }
  const auto digest = tuvora::win32::Sha256Digest(signed_message.message.data(), signed_message.message.size());
  if (!digest) return false;

  // BCRYPT_RSAPUBLIC_BLOB: header, then exponent and modulus, both big-endian.
  std::uint8_t exponent[4] = {static_cast<std::uint8_t>(builtin::kPublicExponent >> 24),
                              static_cast<std::uint8_t>(builtin::kPublicExponent >> 16),
                              static_cast<std::uint8_t>(builtin::kPublicExponent >> 8),
                              static_cast<std::uint8_t>(builtin::kPublicExponent)};
  // Leading zero bytes of the exponent are dropped, keeping at least one: an exponent of 65537
  // gives bytes 00 01 00 01, skip 1, so cbPublicExp is 3 with bytes 01 00 01.
  std::size_t skip = 0;
  while (skip < 3 && exponent[skip] == 0) ++skip;
  BCRYPT_RSAKEY_BLOB header{};
  header.Magic = BCRYPT_RSAPUBLIC_MAGIC;
  // The bit length follows from the modulus size: 256 bytes give 2048 bits.
  header.BitLength = sizeof(builtin::kModulus) * 8;
  header.cbPublicExp = static_cast<ULONG>(sizeof(exponent) - skip);
  header.cbModulus = sizeof(builtin::kModulus);
  // The blob is laid out as header, then the trimmed exponent, then the modulus.
  std::vector<std::uint8_t> blob(reinterpret_cast<const std::uint8_t*>(&header),
                                 reinterpret_cast<const std::uint8_t*>(&header) + sizeof(header));
  blob.insert(blob.end(), exponent + skip, exponent + sizeof(exponent));
  blob.insert(blob.end(), std::begin(builtin::kModulus), std::end(builtin::kModulus));

  const auto rsa = OpenBcryptAlgorithm(BCRYPT_RSA_ALGORITHM);
  if (!rsa) return false;
  BcryptKey key;
  if (!BCRYPT_SUCCESS(BCryptImportKeyPair(rsa.get(), nullptr, BCRYPT_RSAPUBLIC_BLOB, key.put(), blob.data(),
                                          static_cast<ULONG>(blob.size()), 0))) {
    return false;
  }
  // The padding names SHA-256, so the signed digest must be of that algorithm.
  BCRYPT_PKCS1_PADDING_INFO padding{BCRYPT_SHA256_ALGORITHM};
  // Copied because BCryptVerifySignature takes a non-const pointer.
  std::vector<std::uint8_t> signature = signed_message.signature;
  return BCRYPT_SUCCESS(BCryptVerifySignature(key.get(), &padding, const_cast<PUCHAR>(digest->data()),
                                              static_cast<ULONG>(digest->size()), signature.data(),
                                              static_cast<ULONG>(signature.size()), BCRYPT_PAD_PKCS1));
}

}  // namespace

bool VerifyWithBuiltinKey(std::span<const std::uint8_t> file) {
  const auto signed_message = ParseSigned(file);
  // A trailer that does not parse gives false before any CNG work.
  return signed_message && VerifyMessage(*signed_message);
}

bool VerifyFileWithBuiltinKey(const std::wstring& path) {
  const ReadLockedFile file(path);
  const auto bytes = file.ReadAll(limits::kMaxSignedFileSize);
  // An unreadable or oversized file yields no bytes and so false.
  return bytes && VerifyWithBuiltinKey(*bytes);
}

}  // namespace zarnkit::signing
