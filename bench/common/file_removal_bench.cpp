// Benchmark (not a test): deleting found files through a handle checked to
// be the very file (DeleteFoundFile) against a plain DeleteFileW by name, on
// the same number of fresh files. Rounds alternate between the two so that
// a busy machine slows both alike; each figure is the median round.
//
//   file_removal_bench.exe [files rounds]      defaults 2000 5
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/common/bench_clock.h"
#include "bench/common/bench_files.h"
#include "common/win32/files/file_removal.h"

namespace {

void MakeFiles(const std::wstring& folder, int files) {
  for (int i = 0; i < files; ++i) {
    HANDLE file = CreateFileW((folder + L"\\f" + std::to_wstring(i) + L".tmp").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int files = argc > 1 ? std::max(1, _wtoi(argv[1])) : 2000;
  const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"TuvoraFileRemovalBench-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);

  std::vector<double> checked, plain;
  int checkedDeleted = 0, plainDeleted = 0;
  for (int round = 0; round < rounds; ++round) {
    MakeFiles(folder, files);
    checked.push_back(tuvora::bench::Seconds([&] {
      for (int i = 0; i < files; ++i) {
        const std::wstring path = folder + L"\\f" + std::to_wstring(i) + L".tmp";
        if (tuvora::DeleteFoundFile(path) == tuvora::FileRemoval::Deleted) ++checkedDeleted;
      }
    }));
    MakeFiles(folder, files);
    plain.push_back(tuvora::bench::Seconds([&] {
      for (int i = 0; i < files; ++i) {
        const std::wstring path = folder + L"\\f" + std::to_wstring(i) + L".tmp";
        if (DeleteFileW(path.c_str())) ++plainDeleted;
      }
    }));
  }
  tuvora::bench::DeleteFolderTree(folder);

  const double checkedMs = Median(checked) * 1000, plainMs = Median(plain) * 1000;
  std::printf("# %d rounds of %d files; deleted %d checked, %d plain\n", rounds, files, checkedDeleted, plainDeleted);
  std::printf("way, median ms per round, us per file, ratio to DeleteFileW\n");
  std::printf("DeleteFoundFile, %.1f, %.1f, %.2f\n", checkedMs, checkedMs * 1000 / files, checkedMs / plainMs);
  std::printf("DeleteFileW, %.1f, %.1f, 1.00\n", plainMs, plainMs * 1000 / files);
  return 0;
}
