// Group 5: startup commands and uninstall entries; and the page's scan order.
#include "pages/registry/checks/check_frame.h"
#include "pages/registry/checks/checks.h"

namespace tuvora::registry {

using namespace frame;

namespace {
constexpr int kGroup5 = 5;
}  // namespace

// Each value under the startup key of root holds a command. A value is reported for deletion only
// when its command is empty or its file is judged Missing; a file judged NotJudged is kept.
void CheckStartup(CheckContext& context, RegRoot root) {
  const RegistryReader& registry = context.registry();
  ScanLookups& lookups = context.lookups();
  const std::wstring key = kStartupKey;
  ForEach(context, kGroup5, registry.ValueNames(root, key), {}, [&](const std::wstring& v) {
    context.ShowItem(v);
    const std::wstring command = registry.ReadStr(root, key, v);
    std::wstring subject = v;  // an empty or unreadable command is named by its value
    if (!command.empty()) {
      const std::wstring path = lookups.CommandToFilePath(command);
      // Commands run through RUNDLL32 or naming SYSTEMROOT are left alone. The file is looked for
      // as given and by name in the Windows folder and its System and System32 sub-folders.
      if (Contains(path, L"RUNDLL32") || Contains(path, L"SYSTEMROOT") ||
          lookups.JudgeInSystemFolders(path, context.windowsDir()) != PathState::Missing) {
        return;
      }
      // The finding names just the file, e.g. a path "C:\Apps\tool.exe" gives "tool.exe".
      subject = FileNameOf(path);
    }
    context.Report(ValueChange(kGroup5, FileNotFound(context, subject), {OneValue(root, key, v)}, root, key,
                               {DeleteValue(v)}));
  });
}

// Reports a machine uninstall entry as a whole-key deletion when its name holds no brace, it is
// not marked NoRemove or SystemComponent, it can be written, and it has no uninstall string of
// either kind.
void CheckUninstall1(CheckContext& context) {
  const std::wstring base = kUninstallKey;
  const RegistryReader& registry = context.registry();
  constexpr RegRoot kMachine = RegRoot::LocalMachine;
  ForEach(context, kGroup5, registry.KeyNames(kMachine, base), {}, [&](const std::wstring& k) {
    const std::wstring key = base + k;
    context.ShowItem(k);
    if (Contains(k, L"{") || Contains(k, L"}") || registry.ReadInt(kMachine, key, L"NoRemove") == 1 ||
        registry.ReadInt(kMachine, key, L"SystemComponent") == 1) {
      return;
    }
    // Checked before the strings, so an entry that cannot be changed is never reported.
    if (!context.Writable(kMachine, key)) return;
    if (!registry.ReadStr(kMachine, key, L"UninstallString").empty() ||
        !registry.ReadStr(kMachine, key, L"QuietUninstallString").empty()) {
      return;
    }
    context.Report(KeyDeletion(kGroup5, FileNotFound(context, k, /*blank=*/false),
                               WholeKey(RegRoot::LocalMachine, key), RegRoot::LocalMachine, key));
  });
}

// Keeps an ARP cache entry only when its SlowInfoCache text names a file not judged Missing. An
// entry without that value, with empty text, or with a missing file is reported.
void CheckUninstall2(CheckContext& context) {
  const std::wstring base = kArpCacheKey;
  const RegistryReader& registry = context.registry();
  ForEach(context, kGroup5, registry.KeyNames(RegRoot::LocalMachine, base), {}, [&](const std::wstring& k) {
    // Unlike the uninstall key, a backslash is joined between base and entry name here.
    const std::wstring key = base + L"\\" + k;
    if (registry.ValueExists(RegRoot::LocalMachine, key, L"SlowInfoCache")) {
      const std::wstring path = registry.ReadBinaryText(RegRoot::LocalMachine, key, L"SlowInfoCache");
      if (!path.empty() && context.lookups().JudgeFile(path) != PathState::Missing) return;
    }
    context.Report(KeyDeletion(kGroup5, FileNotFound(context, k, /*blank=*/false),
                               WholeKey(RegRoot::LocalMachine, key), RegRoot::LocalMachine, key));
  });
}

// The value names are themselves folder paths, and a value is reported only when its folder is
// judged Missing.
void CheckUninstall3(CheckContext& context) {
  const std::wstring key = kInstallerFoldersKey;
  ForEach(context, kGroup5, context.registry().ValueNames(RegRoot::LocalMachine, key), {}, [&](const std::wstring& v) {
    if (context.lookups().JudgeFolder(v) != PathState::Missing) return;
    context.Report(ValueChange(kGroup5, FileNotFound(context, v, /*blank=*/false),
                               {OneValue(RegRoot::LocalMachine, key, v)}, RegRoot::LocalMachine, key,
                               {DeleteValue(v)}));
  });
}

// Built once on first call. Each entry holds its group number, the function to run, and whether
// cancel is tested after it.
const std::vector<CheckStep>& CheckSteps() {
  static const std::vector<CheckStep> kSteps = {
      {1, CheckSoftwareLocations, true},
      {1, CheckSharedPrograms, true},
      {1, CheckKnownPrograms, true},
      {1, [](CheckContext& c) { CheckExtensions(c, RegRoot::ClassesRoot, L"\\"); }, true},
      {1, [](CheckContext& c) { CheckExtensions(c, RegRoot::LocalMachine, kMachineClassesKey); }, true},
      {2, [](CheckContext& c) { CheckFonts(c, kFontsKey); }, true},
      {2, [](CheckContext& c) { CheckFonts(c, kFontsNtKey); }, true},
      {2, CheckSounds, true},
      {2, [](CheckContext& c) {
         CheckHelp(c, kHelpKey);
         CheckHelp(c, kHtmlHelpKey);
       }, true},
      {3, CheckCOM1, true},
      {3, CheckCOM2, true},
      {3, CheckActiveX, true},
      {4, CheckInterfaces, true},
      {4, CheckTypeLib, true},
      {5, [](CheckContext& c) {
         // Machine entries are checked before the current user's.
         CheckStartup(c, RegRoot::LocalMachine);
         CheckStartup(c, RegRoot::CurrentUser);
       }, true},
      {5, CheckUninstall1, true},
      // The last two run together on the page: a cancel during the first
      // still passes over the second's list, and the bar ends full.
      {5, CheckUninstall2, false},
      {5, CheckUninstall3, false},
  };
  return kSteps;
}

// Runs every step in order and reports each step's group to stepDone. Cancel is tested only after
// steps flagged for it, and a false return means the scan was cancelled.
bool RunCheckGroups(CheckContext& context, const std::function<void(int group)>& stepDone) {
  for (const CheckStep& step : CheckSteps()) {
    step.run(context);
    if (stepDone) stepDone(step.group);
    if (step.cancelTestAfter && !context.KeepGoing()) return false;
  }
  // Catches a cancel during the final steps, which are not tested for cancel one by one.
  return context.KeepGoing();
}

}  // namespace tuvora::registry
