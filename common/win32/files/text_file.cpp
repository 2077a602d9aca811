#include "common/win32/files/text_file.h"

#include "common/reg_script.h"
#include "common/win32/files/file_removal.h"
#include "common/win32/owned_handle.h"
#include "common/win32/wide_text.h"

#include <algorithm>

namespace tuvora {

std::optional<std::string> ReadFileBytes(const std::wstring& path, size_t maxBytes) {
  win32::KernelHandle file(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
    return std::nullopt;
  }
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD read = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    if (!ReadFile(file.get(), bytes.data() + done, chunk, &read, nullptr)) return std::nullopt;
    if (read == 0) break;
    done += read;
  }
  bytes.resize(done);
  return bytes;
}

DWORD WriteFileBytes(const std::wstring& path, std::string_view bytes, WriteMode mode) {
  DWORD error = ERROR_SUCCESS;
  {
    win32::KernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                         mode == WriteMode::CreateNew ? CREATE_NEW : CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return GetLastError();
    size_t done = 0;
    while (done < bytes.size() && error == ERROR_SUCCESS) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
      if (!WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
        error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
      }
      done += written;
    }
    if (error == ERROR_SUCCESS && !FlushFileBuffers(file.get())) error = GetLastError();
  }
  if (error != ERROR_SUCCESS) DeleteFoundFile(path);
  return error;
}

std::wstring DecodeAnsi(std::string_view bytes) { return win32::AnsiToWide(bytes); }

std::optional<std::string> EncodeAnsiExact(const std::wstring& text) { return win32::NarrowExact(text, CP_ACP); }

bool IsExactAnsi(const std::wstring& text) { return EncodeAnsiExact(text).has_value(); }

std::optional<std::vector<std::wstring>> LoadTextLines(const std::wstring& path, size_t maxBytes) {
  const std::optional<std::string> bytes = ReadFileBytes(path, maxBytes);
  if (!bytes) return std::nullopt;
  return DecodeTextLines(*bytes, DecodeAnsi);
}

DWORD SaveUtf16Lines(const std::wstring& path, std::span<const std::wstring> lines, WriteMode mode) {
  return WriteFileBytes(path, EncodeUtf16LeLines(lines), mode);
}

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace tuvora
