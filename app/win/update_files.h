// The update folder on the real file system, and the checks of downloads:
// a library's Authenticode signature must be accepted by WinVerifyTrust AND
// the SHA-256 of the signer's certificate must be one of the pins the program
// was built with (WinVerifyTrust alone accepts any self-signed signature on
// some systems); a base must carry a signature of the engine's own key.
// Files are read, written and deleted without following links
// (common/win32/files/file_placement.h, file_removal.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "app/core/update_apply.h"

namespace tuvora::app {

using Sha256 = std::array<std::uint8_t, 32>;

class WindowsUpdateFiles final : public UpdateFileSystem {
 public:
  explicit WindowsUpdateFiles(std::function<void()> pump) : pump_(std::move(pump)) {}
  bool List(const std::wstring& folder, std::vector<UpdateEntry>& entries) override;
  bool CopyOver(const std::wstring& from, const std::wstring& to, const Accept& accept) override;
  bool Delete(const std::wstring& path) override;
  void Pump() override;

 private:
  std::function<void()> pump_;
};

// SHA-256 of the DER certificate that signed the file, when WinVerifyTrust
// accepts its signature; nothing otherwise.
std::optional<Sha256> VerifiedSignerHash(const std::wstring& path);

class PinnedSignerTrust final : public LibraryTrust {
 public:
  explicit PinnedSignerTrust(std::span<const Sha256> pins) : pins_(pins) {}
  bool Trusted(const std::wstring& path) override;

 private:
  std::span<const Sha256> pins_;
};

// The engine's own check of a base (the signature check it makes before it loads one).
class EngineKeyBaseTrust final : public BaseTrust {
 public:
  bool Signed(std::string_view bytes) override;
};

// The pins of this build (cmake: TUVORA_UPDATE_SIGNER_PINS). Empty unless the
// build names its release signer: then no downloaded library is ever applied.
std::span<const Sha256> BuildSignerPins();

}  // namespace tuvora::app
