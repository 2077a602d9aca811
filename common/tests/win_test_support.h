// Helpers of the engine's and the plug-ins' Windows tests: the test's own folder, scratch
// folders, file copies, zarnctl.exe runs.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/win32/owned_handle.h"
#include "common/win32/wide_text.h"

namespace zarnkit::test {

inline std::wstring ModuleFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

inline std::string Narrow(const std::wstring& text) { return tuvora::win32::WideToAnsi(text); }

inline std::vector<std::uint8_t> ReadBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The bytes of a file that another handle may hold with any access: the engine holds each
// file it makes for a container's member or a mail item for reading and deleting while the
// item is scanned, so a look at it from a callback shares both.
inline std::vector<std::uint8_t> ReadSharedBytes(const std::wstring& path) {
  std::vector<std::uint8_t> bytes;
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char chunk[64 * 1024];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  CloseHandle(file);
  return bytes;
}

inline void WriteBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good());
}

inline void WriteText(const std::wstring& path, const std::string& text) {
  WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A parameterised case's title as a test name: letters and digits kept, the rest '_'.
inline std::string TestName(std::string title) {
  for (char& c : title) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return title;
}

// Removes a folder tree made by a test (no reparse points are ever made here).
inline void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(folder + name + L"\\");
      } else {
        SetFileAttributesW((folder + name).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW((folder + name).c_str());
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

// A fresh folder under the system's temporary folder, removed with the object.
// The ANSI names of the files (not folders) in a folder (path ending with a backslash), sorted.
inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

#ifdef TUVORA_FIXTURES_DIR
// A folder of the shared fixtures as Wine's drive Z: shows it, with its trailing backslash.
inline std::string FixtureFolder(const char* part) {
  std::string path = std::string("Z:") + TUVORA_FIXTURES_DIR + "/" + part + "/";
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}
#endif

class ScratchFolder {
 public:
  explicit ScratchFolder(const wchar_t* tag) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + L"zarnkit-" + tag + L"-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    RemoveTree(path_);
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() { RemoveTree(path_); }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

// zarnctl.exe beside the test run as a user runs it, stdout and stderr captured through a pipe.
struct ProgramRun {
  DWORD exit_code = 0xFFFFFFFF;
  std::string out;
};

inline ProgramRun RunZarnctl(const std::wstring& arguments) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  ProgramRun run;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return run;
  tuvora::win32::KernelHandle reader(read_end), writer(write_end);
  SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writer.get();
  startup.hStdError = writer.get();
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  const std::wstring exe = ModuleFolder() + L"zarnctl.exe";
  std::wstring command = L"\"" + exe + L"\" " + arguments;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &process)) {
    return run;
  }
  tuvora::win32::KernelHandle process_handle(process.hProcess), thread_handle(process.hThread);
  writer.Close();
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(reader.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) run.out.append(buffer, got);
  WaitForSingleObject(process_handle.get(), 30000);
  GetExitCodeProcess(process_handle.get(), &run.exit_code);
  return run;
}

}  // namespace zarnkit::test
