// Benchmark of the disk cleaner's three steps on a generated fixture (not a
// test): a cache folder of many small files in nested folders, with a few
// DESKTOP.INI and INDEX.DAT among them, and a Software-like key tree of
// mostly empty keys, some string values naming missing files and some naming
// existing ones. Per step it prints the wall time, the longest gap between
// two calls of the host's Pump (how long the page stops answering; the start
// of the step counts as a pump, and the stretch after the last pump, where
// Finish runs, counts too), and a bare peer doing the same walk, measured in
// the same run. The host's Pump only keeps time, so the figures are the
// steps' own.
//
//   cleaner_bench.exe [files keys subset-keys]      defaults 50000 300000 10000
//
// The empty-key clean journals each empty key with one registry editor
// export, so it runs on a subset tree of subset-keys keys of the same make.
// Run it in a throwaway prefix: the fixture lives in the prefix's temporary
// folder and under HKCU\Software\TuvoraBench, and both are removed at the end.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "bench/common/bench_clock.h"
#include "bench/common/bench_files.h"
#include "common/path_text.h"
#include "common/win32/files/text_file.h"
#include "common/win32/journal/undo_journal.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "common/win32/registry/regedit.h"
#include "pages/cleaner/steps/cleaning_steps.h"

using namespace tuvora;
using namespace tuvora::cleaner;

namespace {

// ---- the fixture

constexpr int kFilesPerFolder = 100;
constexpr int kFoldersPerGroup = 10;
// A vendor key, its products and their settings: 1 + 9 + 9 x 10 keys.
constexpr int kProducts = 9;
constexpr int kSettings = 10;
constexpr int kKeysPerVendor = 1 + kProducts + kProducts * kSettings;

constexpr wchar_t kBenchKey[] = L"\\Software\\TuvoraBench";
constexpr wchar_t kTreeKey[] = L"\\Software\\TuvoraBench\\Software\\";
constexpr wchar_t kSubsetKey[] = L"\\Software\\TuvoraBench\\Subset\\";
constexpr wchar_t kMissingFolder[] = L"\\TuvoraBenchMissing\\";

// Seven vendors in ten hold no value at all; the others hold stale
// references in their last product, references to existing files in every
// setting, or plain values and one stale help file on the vendor key itself.
enum class VendorKind { Empty, StaleSettings, ExistingSettings, VendorValues };
VendorKind KindOf(int vendor) {
  switch (vendor % 10) {
    case 7: return VendorKind::StaleSettings;
    case 8: return VendorKind::ExistingSettings;
    case 9: return VendorKind::VendorValues;
    default: return VendorKind::Empty;
  }
}

std::wstring Numbered(const wchar_t* stem, int n, int digits) {
  wchar_t text[64];
  swprintf(text, 64, L"%s%0*d", stem, digits, n);
  return text;
}

void SetString(HKEY key, const wchar_t* name, const std::wstring& data, DWORD type = REG_SZ) {
  RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

struct TreeCounts {
  int64_t keys = 0, vendors = 0, emptyVendors = 0, staleValues = 0, existingValues = 0;
};

// The values naming missing files; written again after a clean removed them.
void WriteStaleValues(HKEY vendorKey, int vendor, TreeCounts& counts) {
  const std::wstring missing = L"C:" + std::wstring(kMissingFolder) + Numbered(L"v", vendor, 5) + L"\\";
  if (KindOf(vendor) == VendorKind::VendorValues) {
    SetString(vendorKey, L"Help", missing + L"help.chm,1");
    ++counts.staleValues;
    return;
  }
  if (KindOf(vendor) != VendorKind::StaleSettings) return;
  const win32::RegKey product = CreateRegKey(vendorKey, Numbered(L"Product", kProducts, 1));
  for (int s = 1; s <= kSettings; ++s) {
    const win32::RegKey setting = CreateRegKey(product.get(), Numbered(L"Setting", s, 2));
    const std::wstring file = missing + Numbered(L"tool", s, 2) + L".exe";
    if (s % 3 == 0) SetString(setting.get(), L"Path", L"\"" + file + L"\" /run");
    if (s % 3 == 1) SetString(setting.get(), L"Path", file, REG_EXPAND_SZ);
    if (s % 3 == 2) SetString(setting.get(), L"Path", file);
    ++counts.staleValues;
  }
}

// RegCreateKeyEx in a loop, each key below its open parent. Under Wine 8
// that made about 15,000 keys/s, the same as creating each from the root;
// importing a .reg file of the same keys made about 11,000 keys/s.
void MakeVendor(HKEY parent, int vendor, const std::vector<std::wstring>& existing, TreeCounts& counts) {
  const win32::RegKey vendorKey = CreateRegKey(parent, Numbered(L"Vendor", vendor, 5));
  const VendorKind kind = KindOf(vendor);
  ++counts.vendors;
  counts.keys += kKeysPerVendor;
  if (kind == VendorKind::Empty) ++counts.emptyVendors;
  if (kind == VendorKind::VendorValues) {
    SetString(vendorKey.get(), L"DisplayName", Numbered(L"Bench vendor ", vendor, 5));
    const DWORD version = static_cast<DWORD>(vendor);
    RegSetValueExW(vendorKey.get(), L"Version", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version),
                   sizeof version);
  }
  for (int p = 1; p <= kProducts; ++p) {
    const win32::RegKey product = CreateRegKey(vendorKey.get(), Numbered(L"Product", p, 1));
    for (int s = 1; s <= kSettings; ++s) {
      const win32::RegKey setting = CreateRegKey(product.get(), Numbered(L"Setting", s, 2));
      if (kind == VendorKind::ExistingSettings) {
        SetString(setting.get(), L"Path", existing[(vendor + p + s) % existing.size()]);
        ++counts.existingValues;
      }
    }
  }
  WriteStaleValues(vendorKey.get(), vendor, counts);
}

TreeCounts MakeTree(const std::wstring& key, int vendors, const std::vector<std::wstring>& existing) {
  TreeCounts counts;
  const win32::RegKey root = CreateRegKey(HKEY_CURRENT_USER, RegApiPath(key));
  for (int v = 0; v < vendors; ++v) MakeVendor(root.get(), v, existing, counts);
  return counts;
}

void RestoreStaleValues(const std::wstring& key, int vendors) {
  TreeCounts ignored;
  const win32::RegKey root = CreateRegKey(HKEY_CURRENT_USER, RegApiPath(key));
  for (int v = 0; v < vendors; ++v) {
    if (KindOf(v) == VendorKind::Empty || KindOf(v) == VendorKind::ExistingSettings) continue;
    const win32::RegKey vendorKey = CreateRegKey(root.get(), Numbered(L"Vendor", v, 5));
    WriteStaleValues(vendorKey.get(), v, ignored);
  }
}

struct CacheCounts {
  int64_t files = 0, keptFiles = 0, folders = 0;
  uint64_t bytes = 0;
};

void WriteFileOfSize(const std::wstring& path, DWORD size, CacheCounts& counts) {
  static const std::string filler(4096, 'x');
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, filler.data(), size, &written, nullptr);
  CloseHandle(file);
  ++counts.files;
  counts.bytes += written;
}

