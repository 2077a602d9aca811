// The sixteen registry checks, the page's rules and the scheduler's, over a
// machine built from the input: keys and values under the keys the checks
// walk (names, commands, paths and class ids as any program may have written
// them), files, folders and the file index. Every finding names a key that is
// there (a key the user may not open: its parent lists it), below the key its
// check walks (never a walked key or a root itself),
// and deletes only values that are there; its fix lines hold no line break;
// and once the run is cancelled nothing more is reported.
//
// The input: one byte, the KeepGoing call that cancels the run (0: none);
// then records, each a kind byte and its fields (fuzz_input.h's Reader):
//   kind % 4 == 0  a value: area byte, key name, suffix byte, value name,
//                  type byte, data (the key made read-only or closed when
//                  kind's bit 2 or 3 is set)
//   kind % 4 == 1  a file, 2 a folder (a path each), 3 a name in the file index
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/testing/memory_files.h"
#include "common/testing/memory_registry.h"
#include "fuzz/common/fuzz_input.h"
#include "pages/registry/checks/check_context.h"
#include "pages/registry/checks/checks.h"

using namespace tuvora;
using namespace tuvora::registry;

namespace {

struct Area {
  RegRoot root;
  const wchar_t* base;
};

const std::array<Area, 20> kAreas = {{
    {RegRoot::LocalMachine, kAppPathsKey},      {RegRoot::LocalMachine, kSharedDllsKey},
    {RegRoot::ClassesRoot, kApplicationsKey},   {RegRoot::ClassesRoot, L"\\"},
    {RegRoot::LocalMachine, kMachineClassesKey}, {RegRoot::LocalMachine, kFontsKey},
    {RegRoot::LocalMachine, kFontsNtKey},       {RegRoot::CurrentUser, kSoundsKey},
    {RegRoot::LocalMachine, kHelpKey},          {RegRoot::LocalMachine, kHtmlHelpKey},
    {RegRoot::ClassesRoot, kClassesKey},        {RegRoot::LocalMachine, kMachineClsidKey},
    {RegRoot::ClassesRoot, kInterfaceKey},      {RegRoot::ClassesRoot, kTypeLibKey},
    {RegRoot::LocalMachine, kStartupKey},       {RegRoot::CurrentUser, kStartupKey},
    {RegRoot::LocalMachine, kUninstallKey},     {RegRoot::LocalMachine, kArpCacheKey},
    {RegRoot::LocalMachine, kInstallerFoldersKey}, {RegRoot::ClassesRoot, L"\\AppID\\"},
}};

// The sub-keys the checks read below an item's key.
const std::array<const wchar_t*, 14> kSuffixes = {
    L"",          L"\\InprocServer32",  L"\\LocalServer32",    L"\\TypeLib", L"\\shell\\open\\command",
    L"\\shell\\edit\\command", L"\\DefaultIcon", L"\\CLSID", L"\\.Current", L"\\.Default",
    L"\\ProxyStubClsid", L"\\ProxyStubClsid32", L"\\1.0\\HELPDIR", L"\\1.0"};

std::wstring WithoutFinalBackslash(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

// Whether the key is in the tree: it opens, or (a key the user may not open)
// its parent lists it.
bool KeyIsThere(const RegistryReader& registry, RegRoot root, const std::wstring& keyPath) {
  if (registry.KeyExists(root, keyPath)) return true;
  const std::wstring key = WithoutFinalBackslash(keyPath);
  const size_t cut = key.rfind(L'\\');
  if (cut == std::wstring::npos) return false;
  const std::unique_ptr<RegistryKey> parent = registry.Open(root, key.substr(0, cut), RegAccess::Read);
  if (!parent) return false;
  const std::wstring name = UpperLatinLetters(key.substr(cut + 1));
  for (const std::wstring& listed : parent->SubKeyNames()) {
    if (UpperLatinLetters(listed) == name) return true;
  }
  return false;
}

std::wstring KeyFor(const Area& area, std::wstring name, const wchar_t* suffix) {
  // A key name holds no backslash (the registry's own rule).
  std::replace(name.begin(), name.end(), L'\\', L'_');
  if (name.empty()) return area.base;
  std::wstring key = area.base;
  if (key.back() != L'\\') key += L'\\';
  return key + name + suffix;
}

RegRawValue ValueOf(uint8_t type, const std::string& data) {
  RegRawValue value;
  switch (type % 5) {
    case 0:
    case 1: {
      value.type = type % 5 == 0 ? kRegSz : kRegExpandSz;
      value.data = test::Utf16Bytes(std::wstring(data.begin(), data.end()));
      break;
    }
    case 2: {
      value.type = kRegDword;
      std::string bytes = data;
      bytes.resize(4);
      value.data.assign(bytes.begin(), bytes.end());
      break;
    }
    case 3:
      value.type = kRegBinary;
      value.data.assign(data.begin(), data.end());
      break;
    default:
      value.type = type;
      value.data.assign(data.begin(), data.end());
  }
  return value;
}

class FuzzContext final : public CheckContext {
 public:
  FuzzContext(test::MemoryRegistry& registry, PathProbe probe, const FileIndex& files, CheckVariant variant,
              int cancelAt)
      : registry_(registry), variant_(variant), lookups_(registry, std::move(probe)), files_(files),
        cancelAt_(cancelAt), script_(kRegedit4Header) {}

  bool cancelled() const { return cancelled_; }

  CheckVariant variant() const override { return variant_; }
  bool KeepGoing() override {
    if (cancelAt_ > 0 && ++calls_ >= cancelAt_) cancelled_ = true;
    return !cancelled_;
  }
  void Report(Finding finding) override {
    if (cancelled_) std::abort();  // nothing is reported once the run was cancelled
    if (!KeyIsThere(registry_, finding.root, finding.keyPath)) std::abort();
    if (finding.deleteKey) {
      const std::wstring key = WithoutFinalBackslash(finding.keyPath);
      if (key.empty()) std::abort();
      for (const Area& area : kAreas) {
        if (finding.root == area.root && key == WithoutFinalBackslash(area.base)) std::abort();
      }
    }
    for (const ValueFix& value : finding.values) {
      if (value.kind == ValueFix::Kind::Delete && !registry_.ValueExists(finding.root, finding.keyPath, value.name)) {
        std::abort();
      }
    }
    for (const JournalRecord& record : finding.journal) {
      if (!KeyIsThere(registry_, record.root, record.keyPath)) std::abort();
    }
    AddFixLines(finding, script_);
    for (const std::wstring& line : script_.lines()) {
      if (line.find_first_of(L"\r\n") != std::wstring::npos) std::abort();
    }
  }
  bool Writable(RegRoot root, const std::wstring& keyPath) override { return registry_.KeyWritable(root, keyPath); }
  OpenKey OpenWritable(RegRoot root, const std::wstring& keyPath) override {
    return registry_.Open(root, keyPath, RegAccess::Full);
  }
  ScanLookups& lookups() override { return lookups_; }
  const FileIndex& files() const override { return files_; }
  const std::wstring& windowsDir() const override { return windowsDir_; }
  std::wstring Text(const wchar_t*, const wchar_t*, const wchar_t* english) override { return english; }
  void SetBar(int, int) override {}
  void ShowItem(const std::wstring&) override {}

 private:
  test::MemoryRegistry& registry_;
  CheckVariant variant_;
  ScanLookups lookups_;
  const FileIndex& files_;
  int cancelAt_;
  int calls_ = 0;
  bool cancelled_ = false;
  RegScript script_;
  std::wstring windowsDir_ = L"C:\\WINDOWS\\";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Reader input(data, size);
  const int cancelAt = input.Byte();
  test::MemoryRegistry registry;
  test::MemoryFiles files;
  files.Folder(L"C:\\WINDOWS\\");
  files.File(L"C:\\WINDOWS\\System32\\ole32.dll");
  FileIndex index;
  uint32_t indexFolder = 0;
  while (!input.empty()) {
    const uint8_t kind = input.Byte();
    switch (kind % 4) {
      case 0: {
        const Area& area = kAreas[input.Byte() % kAreas.size()];
        const std::wstring name = input.Latin1();
        const std::wstring key = KeyFor(area, name, kSuffixes[input.Byte() % kSuffixes.size()]);
        const std::wstring valueName = input.Latin1();
        const uint8_t type = input.Byte();
        registry.SetValue(area.root, key, valueName, ValueOf(type, input.Bytes()));
        if (kind & 4) registry.SetAccess(area.root, key, test::KeyAccess::ReadOnly);
        if (kind & 8) registry.SetAccess(area.root, key, test::KeyAccess::Closed);
        break;
      }
      case 1:
        files.File(input.Latin1());
        break;
      case 2:
        files.Folder(input.Latin1());
        break;
      default:
        if (index.empty()) indexFolder = index.AddFolder(L"C:\\IDX\\");
        index.AddFile(input.Latin1(), indexFolder);
    }
  }
  FolderSet folders;
  folders.windows = L"C:\\WINDOWS\\";
  folders.system = L"C:\\WINDOWS\\SYSTEM32\\";
  folders.programFiles = L"C:\\PROGRAM FILES\\";
  folders.commonFiles = L"C:\\PROGRAM FILES\\COMMON FILES\\";
  for (CheckVariant variant : {CheckVariant::Page, CheckVariant::Scheduler}) {
    FuzzContext context(registry, files.Probe(folders), index, variant, cancelAt);
    const bool finished = RunCheckGroups(context, nullptr);
    if (finished == context.cancelled()) std::abort();
  }
  return 0;
}
