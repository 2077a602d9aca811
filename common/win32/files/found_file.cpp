#include "common/win32/files/found_file.h"

#include <winternl.h>

#include <vector>

#include "common/path_text.h"
#include "common/win32/owned_handle.h"

namespace tuvora {
namespace {

// Answers what a path-taking call writes into a buffer it sizes itself
// (length without the NUL on success, the size needed otherwise); empty on
// failure.
template <typename Call>
std::wstring GrowingBuffer(Call call) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length + 1);
  }
  return std::wstring();
}

// The path as the system spells the file it names: absolute, long names for
// short ones, no "\\?\" prefix, no final backslash (but a drive root's).
// Links are not followed.
std::wstring SpelledOut(const std::wstring& path) {
  const std::wstring full = GrowingBuffer(
      [&](wchar_t* out, DWORD size) { return GetFullPathNameW(path.c_str(), size, out, nullptr); });
  if (full.empty()) return std::wstring();
  std::wstring spelled = full;
  // A generated short name always holds a "~"; looking up long names costs a
  // folder search per component, so only such a path pays for it.
  if (full.find(L'~') != std::wstring::npos) {
    const std::wstring longName =
        GrowingBuffer([&](wchar_t* out, DWORD size) { return GetLongPathNameW(full.c_str(), out, size); });
    if (!longName.empty()) spelled = longName;
  }
  spelled = WithoutLongPathPrefix(spelled);
  if (spelled.size() > 3 && spelled.back() == L'\\') spelled.pop_back();
  return spelled;
}

// The path of the file or folder the handle is open on, links resolved.
std::wstring FinalPath(HANDLE handle) {
  std::wstring final = WithoutLongPathPrefix(GrowingBuffer([&](wchar_t* out, DWORD size) {
    return GetFinalPathNameByHandleW(handle, out, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }));
  if (final.size() > 3 && final.back() == L'\\') final.pop_back();
  return final;
}

bool SamePathIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                            static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

bool HandleIsAt(HANDLE handle, const std::wstring& path, bool folder) {
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return false;
  if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
  if (((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) return false;
  return SamePathIgnoringCase(FinalPath(handle), SpelledOut(path));
}

std::optional<FileStamp> StampOf(HANDLE file) {
  // The file index through the native query: the system's own call that gives it
  // (GetFileInformationByHandle) asks for the volume's serial number as well.
  using QueryInformationFile = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
  static const auto query = reinterpret_cast<QueryInformationFile>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
  constexpr ULONG kFileInternalInformation = 6;
  IO_STATUS_BLOCK io = {};
  LARGE_INTEGER index = {};
  FILE_BASIC_INFO basic = {};
  FILE_STANDARD_INFO standard = {};
  if (!query || query(file, &io, &index, sizeof index, kFileInternalInformation) < 0 ||
      !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)) {
    return std::nullopt;
  }
  FileStamp stamp;
  stamp.index = static_cast<std::uint64_t>(index.QuadPart);
  stamp.change_time = static_cast<std::uint64_t>(basic.ChangeTime.QuadPart);
  stamp.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
  stamp.last_write = static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart);
  return stamp;
}

bool SameFile(HANDLE a, HANDLE b) {
  const std::optional<FileStamp> first = StampOf(a);
  return first && first == StampOf(b);
}

bool StillAtItsName(HANDLE handle) {
  const std::wstring name = FinalPath(handle);
  if (name.empty()) return false;
  const win32::KernelHandle atName(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return atName && SameFile(handle, atName.get());
}

}  // namespace tuvora
