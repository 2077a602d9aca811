/*
 * Reads and writes whole files by path. ReadFileBytes refuses a file larger than maxBytes and
 * returns what it still holds. WriteFileBytes creates the file or truncates it, writes and
 * flushes, and deletes it by path when any step fails. LoadTextLines and SaveUtf16Lines wrap these
 * two: one decodes the bytes through the ANSI code page, the other encodes the lines as UTF-16 LE.
 */
#include "common/win32/files/text_file.h"

#include "common/reg_script.h"
#include "common/win32/files/file_io.h"
#include "common/win32/files/file_removal.h"
#include "common/win32/owned_handle.h"
#include "common/win32/wide_text.h"

namespace tuvora {

std::optional<std::string> ReadFileBytes(const std::wstring& path, size_t maxBytes) {
  win32::KernelHandle file(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  // A file larger than maxBytes gives nothing here rather than its first maxBytes bytes.
  const std::optional<size_t> size = SizeWithin(file.get(), maxBytes);
  if (!size) return std::nullopt;
  std::string bytes(*size, '\0');
  // A file cut shorter since its size was asked gives what it still holds.
  const std::optional<size_t> read = ReadUpTo(file.get(), bytes.data(), bytes.size());
  if (!read) return std::nullopt;
  bytes.resize(*read);
  return bytes;
}

DWORD WriteFileBytes(const std::wstring& path, std::string_view bytes, WriteMode mode) {
  DWORD error = ERROR_SUCCESS;
  {
    win32::KernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                         mode == WriteMode::CreateNew ? CREATE_NEW : CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return GetLastError();
    if (!WriteAll(file.get(), bytes)) {
      // A write that takes nothing may leave no last error, so ERROR_WRITE_FAULT is reported and a
      // failure never returns ERROR_SUCCESS.
      error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    } else if (!FlushFileBuffers(file.get())) {
      error = GetLastError();
    }
  }
  // DeleteFoundFile removes only a plain file at exactly this path, never a link's target.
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
