#include "common/win32/file_placement.h"

#include <windows.h>

#include "common/path_text.h"
#include "common/win32/file_removal.h"
#include "common/win32/found_file.h"

namespace tuvora {
namespace {

// Names tried for the new file beside a target before giving up (others may
// be left by a program that was ended halfway).
constexpr int kScratchNames = 16;

// What stands at path: nothing, a plain file at exactly that path, or
// something else (a link, a folder, a file reached through a folder link);
// nothing known when it cannot be asked.
enum class Occupant { kNothing, kPlainFile, kOther, kUnknown };

// A file or folder opened for its attributes alone, without following a link.
win32::KernelHandle OpenEntry(const std::wstring& path) {
  return win32::KernelHandle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                         nullptr));
}

Occupant OccupantOf(const std::wstring& path) {
  const win32::KernelHandle entry = OpenEntry(path);
  if (!entry) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Occupant::kNothing : Occupant::kUnknown;
  }
  return HandleIsAt(entry.get(), path, /*folder=*/false) ? Occupant::kPlainFile : Occupant::kOther;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool IsPlainFolder(const std::wstring& folder) {
  if (folder.empty()) return false;
  const win32::KernelHandle entry = OpenEntry(folder);
  return entry && HandleIsAt(entry.get(), folder, /*folder=*/true);
}

Placement CreateFreshFile(const std::wstring& path, win32::KernelHandle& file) {
  file.reset();
  if (!IsPlainFolder(UpToLastBackslash(path))) return Placement::kRefused;
  // CREATE_NEW never opens what is there, a link (also one leading nowhere) included.
  // The handle's own checks below read its attributes, and a refused one is deleted through it.
  win32::KernelHandle created(CreateFileW(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!created) return GetLastError() == ERROR_FILE_EXISTS ? Placement::kRefused : Placement::kFailed;
  // The folder may have been swapped for a link since it was checked.
  if (!HandleIsAt(created.get(), path, /*folder=*/false)) {
    MarkDeleted(created.get());
    return Placement::kRefused;
  }
  file = std::move(created);
  return Placement::kPlaced;
}

Placement RenameOver(const std::wstring& from, const std::wstring& to) {
  if (!IsPlainFolder(UpToLastBackslash(to))) return Placement::kRefused;
  switch (OccupantOf(to)) {
    case Occupant::kNothing:
    case Occupant::kPlainFile:
      break;
    case Occupant::kOther:
      return Placement::kRefused;
    case Occupant::kUnknown:
      return Placement::kFailed;
  }
  // A rename replaces the name itself: even a link put there meanwhile is
  // replaced, never written through.
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? Placement::kPlaced
             : Placement::kFailed;
}

Placement PlaceFile(const std::wstring& path, std::string_view bytes) {
  if (!IsPlainFolder(UpToLastBackslash(path))) return Placement::kRefused;
  if (OccupantOf(path) == Occupant::kOther) return Placement::kRefused;
  for (int n = 0; n < kScratchNames; ++n) {
    const std::wstring scratch = path + L".~" + std::to_wstring(n);
    win32::KernelHandle file;
    const Placement created = CreateFreshFile(scratch, file);
    if (created == Placement::kRefused && OccupantOf(scratch) != Occupant::kNothing) continue;  // taken: the next

    if (created != Placement::kPlaced) return created;
    const bool written = WriteAll(file.get(), bytes) && FlushFileBuffers(file.get());
    if (!file.Close() || !written) {
      DeleteFoundFile(scratch);
      return Placement::kFailed;
    }
    const Placement placed = RenameOver(scratch, path);
    if (placed != Placement::kPlaced) DeleteFoundFile(scratch);
    return placed;
  }
  return Placement::kFailed;
}

std::optional<std::string> ReadFoundFile(const std::wstring& path, std::size_t maxBytes) {
  win32::KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file || !HandleIsAt(file.get(), path, /*folder=*/false)) return std::nullopt;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data() + done, chunk, &read, nullptr) || read == 0) return std::nullopt;
    done += read;
  }
  return bytes;
}

}  // namespace tuvora
