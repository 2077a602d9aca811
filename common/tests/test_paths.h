// Paths the Windows tests share: the source tree as Wine sees it, and a
// fresh scratch folder per test process.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tuvora::test {

// TUVORA_SOURCE_DIR is a Unix path: Wine maps it under the drive Z:.
inline std::wstring SourceDir() {
  const char* unix = std::getenv("TUVORA_SOURCE_DIR");
  std::wstring path = L"Z:";
  for (const char* p = unix ? unix : ""; *p; ++p) path += (*p == '/') ? L'\\' : static_cast<wchar_t>(*p);
  return path + L"\\";
}

// The folder of the running test executable, with a final backslash.
inline std::wstring ExeDir() {
  wchar_t buffer[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring path = buffer;
  return path.substr(0, path.rfind(L'\\') + 1);
}

// A new empty folder under the temp folder, with a final backslash.
inline std::wstring ScratchDir(const wchar_t* tag) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::wstring dir = std::wstring(temp) + L"tuvora-" + tag + L"-" + std::to_wstring(GetCurrentProcessId()) +
                     L"-" + std::to_wstring(GetTickCount64()) + L"\\";
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

inline std::string ReadAll(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::wstring& path, const std::string& content) {
  std::ofstream(std::filesystem::path(path), std::ios::binary) << content;
}

}  // namespace tuvora::test
