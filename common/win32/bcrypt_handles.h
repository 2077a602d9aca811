// The CNG kinds of the one handle owner (owned_handle.h): algorithm providers, hashes, keys.
// Apart so that only the users of bcrypt.dll include bcrypt.h and link it.
#pragma once

#include <windows.h>
#include <bcrypt.h>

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

}  // namespace tuvora::win32