// cache\Content.IE5\Gnnn\Fnnnn\ with kFilesPerFolder files each; a
// DESKTOP.INI at the top and in each group's first folder, an INDEX.DAT
// beside Content.IE5's folders.
CacheCounts MakeCache(const std::wstring& cache, int files) {
  CacheCounts counts, kept;
  const std::wstring content = cache + L"Content.IE5\\";
  CreateDirectoryW(cache.c_str(), nullptr);
  CreateDirectoryW(content.c_str(), nullptr);
  WriteFileOfSize(cache + L"desktop.ini", 80, kept);
  WriteFileOfSize(content + L"INDEX.DAT", 4096, kept);
  for (int folder = 0; folder * kFilesPerFolder < files; ++folder) {
    const std::wstring group = content + Numbered(L"G", folder / kFoldersPerGroup, 3) + L"\\";
    if (folder % kFoldersPerGroup == 0) CreateDirectoryW(group.c_str(), nullptr);
    const std::wstring dir = group + Numbered(L"F", folder, 4) + L"\\";
    CreateDirectoryW(dir.c_str(), nullptr);
    ++counts.folders;
    if (folder % kFoldersPerGroup == 0) WriteFileOfSize(dir + L"Desktop.ini", 120, kept);
    for (int i = 0; i < kFilesPerFolder && folder * kFilesPerFolder + i < files; ++i) {
      const int n = folder * kFilesPerFolder + i;
      WriteFileOfSize(dir + Numbered(L"item", n, 6) + (n % 2 ? L".htm" : L".gif"),
                      static_cast<DWORD>(1 + (n * 37) % 4096), counts);
    }
  }
  counts.keptFiles = kept.files;
  return counts;
}

// ---- the host: Pump records the gaps, nothing is ever cancelled

