// 10,000 AddValue calls and one save of the journal, against peers
// measured in the same run: 10,000 plain reads of the same values, and one
// plain write of as many bytes as the undo file holds.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/common/bench_clock.h"
#include "common/limits.h"
#include "common/reg_script.h"
#include "common/win32/files/text_file.h"
#include "common/win32/journal/undo_journal.h"
#include "common/win32/registry/reg_unit.h"

int main() {
  using namespace tuvora;
  constexpr size_t kCalls = 10000;
  // With 100 names, the 10,000 calls below touch each value 100 times.
  constexpr int kValues = 100;
  const std::wstring key = L"\\Software\\TuvoraTest\\JournalBench";
  std::vector<std::wstring> names;
  for (int i = 0; i < kValues; ++i) {
    const std::wstring name = L"Value " + std::to_wstring(i);
    names.push_back(name);
    // The value type follows i % 3: i = 0 is a string, i = 1 the integer 1, i = 2 the float 3.0.
    if (i % 3 == 0) RegWriteStr(HKEY_CURRENT_USER, key, name, L"C:\\Program Files\\Vendor\\App\\app.exe /x");
    if (i % 3 == 1) RegWriteInt(HKEY_CURRENT_USER, key, name, i);
    if (i % 3 == 2) RegWriteFloat(HKEY_CURRENT_USER, key, name, i * 1.5);
  }
  // GetTempPathW leaves a final backslash, so the folder name is appended directly.
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"TuvoraJournalBench";
  CreateDirectoryW(folder.c_str(), nullptr);

  // Only undoDir is set, and Start runs before any AddValue call.
  ProgramFolders folders;
  folders.undoDir = folder;
  RegUndoJournal journal;
  journal.Start(folders);
  size_t recorded = 0;
  // Recorded sums what AddValue returns over all 10,000 calls and is printed beside the call
  // count.
  const double journalling = bench::Seconds([&] {
    for (size_t i = 0; i < kCalls; ++i)
      recorded += journal.AddValue(RegRoot::CurrentUser, key, names[i % kValues]);
  });
  size_t readBytes = 0;
  // The peer reads the same names in the same order, and its -> relies on every value having been
  // written above.
  const double reading = bench::Seconds([&] {
    for (size_t i = 0; i < kCalls; ++i) {
      readBytes +=
          RegReadRaw(HKEY_CURRENT_USER, key, names[i % kValues], limits::kMaxRegValueBytes)->data.size();
    }
  });
  // The line count and encoded size are taken before Save, so neither counts in its time;
  // fileBytes is the UTF-16LE size of the journal's lines.
  const size_t lines = journal.text().lines().size();
  const size_t fileBytes = EncodeUtf16LeLines(journal.text().lines()).size();
  const std::wstring undoFile = journal.filePath();
  const double saving = bench::Seconds([&] { journal.Save(); });
  const std::wstring peerFile = folder + L"\\peer.bin";
  // The peer writes exactly fileBytes bytes, so the save ratio compares writes of equal size.
  const std::string same(fileBytes, 'x');
  const double writing = bench::Seconds([&] { WriteFileBytes(peerFile, same, WriteMode::Replace); });

  std::printf("AddValue: %zu calls (%zu recorded, %zu lines) in %.3f s (%.1f us each)\n", kCalls,
              recorded, lines, journalling, journalling * 1e6 / kCalls);
  std::printf("peer, plain reads of the same values: %.3f s (%.1f us each, %zu bytes)\n", reading,
              reading * 1e6 / kCalls, readBytes);
  std::printf("ratio AddValue / read: %.2f\n", journalling / reading);
  std::printf("save: %zu bytes in %.1f ms; peer, plain write of as many bytes: %.1f ms; ratio %.2f\n",
              fileBytes, saving * 1e3, writing * 1e3, saving / writing);

  // The files go before the folder, because RemoveDirectoryW removes only an empty folder; the key
  // tree written above is removed last.
  DeleteFileW(undoFile.c_str());
  DeleteFileW(peerFile.c_str());
  RemoveDirectoryW(folder.c_str());
  RegDeleteTreeW(HKEY_CURRENT_USER, RegApiPath(key).c_str());
  return 0;
}
