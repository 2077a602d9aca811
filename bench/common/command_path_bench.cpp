// 1,000,000 CommandToFilePath calls over typical registry commands, against
// a peer measured in the same run: upper-casing the same texts (the least
// any path rule does with each text).
#include <cstdio>
#include <string>
#include <vector>

#include "bench/common/bench_clock.h"
#include "common/path_text.h"

int main() {
  using namespace tuvora;
  constexpr size_t kCalls = 1000000;
  // The folder set is filled once, outside both timed loops, so only the conversions are measured;
  // each folder is given with its final backslash.
  FolderSet folders;
  folders.windows = L"C:\\Windows\\";
  folders.programFiles = L"C:\\Program Files\\";
  folders.programFilesX86 = L"C:\\Program Files (x86)\\";
  folders.commonFiles = L"C:\\Program Files\\Common Files\\";
  folders.userProfile = L"C:\\Users\\User\\";
  // Eight commands cycled by i % commands.size(), so over 1,000,000 calls each text is converted
  // 125,000 times.
  const std::vector<std::wstring> commands = {
      L"\"C:\\Program Files\\App\\app.exe\" /min",
      L"rundll32.exe shell32.dll,Control_RunDLL",
      L"%SystemRoot%\\system32\\ctfmon.exe",
      L"C:\\WINDOWS\\system32\\mydrv.sys,1",
      L"start notepad.exe",
      L"xyz \"D:\\a b\\c.cpl\",1",
      L"%ProgramFiles(x86)%\\Vendor\\Updater\\update.exe -background -silent",
      L"%UserProfile%\\AppData\\Local\\Tool\\tool.dll",
  };
  // Sink adds every result's length and is printed as the checksum, so neither loop's results go
  // unused.
  size_t sink = 0;
  const double convert = bench::Seconds([&] {
    for (size_t i = 0; i < kCalls; ++i)
      sink += CommandToFilePath(commands[i % commands.size()], folders).size();
  });
  // The peer walks the same texts in the same order, so the printed ratio compares per-text costs.
  const double peer = bench::Seconds([&] {
    for (size_t i = 0; i < kCalls; ++i) sink += UpperLatinLetters(commands[i % commands.size()]).size();
  });
  // Nanoseconds per call are seconds * 1e9 / kCalls: 0.250 s over 1,000,000 calls prints 250 ns.
  std::printf("CommandToFilePath: %zu calls in %.3f s (%.0f ns each)\n", kCalls, convert,
              convert * 1e9 / kCalls);
  std::printf("peer, upper-casing the same texts: %.3f s (%.0f ns each)\n", peer, peer * 1e9 / kCalls);
  std::printf("ratio CommandToFilePath / upper-casing: %.1f   (checksum %zu)\n", convert / peer, sink);
  return 0;
}
