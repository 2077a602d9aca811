// The CNG kinds of the one handle owner (owned_handle.h): algorithm providers, hashes, keys.
// Apart so that only the users of bcrypt.dll include bcrypt.h and link it.
#pragma once

#include <windows.h>
#include <bcrypt.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/win32/owned_handle.h"

namespace tuvora::win32 {

struct BcryptAlgorithmTraits {
  using Raw = BCRYPT_ALG_HANDLE;
  static Raw None() { return nullptr; }
  static bool IsOpen(Raw raw) { return raw != nullptr; }
  static bool Close(Raw raw) { return BCRYPT_SUCCESS(BCryptCloseAlgorithmProvider(raw, 0)); }
};

// Hashes and keys: destroyed by a call that answers an NTSTATUS.
template <typename Handle, auto DestroyCall>
struct BcryptObjectTraits {
  using Raw = Handle;
  static Raw None() { return nullptr; }
  static bool IsOpen(Raw raw) { return raw != nullptr; }
  static bool Close(Raw raw) { return BCRYPT_SUCCESS(DestroyCall(raw)); }
};

using BcryptAlgorithm = Owned<BcryptAlgorithmTraits>;
using BcryptHash = Owned<BcryptObjectTraits<BCRYPT_HASH_HANDLE, &BCryptDestroyHash>>;
using BcryptKey = Owned<BcryptObjectTraits<BCRYPT_KEY_HANDLE, &BCryptDestroyKey>>;

// The provider of an algorithm (BCRYPT_SHA256_ALGORITHM, ...); empty when it does not open.
inline BcryptAlgorithm OpenBcryptAlgorithm(const wchar_t* id) {
  BcryptAlgorithm algorithm;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(algorithm.put(), id, nullptr, 0))) algorithm.release();
  return algorithm;
}

// The SHA-256 digest of size bytes at data; empty when CNG fails.
inline std::optional<std::array<std::uint8_t, 32>> Sha256Digest(const void* data, std::size_t size) {
  const BcryptAlgorithm sha = OpenBcryptAlgorithm(BCRYPT_SHA256_ALGORITHM);
  if (!sha) return std::nullopt;
  BcryptHash hash;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(sha.get(), hash.put(), nullptr, 0, nullptr, 0, 0))) return std::nullopt;
  std::array<std::uint8_t, 32> digest{};
  if (!BCRYPT_SUCCESS(BCryptHashData(hash.get(), static_cast<PUCHAR>(const_cast<void*>(data)),
                                     static_cast<ULONG>(size), 0)) ||
      !BCRYPT_SUCCESS(BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0))) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace tuvora::win32
