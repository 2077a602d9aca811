#include "common/win32/files/file_placement.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/path_text.h"
#include "common/win32/files/file_io.h"
#include "common/win32/files/file_removal.h"
#include "common/win32/files/found_file.h"
#include "common/win32/proc_address.h"

namespace tuvora {
namespace {

// Names tried for the new file beside a target before giving up (others may
// be left by a program that was ended halfway).
constexpr int kScratchNames = 16;
// The longest name a rename or a new file in a folder is asked for (a file name is at most 255
// characters).
constexpr std::size_t kMaxNameBytes = 255 * sizeof(wchar_t);

// NtSetInformationFile and what its rename needs, looked up in ntdll at run time.
struct IoStatus {
  union {
    LONG status;
    void* pointer;
  };
  ULONG_PTR information;
};
using NtSetInformationFileCall = LONG(WINAPI*)(HANDLE file, IoStatus* status, void* information, ULONG length,
                                               int informationClass);
using NtStatusToErrorCall = ULONG(WINAPI*)(LONG status);
constexpr int kFileRenameInformation = 10;

// NtCreateFile and its object name, for a file made relative to a folder handle.
struct CountedName {
  USHORT length;
  USHORT maximum_length;
  wchar_t* buffer;
};
struct ObjectAttributes {
  ULONG length;
  HANDLE root_directory;
  CountedName* object_name;
  ULONG attributes;
  void* security_descriptor;
  void* security_quality_of_service;
};
using NtCreateFileCall = LONG(WINAPI*)(HANDLE* file, ACCESS_MASK access, ObjectAttributes* attributes,
                                       IoStatus* status, LARGE_INTEGER* allocation, ULONG file_attributes, ULONG share,
                                       ULONG disposition, ULONG options, void* extended, ULONG extended_length);
constexpr ULONG kObjCaseInsensitive = 0x40;
constexpr ULONG kFileCreate = 2;  // fails when the name is taken
constexpr ULONG kFileNonDirectoryFile = 0x40;
constexpr ULONG kFileSynchronousIoNonAlert = 0x20;
constexpr LONG kStatusObjectNameCollision = static_cast<LONG>(0xC0000035);

// The native calls above, looked up once (nullptr: this ntdll lacks one).
struct NtFileCalls {
  NtCreateFileCall create = nullptr;
  NtSetInformationFileCall set_information = nullptr;
  NtStatusToErrorCall to_win32_error = nullptr;
};
const NtFileCalls& Nt() {
  static const NtFileCalls calls = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return NtFileCalls{ProcAddress<NtCreateFileCall>(ntdll, "NtCreateFile"),
                       ProcAddress<NtSetInformationFileCall>(ntdll, "NtSetInformationFile"),
                       ProcAddress<NtStatusToErrorCall>(ntdll, "RtlNtStatusToDosError")};
  }();
  return calls;
}

// A failed native call's status as the last error, as CreateFileW would say it: ERROR_FILE_EXISTS
// for a name taken (CREATE_NEW's answer, where the status maps to ERROR_ALREADY_EXISTS), else the
// system's reason (ERROR_NOT_SAME_DEVICE and the like).
void SetLastErrorOf(LONG status) {
  SetLastError(status == kStatusObjectNameCollision ? ERROR_FILE_EXISTS : Nt().to_win32_error(status));
}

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

Placement RenameHeldFile(HANDLE file, const std::wstring& to, bool replace) {
  const std::wstring folderPath = UpToLastBackslash(to);
  const std::wstring name = to.substr(folderPath.size());
  if (name.empty() || name.size() * sizeof(wchar_t) > kMaxNameBytes) return Placement::kFailed;
  // The folder is held from its check to the rename: the file goes into it, whatever its path names by then.
  const win32::KernelHandle folder(CreateFileW(folderPath.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                               nullptr));
  if (!folder || !HandleIsAt(folder.get(), folderPath, /*folder=*/true)) return Placement::kRefused;
  switch (OccupantOf(to)) {
    case Occupant::kNothing:
      break;
    case Occupant::kPlainFile:
      if (!replace) return Placement::kRefused;
      break;
    case Occupant::kOther:
      return Placement::kRefused;
    case Occupant::kUnknown:
      return Placement::kFailed;
  }
  // Under Wine the rename goes by the name the file was opened with: whatever was put at that name
  // since (a link) would be moved in the file's stead, and a plain file at `to` replaced by it.
  if (!StillAtItsName(file)) return Placement::kRefused;
  const NtFileCalls& nt = Nt();
  if (!nt.set_information || !nt.to_win32_error) return Placement::kFailed;
  // The name relative to the held folder (the native call takes it so; the Win32 one makes it a full path).
  // A rename replaces the name itself: even a link put at `to` meanwhile is replaced, never written through.
  std::vector<std::uint8_t> buffer(offsetof(FILE_RENAME_INFO, FileName) + name.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = replace ? TRUE : FALSE;
  rename->RootDirectory = folder.get();
  rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, name.data(), name.size() * sizeof(wchar_t));
  IoStatus io{};
  const LONG status =
      nt.set_information(file, &io, buffer.data(), static_cast<ULONG>(buffer.size()), kFileRenameInformation);
  if (status < 0) {
    SetLastErrorOf(status);
    return Placement::kFailed;
  }
  return HandleIsAt(file, to, /*folder=*/false) ? Placement::kPlaced : Placement::kRefused;
}

win32::KernelHandle CreateNewFileIn(HANDLE folder, const std::wstring& name, DWORD access, DWORD share) {
  const NtFileCalls& nt = Nt();
  const bool plain_name = !name.empty() && name.size() * sizeof(wchar_t) <= kMaxNameBytes &&
                          name.find_first_of(L"\\/:") == std::wstring::npos && name != L"." && name != L"..";
  if (!nt.create || !nt.to_win32_error || !folder || !plain_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  std::wstring buffer = name;
  CountedName counted{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                      static_cast<USHORT>(name.size() * sizeof(wchar_t)), buffer.data()};
  ObjectAttributes attributes{sizeof(ObjectAttributes), folder, &counted, kObjCaseInsensitive, nullptr, nullptr};
  IoStatus io{};
  HANDLE file = nullptr;
  const LONG status = nt.create(&file, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &io, nullptr,
                                FILE_ATTRIBUTE_NORMAL, share, kFileCreate,
                                kFileNonDirectoryFile | kFileSynchronousIoNonAlert, nullptr, 0);
  if (status < 0) {
    SetLastErrorOf(status);
    return {};
  }
  return win32::KernelHandle(file);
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
    if (!WriteAll(file.get(), bytes) || !FlushFileBuffers(file.get())) {
      MarkDeleted(file.get());  // the new file, never renamed: nothing else at its name
      return Placement::kFailed;
    }
    const Placement placed = RenameHeldFile(file.get(), path, /*replace=*/true);
    if (placed != Placement::kPlaced) {
      // Closed first (a refused rename may have left it leading elsewhere), then deleted by name if still there.
      file.reset();
      DeleteFoundFile(scratch);
    }
    return placed;
  }
  return Placement::kFailed;
}

std::optional<std::string> ReadFoundFile(const std::wstring& path, std::size_t maxBytes) {
  win32::KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file || !HandleIsAt(file.get(), path, /*folder=*/false)) return std::nullopt;
  const std::optional<std::size_t> size = SizeWithin(file.get(), maxBytes);
  if (!size) return std::nullopt;
  std::string bytes(*size, '\0');
  if (!ReadAll(file.get(), bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

}  // namespace tuvora