class GapHost : public CleanerHost {
 public:
  bool Running() override { return true; }
  void Pump() override {
    longest_ = std::max(longest_, Lap());
    ++pumps_;
  }
  void ShowFolder(const std::wstring&) override {}

  void Begin() {
    QueryPerformanceCounter(&last_);
    longest_ = tail_ = 0;
    pumps_ = 0;
  }
  // The stretch after the last pump (a Finish) is kept apart.
  void End() { tail_ = Lap(); }
  double longestMs() const { return Ms(longest_); }
  double tailMs() const { return Ms(tail_); }
  int64_t pumps() const { return pumps_; }

 private:
  LONGLONG Lap() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const LONGLONG gap = now.QuadPart - last_.QuadPart;
    last_ = now;
    return gap;
  }
  static double Ms(LONGLONG ticks) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
  }

  LARGE_INTEGER last_{};
  LONGLONG longest_ = 0, tail_ = 0;
  int64_t pumps_ = 0;
};

// ---- the peers: the same walks, bare

bool IsIndexFile(const wchar_t* name) { return !_wcsicmp(name, L"desktop.ini") || !_wcsicmp(name, L"index.dat"); }

// FindFirstFileEx / FindNextFile over the tree with the sweep's own flags;
// deleting, a DeleteFile per file but the two index files. clock: pumped per
// entry as the sweep does, so the peer's own longest gap shows what the
// platform alone costs.
struct BareFileWalk {
  GapHost* clock = nullptr;
  bool deleting = false;
  int64_t files = 0;
  uint64_t bytes = 0;

  void Walk(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileExW((folder + L"*.*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      if (clock) clock->Pump();
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (wcscmp(entry.cFileName, L".") && wcscmp(entry.cFileName, L"..")) {
          Walk(folder + entry.cFileName + L"\\");
        }
        continue;
      }
      if (deleting && (IsIndexFile(entry.cFileName) || !DeleteFileW((folder + entry.cFileName).c_str()))) continue;
      ++files;
      bytes += (static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
};

// RegEnumValue (names, types and data) and RegEnumKeyEx over a key tree, each
// key opened below its open parent. stopAtValue: a tree is done at its first
// value, as the emptiness test is. deleteStale: the values naming the
// fixture's missing folder are deleted. clock: pumped per key.
struct BareKeyWalk {
  GapHost* clock = nullptr;
  bool stopAtValue = false, deleteStale = false;
  int64_t keys = 0, values = 0, deleted = 0;

  // Whether the tree holds a value.
  bool Walk(HKEY parent, const std::wstring& name) {
    HKEY key = nullptr;
    const REGSAM access = deleteStale ? KEY_READ | KEY_SET_VALUE : KEY_READ;
    if (RegOpenKeyExW(parent, name.c_str(), 0, access, &key) != ERROR_SUCCESS) return true;
    ++keys;
    if (clock) clock->Pump();
    bool holds = false;
    std::vector<std::wstring> stale;
    for (DWORD index = 0;; ++index) {
      DWORD nameLength = static_cast<DWORD>(std::size(valueName_)), type = 0;
      DWORD dataBytes = sizeof data_ - sizeof(wchar_t);
      const LONG status = RegEnumValueW(key, index, valueName_, &nameLength, nullptr, &type,
                                        reinterpret_cast<BYTE*>(data_), &dataBytes);
      if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) break;
      ++values;
      holds = true;
      if (stopAtValue) break;
      if (deleteStale && status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        data_[dataBytes / sizeof(wchar_t)] = L'\0';
        if (wcsstr(data_, kMissingFolder)) stale.emplace_back(valueName_, nameLength);
      }
    }
    for (const std::wstring& value : stale) deleted += RegDeleteValueW(key, value.c_str()) == ERROR_SUCCESS;
    std::vector<std::wstring> subKeys;
    for (DWORD index = 0; !(holds && stopAtValue); ++index) {
      DWORD nameLength = static_cast<DWORD>(std::size(valueName_));
      if (RegEnumKeyExW(key, index, valueName_, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        break;
      }
      subKeys.emplace_back(valueName_, nameLength);
    }
    for (const std::wstring& sub : subKeys) {
      holds = Walk(key, sub) || holds;
      if (holds && stopAtValue) break;
    }
    RegCloseKey(key);
    return holds;
  }

  // Each first-level key of the tree judged on its own: the emptiness peer.
  // deleteEmpty: an empty one goes with RegDeleteTree. Answers the empty ones.
  int64_t JudgeFirstLevel(const std::wstring& treeKey, bool deleteEmpty) {
    std::vector<std::wstring> names;
    RegGetKeyNames(HKEY_CURRENT_USER, treeKey, names);
    HKEY tree = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RegApiPath(treeKey).c_str(), 0, KEY_ALL_ACCESS, &tree) != ERROR_SUCCESS) {
      return 0;
    }
    int64_t empty = 0;
    for (const std::wstring& name : names) {
      if (Walk(tree, name)) continue;
      ++empty;
      if (deleteEmpty) RegDeleteTreeW(tree, name.c_str());
    }
    RegCloseKey(tree);
    return empty;
  }

 private:
  wchar_t valueName_[16384];
  wchar_t data_[4096];
};

struct Row {
  std::string step;
  double wallMs, gapMs, peerMs;
};
std::vector<Row> rows;

struct Timed {
  double wallMs, gapMs;
};

// Runs one step (and its Finish) on the host; the row's gap is the longer of
// the two the host keeps, as the page stops answering in either.
template <typename Work>
Timed TimeStep(GapHost& host, Work&& work) {
  host.Begin();
  const double seconds = bench::Seconds(work);
  host.End();
  std::printf("#   %lld pumps; longest gap between two pumps %.1f ms, after the last one %.1f ms\n",
              static_cast<long long>(host.pumps()), host.longestMs(), host.tailMs());
  return {seconds * 1000, std::max(host.longestMs(), host.tailMs())};
}

// A deleting run of one step and its Finish, into a fresh undo journal.
template <typename Step>
Timed TimeDeleting(GapHost& host, CleanRun& run, RegUndoJournal& journal, const ProgramFolders& folders, Step&& step,
                   double& finishMs) {
  journal.Start(folders);
  return TimeStep(host, [&] {
    step();
    finishMs = 1000 * bench::Seconds([&] { run.Finish(); });
  });
}

template <typename Work>
double TimePeer(GapHost& host, Work&& work) {
  host.Begin();
  const double seconds = bench::Seconds(work);
  host.End();
  std::printf("#   peer: longest gap between two items %.1f ms\n", host.longestMs());
  return seconds;
}

void AddRow(const char* step, const Timed& ours, double peerSeconds) {
  rows.push_back({step, ours.wallMs, ours.gapMs, peerSeconds * 1000});
  std::fflush(stdout);
}

std::wstring TempFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  return WithFinalBackslash(temp);
}

