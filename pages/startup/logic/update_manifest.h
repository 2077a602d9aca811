// What the online update makes of the server's manifest "updates.set" and of
// the base list it fetches, without Windows: which lines name a file to fetch,
// the progress window's file label, and the base list's "Base/" prefixes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tuvora::startup {

inline constexpr wchar_t kUpdateIndexFile[] = L"updates.set";
inline constexpr char kBaseListPrefix[] = "Base/";

enum class UpdateFileKind { kBase, kLibrary, kText };

struct ManifestEntry {
  std::wstring name;  // server-side name, also the file name in the update folder
  UpdateFileKind kind = UpdateFileKind::kText;
  int32_t size = 0;   // the listed size in bytes, never 0
};

// Whether a manifest name is a plain file name this program may create: not
// empty, no folder part, none of the two dot names, no character below 32 nor
// any of <>:"/\|?*, no trailing dot or blank, no device name, and short enough
// that the update folder plus the name (and ".part") fits in MAX_PATH.
bool IsPlainUpdateFileName(std::wstring_view name, size_t folderLength);

// One manifest line: "name,...,size". Empty for a line without a comma, a name
// that is not plain, an extension other than .AVB, .DLL or .TXT (any case), or
// a size that is no decimal 32-bit integer or 0.
std::optional<ManifestEntry> ParseManifestLine(std::wstring_view line, size_t folderLength);

// Whether a listed base or library is already present: its local copy (size
// -1 when there is none) has exactly the listed size. Texts are always fetched.
bool AlreadyPresent(const ManifestEntry& entry, int64_t localSize);

// Whether a file the server announces at announced bytes may be fetched into
// a disk with freeBytes free: never above maxBytes, and only when reserveBytes
// stay free beside it. An announced size below 0 (unknown) never fits.
enum class DownloadRoom { kFits, kTooLarge, kNoRoom };
DownloadRoom CheckDownload(int64_t announced, uint64_t freeBytes, int64_t maxBytes, uint64_t reserveBytes);

// The progress window's label for a file: "<Update> <name> (<size div 1024> kb)".
std::wstring FileLabel(std::wstring_view updateText, std::wstring_view name, int64_t serverSize);

// The lines of a text file as the platform's text list reads them: split at
// CR LF, LF or CR; a last line without a line end counts; no line for an empty text.
std::vector<std::string> TextLines(std::string_view text);

// The base list with "Base/" before every line (empty and comment lines too),
// each line ended by CR LF.
std::string PrefixBaseList(std::string_view list);

// The update server's login setting as it may reach the control connection:
// printable ASCII without blanks, at most 128 characters. (Its host name
// setting is a plain host name, common/host_name.h.)
bool IsPlainLoginText(std::string_view user);

}  // namespace tuvora::startup
