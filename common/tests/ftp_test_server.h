// Where the Windows tests find the FTP test server that ctest starts
// (common/tests/ftp_server.py): its port and its file trees, as Wine's drive Z: shows them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace tuvora::ftp_test {

inline std::string FtpServerStateUnix() {
  const char* binary = std::getenv("TUVORA_BINARY_DIR");
  return std::string(binary ? binary : ".") + "/ftp-server";
}

inline std::wstring UnixToWine(const std::string& unix) {
  std::wstring path = L"Z:";
  for (char c : unix) path += (c == '/') ? L'\\' : static_cast<wchar_t>(c);
  return path;
}

// 0 when the server was not started.
inline uint16_t FtpServerPort() {
  std::ifstream file(UnixToWine(FtpServerStateUnix() + "/port").c_str());
  int port = 0;
  file >> port;
  return static_cast<uint16_t>(port);
}

// The tree served to "update@<tree>.test", with a final backslash.
inline std::wstring FtpServerTree(const std::string& tree) {
  return UnixToWine(FtpServerStateUnix() + "/roots/" + tree + "/");
}

inline std::string FtpUser(const std::string& tree) { return "update@" + tree + ".test"; }

// "update@pause.test": whether the server has stopped halfway through "pause.AVB", and what
// lets it go on.
inline bool FtpServerPaused() {
  return GetFileAttributesW(UnixToWine(FtpServerStateUnix() + "/pause.waiting").c_str()) != INVALID_FILE_ATTRIBUTES;
}
inline void ReleaseFtpServer() {
  std::ofstream(UnixToWine(FtpServerStateUnix() + "/pause.release").c_str()) << "go on";
}

}  // namespace tuvora::ftp_test
