// startup_rows_dump.exe OUTPUT: writes the system's major version and then
// every row of the seven sources, one line each as
// user|program|location|tag|name, to OUTPUT (UTF-16LE). The sources' test
// runs it under two Windows versions, which Wine chooses per exe name.
#include <windows.h>

#include <string>
#include <vector>

#include "common/win32/files/text_file.h"
#include "common/win32/program/program_entry.h"
#include "pages/startup/win32/startup_sources.h"

int wmain(int argc, wchar_t** argv) {
  using namespace tuvora::startup;
  if (argc != 2) return 2;
  const int version = tuvora::SystemMajorVersion();
  const StartupFolders folders = InitStartupFolders();
  StartupList list;
  ReadStartupSources(list, {GetCurrentUser(), L"All users"}, folders, version, [] {});
  std::vector<std::wstring> lines{L"version=" + std::to_wstring(version),
                                  L"folders=" + folders.user + L"|" + folders.common};
  for (const StartupRow& row : list.rows()) {
    lines.push_back(row.user + L"|" + row.program + L"|" + row.location + L"|" + row.tag + L"|" + row.name);
  }
  return tuvora::SaveUtf16Lines(argv[1], lines, tuvora::WriteMode::Replace) == ERROR_SUCCESS ? 0 : 1;
}
