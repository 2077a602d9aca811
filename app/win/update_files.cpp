/*
 * Implements the update folder's file operations and the two checks on downloads. List gathers the
 * folder's names, and Delete removes one file. CopyOver reads a file up to the update size limit,
 * lets the caller's accept test see its bytes, and only then places it. A library is trusted only
 * when WinVerifyTrust accepts its signature and the SHA-256 of the signer's certificate matches a
 * build pin. A base is checked with the engine's built-in key.
 */
#include "app/win/update_files.h"

#include <windows.h>
#include <bcrypt.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <algorithm>

#include "common/limits.h"
#include "common/win32/bcrypt_handles.h"
#include "common/win32/files/file_placement.h"
#include "common/win32/files/file_removal.h"
#include "common/win32/owned_handle.h"
#include "engine/api/builtin_verifier.h"

namespace tuvora::app {

bool WindowsUpdateFiles::List(const std::wstring& folder, std::vector<UpdateEntry>& entries) {
  entries.clear();
  // A folder that is a link leads somewhere else: nothing there is a download of ours.
  if (!IsPlainFolder(folder)) return false;
  WIN32_FIND_DATAW data{};
  const std::wstring pattern = folder + L"*.*";
  const win32::FindHandle find(
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
  if (!find) return false;
  do {
    // Every name found is kept, folders included, together with whether it is a folder.
    entries.push_back({data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(find.get(), &data));
  return true;
}

bool WindowsUpdateFiles::CopyOver(const std::wstring& from, const std::wstring& to, const Accept& accept) {
  const auto bytes = ReadFoundFile(from, static_cast<std::size_t>(limits::kMaxUpdateFileBytes));
  // A file that cannot be read within the limit, or that accept rejects, is left unplaced; an
  // empty accept takes any bytes.
  if (!bytes || (accept && !accept(*bytes))) return false;
  return PlaceFile(to, *bytes) == Placement::kPlaced;
}

bool WindowsUpdateFiles::Delete(const std::wstring& path) { return DeleteFoundFile(path) == FileRemoval::Deleted; }

void WindowsUpdateFiles::Pump() {
  if (pump_) pump_();
}

std::optional<Sha256> VerifiedSignerHash(const std::wstring& path) {
  WINTRUST_FILE_INFO file{};
  file.cbStruct = sizeof(file);
  file.pcwszFilePath = path.c_str();
  WINTRUST_DATA trust{};
  trust.cbStruct = sizeof(trust);
  trust.dwUIChoice = WTD_UI_NONE;
  trust.fdwRevocationChecks = WTD_REVOKE_NONE;
  trust.dwUnionChoice = WTD_CHOICE_FILE;
  trust.pFile = &file;
  trust.dwStateAction = WTD_STATEACTION_VERIFY;
  // Revocation is not checked and URL retrieval is limited to the cache, so verification does not
  // go online.
  trust.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;

  std::optional<Sha256> result;
  if (WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust) == ERROR_SUCCESS) {
    // The leaf of the signer's chain is the certificate that made the signature.
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(trust.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* cert = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (cert && cert->pCert && cert->pCert->pbCertEncoded) {
      result = win32::Sha256Digest(cert->pCert->pbCertEncoded, cert->pCert->cbCertEncoded);
    }
  }
  // The close call runs whether or not verification succeeded, and it releases the state that the
  // verify call kept.
  trust.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  return result;
}

bool PinnedSignerTrust::Trusted(const std::wstring& path) {
  const auto hash = VerifiedSignerHash(path);
  // Without a verified signature, or with an empty pin list, nothing is trusted.
  return hash && std::find(pins_.begin(), pins_.end(), *hash) != pins_.end();
}

bool EngineKeyBaseTrust::Signed(std::string_view bytes) {
  return zarnkit::signing::VerifyWithBuiltinKey(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace tuvora::app
