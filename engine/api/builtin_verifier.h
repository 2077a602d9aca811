// The signature check itself, over bytes in memory: RSA-2048 / PKCS#1 v1.5 / SHA-256 through
// CNG (bcrypt.dll) with the public key of the build's signing key built in. asc4.dll answers
// its callers with it; Zarnkit4.dll checks asc4.dll with it before loading it, as the check
// cannot vouch for itself. Trailer formats: signature_trailer.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zarnkit::signing {

// True when the file's bytes carry a trailer (binary or list form) made by the built-in key.
bool VerifyWithBuiltinKey(std::span<const std::uint8_t> file);

// The same for a file on disk, read whole while writers are shut out (locked_file.h); false
// when it cannot be read or is larger than limits::kMaxSignedFileSize.
bool VerifyFileWithBuiltinKey(const std::wstring& path);

}  // namespace zarnkit::signing
