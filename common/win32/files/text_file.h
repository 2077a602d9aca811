// Whole-file reads and writes and the ANSI code page, for the .reg files
// the registry editor reads and writes. Unicode paths throughout.
#pragma once

#include <windows.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tuvora {

// The file's bytes; nothing when it cannot be read or is larger than maxBytes.
std::optional<std::string> ReadFileBytes(const std::wstring& path, size_t maxBytes);

// How a file is written: replacing what is there, or only when it is new.
enum class WriteMode { Replace, CreateNew };

// Writes and flushes the bytes; answers ERROR_SUCCESS or the system's error
// (ERROR_FILE_EXISTS when CreateNew finds the file). A failed write leaves no
// partial file behind.
DWORD WriteFileBytes(const std::wstring& path, std::string_view bytes, WriteMode mode);

// ANSI code page text to Unicode.
std::wstring DecodeAnsi(std::string_view bytes);
// The text in the ANSI code page when every character converts exactly
// (no best-fit or default characters); nothing otherwise.
std::optional<std::string> EncodeAnsiExact(const std::wstring& text);
bool IsExactAnsi(const std::wstring& text);

// A text file's lines, its encoding told by its byte-order mark.
std::optional<std::vector<std::wstring>> LoadTextLines(const std::wstring& path, size_t maxBytes);
// Saves lines as UTF-16LE with byte-order mark, each ended by CR LF.
DWORD SaveUtf16Lines(const std::wstring& path, std::span<const std::wstring> lines, WriteMode mode);

bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);

}  // namespace tuvora