void RemoveFixture(const std::wstring& folder) {
  RegDeleteTreeW(HKEY_CURRENT_USER, RegApiPath(kBenchKey).c_str());
  bench::DeleteFolderTree(folder);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int files = argc > 1 ? _wtoi(argv[1]) : 50000;
  const int keys = argc > 2 ? _wtoi(argv[2]) : 300000;
  const int subsetKeys = argc > 3 ? _wtoi(argv[3]) : 10000;
  const int vendors = std::max(1, keys / kKeysPerVendor);
  const int subsetVendors = std::max(1, subsetKeys / kKeysPerVendor);

  wchar_t windows[MAX_PATH + 1] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  ProgramFolders folders;
  folders.winDir = WithFinalBackslash(windows);
  const std::wstring folder = TempFolder() + L"TuvoraBench";
  const std::wstring cache = folder + L"\\Temporary Internet Files\\";
  RemoveFixture(folder);
  CreateDirectoryW(folder.c_str(), nullptr);
  folders.undoDir = folder + L"\\Undo";
  CreateDirectoryW(folders.undoDir.c_str(), nullptr);
  RegUndoJournal journal;

  std::vector<std::wstring> existing;
  for (const wchar_t* name : {L"regedit.exe", L"notepad.exe", L"system32\\kernel32.dll", L"system32\\user32.dll"}) {
    if (FileExists(folders.winDir + name)) existing.push_back(folders.winDir + name);
  }
  if (existing.empty()) {
    std::printf("no system file to name in the fixture under %ls\n", folders.winDir.c_str());
    return 1;
  }
  existing.push_back(L"\"" + existing.front() + L"\" /s");

  CacheCounts cacheMade;
  const double cacheSeconds = bench::Seconds([&] { cacheMade = MakeCache(cache, files); });
  std::printf("# cache: %lld files of %llu bytes in %lld folders, and %lld index files; made in %.1f s\n",
              static_cast<long long>(cacheMade.files), static_cast<unsigned long long>(cacheMade.bytes),
              static_cast<long long>(cacheMade.folders), static_cast<long long>(cacheMade.keptFiles), cacheSeconds);
  TreeCounts tree, subset;
  const double treeSeconds = bench::Seconds([&] { tree = MakeTree(kTreeKey, vendors, existing); });
  std::printf("# key tree: %lld keys below %lld first-level keys (%lld of them empty); %lld stale and %lld existing "
              "file references; made in %.1f s (%.0f keys/s)\n",
              static_cast<long long>(tree.keys), static_cast<long long>(tree.vendors),
              static_cast<long long>(tree.emptyVendors), static_cast<long long>(tree.staleValues),
              static_cast<long long>(tree.existingValues), treeSeconds, tree.keys / treeSeconds);
  subset = MakeTree(kSubsetKey, subsetVendors, existing);
  std::printf("# subset tree for the empty-key clean: %lld keys below %lld first-level keys (%lld empty)\n",
              static_cast<long long>(subset.keys), static_cast<long long>(subset.vendors),
              static_cast<long long>(subset.emptyVendors));

  // Both sides start from warm caches: one untimed walk of each tree.
  BareFileWalk{}.Walk(cache);
  BareKeyWalk{}.Walk(HKEY_CURRENT_USER, RegApiPath(kTreeKey));

  GapHost host;
  const SoftwareTree softwareTree{RegRoot::CurrentUser, kTreeKey, kTreeKey};
  const SoftwareTree subsetTree{RegRoot::CurrentUser, kSubsetKey, kSubsetKey};

  {
    std::printf("# CleanDir counting\n");
    BareFileWalk peer;
    peer.clock = &host;
    const double peerSeconds = TimePeer(host, [&] { peer.Walk(cache); });
    CleanRun run(host, CleanMode::Count, CleanVariant::Page, folders, journal);
    const Timed ours = TimeStep(host, [&] { run.CleanDir(cache); });
    std::printf("#   found %lld files of %llu bytes; the peer walked %lld files\n",
                static_cast<long long>(run.found().tempFiles), static_cast<unsigned long long>(run.found().tempBytes),
                static_cast<long long>(peer.files));
    AddRow("CleanDir counting", ours, peerSeconds);
  }
  {
    std::printf("# CleanEmptyKeys counting\n");
    BareKeyWalk peer;
    peer.clock = &host;
    peer.stopAtValue = true;
    int64_t peerEmpty = 0;
    const double peerSeconds = TimePeer(host, [&] { peerEmpty = peer.JudgeFirstLevel(kTreeKey, false); });
    CleanRun run(host, CleanMode::Count, CleanVariant::Page, folders, journal);
    const Timed ours = TimeStep(host, [&] { run.CleanEmptyKeys(softwareTree); });
    std::printf("#   found %lld empty keys; the peer (each first-level tree up to its first value) %lld, "
                "opening %lld keys\n",
                static_cast<long long>(run.found().registryItems), static_cast<long long>(peerEmpty),
                static_cast<long long>(peer.keys));
    AddRow("CleanEmptyKeys counting", ours, peerSeconds);
  }
  {
    std::printf("# CleanApplicationsHistory counting\n");
    BareKeyWalk peer;
    peer.clock = &host;
    const double peerSeconds = TimePeer(host, [&] { peer.Walk(HKEY_CURRENT_USER, RegApiPath(kTreeKey)); });
    CleanRun run(host, CleanMode::Count, CleanVariant::Page, folders, journal);
    const Timed ours = TimeStep(host, [&] { run.CleanApplicationsHistory(RegRoot::CurrentUser, kTreeKey); });
    std::printf("#   found %lld stale values; the peer read %lld values in %lld keys\n",
                static_cast<long long>(run.found().registryItems), static_cast<long long>(peer.values),
                static_cast<long long>(peer.keys));
    AddRow("CleanApplicationsHistory counting", ours, peerSeconds);
  }
  {
    std::printf("# CleanDir deleting\n");
    CleanRun run(host, CleanMode::Delete, CleanVariant::Page, folders, journal);
    double finishMs = 0;
    const Timed ours = TimeDeleting(host, run, journal, folders, [&] { run.CleanDir(cache); }, finishMs);
    MakeCache(cache, files);
    BareFileWalk peer;
    peer.clock = &host;
    peer.deleting = true;
    const double peerSeconds = TimePeer(host, [&] { peer.Walk(cache); });
    std::printf("#   deleted %lld files of %llu bytes (found %lld); the peer deleted %lld\n",
                static_cast<long long>(run.cleaned().tempFiles),
                static_cast<unsigned long long>(run.cleaned().tempBytes), static_cast<long long>(run.found().tempFiles),
                static_cast<long long>(peer.files));
    AddRow("CleanDir deleting", ours, peerSeconds);
  }
  {
    std::printf("# CleanApplicationsHistory deleting (with Finish)\n");
    CleanRun run(host, CleanMode::Delete, CleanVariant::Page, folders, journal);
    double finishMs = 0;
    const Timed ours = TimeDeleting(
        host, run, journal, folders, [&] { run.CleanApplicationsHistory(RegRoot::CurrentUser, kTreeKey); }, finishMs);
    RestoreStaleValues(kTreeKey, vendors);
    BareKeyWalk peer;
    peer.clock = &host;
    peer.deleteStale = true;
    const double peerSeconds = TimePeer(host, [&] { peer.Walk(HKEY_CURRENT_USER, RegApiPath(kTreeKey)); });
    std::printf("#   found %lld, deleted %lld stale values, undo file %s; Finish (journal save, then each value "
                "read again and deleted) %.1f ms; the peer (walk with RegDeleteValue) deleted %lld\n",
                static_cast<long long>(run.found().registryItems), static_cast<long long>(run.cleaned().registryItems),
                run.journalSaved() ? "saved" : "NOT saved", finishMs, static_cast<long long>(peer.deleted));
    AddRow("CleanApplicationsHistory deleting", ours, peerSeconds);
  }
  {
    std::printf("# CleanEmptyKeys deleting (with Finish), on the subset tree\n");
    CleanRun run(host, CleanMode::Delete, CleanVariant::Page, folders, journal);
    double finishMs = 0;
    const Timed ours = TimeDeleting(host, run, journal, folders, [&] { run.CleanEmptyKeys(subsetTree); }, finishMs);
    const int64_t found = run.found().registryItems;
    const double perKeyMs = found > 0 ? (ours.wallMs - finishMs) / static_cast<double>(found) : 0;
    subset = MakeTree(kSubsetKey, subsetVendors, existing);
    BareKeyWalk peer;
    peer.clock = &host;
    peer.stopAtValue = true;
    int64_t peerDeleted = 0;
    const double peerSeconds = TimePeer(host, [&] { peerDeleted = peer.JudgeFirstLevel(kSubsetKey, true); });
    std::printf("#   found %lld, deleted %lld empty keys, undo file %s, fix script %s; one registry editor export "
                "per key: %.1f ms each; Finish (journal save, 1000 ms wait, fix-script import) %.1f ms; the peer "
                "(walk with RegDeleteTree) deleted %lld\n",
                static_cast<long long>(found), static_cast<long long>(run.cleaned().registryItems),
                run.journalSaved() ? "saved" : "NOT saved", run.fixScriptImported() ? "imported" : "NOT imported",
                perKeyMs, finishMs, static_cast<long long>(peerDeleted));
    // The import alone, on the subset made again, with no time limit.
    MakeTree(kSubsetKey, subsetVendors, existing);
    const std::wstring script = folder + L"\\ImportAlone.reg";
    bool ended = false;
    const double importSeconds = bench::Seconds([&] {
      ended = run.fixScript().Save(script) && RunRegedit(folders.winDir, L" /s \"" + script + L"\"", INFINITE);
    });
    // The steps wait for the editor's end too, handling window messages as
    // they come; this bench has no window, so that wait shows as one gap.
    std::printf("#   the same fix script imported alone: %.1f ms%s for %lld keys\n", importSeconds * 1000,
                ended ? "" : " (FAILED)", static_cast<long long>(found * kKeysPerVendor));
    std::printf("#   the full tree's %lld empty keys would take about %.0f s of exports alone\n",
                static_cast<long long>(tree.emptyVendors), perKeyMs * static_cast<double>(tree.emptyVendors) / 1000);
    AddRow("CleanEmptyKeys deleting (subset)", ours, peerSeconds);
  }

  const double removeSeconds = bench::Seconds([&] { RemoveFixture(folder); });
  std::printf("# fixture removed in %.1f s\n\n", removeSeconds);
  std::printf("step, wall ms, longest pump gap ms, peer ms, ratio\n");
  for (const Row& row : rows) {
    std::printf("%s, %.1f, %.1f, %.1f, %.2f\n", row.step.c_str(), row.wallMs, row.gapMs, row.peerMs,
                row.peerMs > 0 ? row.wallMs / row.peerMs : 0.0);
  }
  return 0;
}
