// asc4.dll: the engine's signature check. Answers whether a file carries a valid RSA-2048 /
// SHA-256 signature (trailer formats: engine/api/signature_trailer.h) made by the key whose
// public half is built into this library. Verification goes through CNG (bcrypt.dll).
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/api/limits.h"
#include "engine/api/plugin_abi.h"
#include "engine/api/signature_trailer.h"
#include "engine/api/win_handle.h"
#include "engine/api/win_text.h"
#include "zarnkit_public_key.h"

namespace {

namespace builtin = zarnkit::signing::builtin;
using zarnkit::signing::SignedMessage;

constexpr std::uint32_t kVersion = 0x04000100;  // 4.0.1.0

class AlgorithmProvider {
 public:
  explicit AlgorithmProvider(const wchar_t* id) {
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&h_, id, nullptr, 0))) h_ = nullptr;
  }
  AlgorithmProvider(const AlgorithmProvider&) = delete;
  AlgorithmProvider& operator=(const AlgorithmProvider&) = delete;
  ~AlgorithmProvider() {
    if (h_) BCryptCloseAlgorithmProvider(h_, 0);
  }
  BCRYPT_ALG_HANDLE get() const { return h_; }

 private:
  BCRYPT_ALG_HANDLE h_ = nullptr;
};

class Key {
 public:
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (h_) BCryptDestroyKey(h_);
  }
  BCRYPT_KEY_HANDLE* put() { return &h_; }
  BCRYPT_KEY_HANDLE get() const { return h_; }

 private:
  BCRYPT_KEY_HANDLE h_ = nullptr;
};

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const char* path) {
  const std::wstring wide = zarnkit::AnsiToWide(path);
  if (wide.empty()) return std::nullopt;
  // Writers are kept out while we read, so the bytes checked are the bytes on disk.
  zarnkit::WinHandle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) return std::nullopt;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
      static_cast<std::uint64_t>(size.QuadPart) > zarnkit::limits::kMaxSignedFileSize) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    if (!ReadFile(file.get(), bytes.data() + done, want, &got, nullptr) || got == 0) return std::nullopt;
    done += got;
  }
  return bytes;
}

std::optional<std::vector<std::uint8_t>> Sha256(const std::vector<std::uint8_t>& message) {
  AlgorithmProvider sha(BCRYPT_SHA256_ALGORITHM);
  if (!sha.get()) return std::nullopt;
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(sha.get(), &hash, nullptr, 0, nullptr, 0, 0))) return std::nullopt;
  std::vector<std::uint8_t> digest(32);
  const bool ok =
      BCRYPT_SUCCESS(BCryptHashData(hash, const_cast<PUCHAR>(message.data()), static_cast<ULONG>(message.size()), 0)) &&
      BCRYPT_SUCCESS(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
  BCryptDestroyHash(hash);
  if (!ok) return std::nullopt;
  return digest;
}

bool VerifyWithBuiltinKey(const SignedMessage& signed_message) {
  if (!std::equal(signed_message.key_id.begin(), signed_message.key_id.end(), std::begin(builtin::kKeyId))) {
    return false;  // signed by another key
  }
  const auto digest = Sha256(signed_message.message);
  if (!digest) return false;

  // BCRYPT_RSAPUBLIC_BLOB: header, then exponent and modulus, both big-endian.
  std::uint8_t exponent[4] = {static_cast<std::uint8_t>(builtin::kPublicExponent >> 24),
                              static_cast<std::uint8_t>(builtin::kPublicExponent >> 16),
                              static_cast<std::uint8_t>(builtin::kPublicExponent >> 8),
                              static_cast<std::uint8_t>(builtin::kPublicExponent)};
  std::size_t skip = 0;
  while (skip < 3 && exponent[skip] == 0) ++skip;
  BCRYPT_RSAKEY_BLOB header{};
  header.Magic = BCRYPT_RSAPUBLIC_MAGIC;
  header.BitLength = sizeof(builtin::kModulus) * 8;
  header.cbPublicExp = static_cast<ULONG>(sizeof(exponent) - skip);
  header.cbModulus = sizeof(builtin::kModulus);
  std::vector<std::uint8_t> blob(reinterpret_cast<const std::uint8_t*>(&header),
                                 reinterpret_cast<const std::uint8_t*>(&header) + sizeof(header));
  blob.insert(blob.end(), exponent + skip, exponent + sizeof(exponent));
  blob.insert(blob.end(), std::begin(builtin::kModulus), std::end(builtin::kModulus));

  AlgorithmProvider rsa(BCRYPT_RSA_ALGORITHM);
  if (!rsa.get()) return false;
  Key key;
  if (!BCRYPT_SUCCESS(BCryptImportKeyPair(rsa.get(), nullptr, BCRYPT_RSAPUBLIC_BLOB, key.put(), blob.data(),
                                          static_cast<ULONG>(blob.size()), 0))) {
    return false;
  }
  BCRYPT_PKCS1_PADDING_INFO padding{BCRYPT_SHA256_ALGORITHM};
  std::vector<std::uint8_t> signature = signed_message.signature;
  return BCRYPT_SUCCESS(BCryptVerifySignature(key.get(), &padding, const_cast<PUCHAR>(digest->data()),
                                              static_cast<ULONG>(digest->size()), signature.data(),
                                              static_cast<ULONG>(signature.size()), BCRYPT_PAD_PKCS1));
}

}  // namespace

extern "C" {

std::uint32_t _ASC4_Version() { return kVersion; }

std::int32_t _ASC4_LoadSign4(const char* path) {
  try {
    if (path == nullptr) return 0;
    const auto bytes = ReadWholeFile(path);
    if (!bytes) return 0;
    const auto signed_message = zarnkit::signing::ParseSigned(*bytes);
    return signed_message && VerifyWithBuiltinKey(*signed_message) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
