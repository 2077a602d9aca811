// Groups 1 and 2: software locations, file extensions, help files, fonts
// and sounds.
#include "pages/registry/checks/check_frame.h"
#include "pages/registry/checks/checks.h"
#include "pages/registry/checks/system_files.h"

namespace tuvora::registry {

using namespace frame;

namespace {
constexpr int kGroup1 = 1;
constexpr int kGroup2 = 2;
}  // namespace

void CheckSoftwareLocations(CheckContext& context) {
  const std::wstring base = kAppPathsKey;
  // The scan has just emptied this group's bar.
  ForEach(context, kGroup1, KeyNames(HKEY_LOCAL_MACHINE, base), {.emptyAtStart = false},
          [&](const std::wstring& k) {
            const std::wstring key = base + k;
            const std::wstring data = RegReadStr(HKEY_LOCAL_MACHINE, key, L"");
            if (data.empty() || !context.Writable(HKEY_LOCAL_MACHINE, key)) return;
            const std::wstring path = CommandToFilePath(data);
            context.ShowItem(path);
            if (JudgeFile(path) != PathState::Missing) return;
            const std::wstring detail = FileNotFound(context, path);
            // A program found elsewhere keeps its entry, pointed to the found
            // folder and the key's own name (normally the program's file name).
            if (const std::optional<std::wstring_view> folder = context.files().Find(FileNameOf(path))) {
              context.Report(ValueChange(kGroup1, detail, {WholeKey(RegRoot::LocalMachine, key)},
                                         RegRoot::LocalMachine, key, {SetDefault(std::wstring(*folder) + k)}));
            } else {
              context.Report(
                  KeyDeletion(kGroup1, detail, WholeKey(RegRoot::LocalMachine, key), RegRoot::LocalMachine, key));
            }
          });
}

void CheckSharedPrograms(CheckContext& context) {
  const std::wstring key = kSharedDllsKey;
  ForEach(context, kGroup1, ValueNames(HKEY_LOCAL_MACHINE, key), {}, [&](const std::wstring& v) {
    const std::wstring path = UpperCaseSystem(v);
    context.ShowItem(path);
    if (JudgeFile(path) != PathState::Missing) return;
    const std::wstring name = FileNameOf(path);
    std::vector<JournalRecord> journal = {OneValue(RegRoot::LocalMachine, key, v)};
    std::vector<ValueFix> values = {DeleteValue(v)};
    if (const std::optional<std::wstring_view> folder = context.files().Find(name)) {
      // The count of the found path is overwritten with 1: journal it too.
      const std::wstring found = std::wstring(*folder) + name;
      journal.push_back(OneValue(RegRoot::LocalMachine, key, found));
      values.push_back(SetCounter(found));
    }
    context.Report(ValueChange(kGroup1, FileNotFound(context, name), std::move(journal), RegRoot::LocalMachine,
                               key, std::move(values)));
  });
}

void CheckKnownPrograms(CheckContext& context) {
  const std::wstring base = kApplicationsKey;
  ForEach(context, kGroup1, KeyNames(HKEY_CLASSES_ROOT, base), {}, [&](const std::wstring& k) {
    const std::wstring key = base + k;
    if (RegValueExists(HKEY_CLASSES_ROOT, key, L"NoOpenWith") ||
        RegValueExists(HKEY_CLASSES_ROOT, key, L"NoStartPage") || !RegHasSubKeys(HKEY_CLASSES_ROOT, key)) {
      return;
    }
    std::wstring command = RegReadStr(HKEY_CLASSES_ROOT, key + L"\\shell\\open\\command", L"");
    if (command.empty()) command = RegReadStr(HKEY_CLASSES_ROOT, key + L"\\shell\\edit\\command", L"");
    context.ShowItem(command);
    std::wstring path;
    if (!command.empty()) {
      path = CommandToFilePath(command);
      if (Contains(path, L"RUNDLL32") ||
          JudgeInSystemFolders(path, context.windowsDir(), /*joinWhole=*/true) != PathState::Missing) {
        return;
      }
    }
    if (!context.Writable(HKEY_CLASSES_ROOT, key)) return;
    context.Report(
        KeyDeletion(kGroup1, FileNotFound(context, path), WholeKey(RegRoot::ClassesRoot, key), RegRoot::ClassesRoot, key));
  });
}

void CheckExtensions(CheckContext& context, RegRoot root, const std::wstring& base) {
  const HKEY rootKey = RootKey(root);
  // Each call empties the bar and leaves it at its last width.
  ForEach(context, kGroup1, KeyNames(rootKey, base), {.fillAtEnd = false}, [&](const std::wstring& k) {
    if (k[0] != L'.') return;
    if (context.variant() == CheckVariant::Scheduler) context.ShowItem(k);
    const std::wstring key = base + k;
    const std::wstring programClass = RegReadStr(rootKey, key, L"");
    if (programClass.empty() || ClassKeyExists(rootKey, base + programClass)) return;
    if (!context.Writable(rootKey, key)) return;
    context.Report(KeyDeletion(kGroup1, FileNotFound(context, programClass), WholeKey(root, key), root, key));
  });
}

void CheckFonts(CheckContext& context, const std::wstring& key) {
  ForEach(context, kGroup2, ValueNames(HKEY_LOCAL_MACHINE, key), {}, [&](const std::wstring& v) {
    const std::wstring data = RegReadStr(HKEY_LOCAL_MACHINE, key, v);
    if (data.empty()) return;
    // A font named by its full path is looked for there, not in the Fonts folder.
    const bool fullPath = Contains(data, L":\\");
    if (!fullPath && context.windowsDir().empty()) return;
    const std::wstring path = fullPath ? data : context.windowsDir() + L"Fonts\\" + data;
    if (JudgeFile(path) != PathState::Missing) return;
    context.Report(ValueChange(kGroup2, FileNotFound(context, data), {OneValue(RegRoot::LocalMachine, key, v)},
                               RegRoot::LocalMachine, key, {DeleteValue(v)}));
  });
}

void CheckSounds(CheckContext& context) {
  const std::wstring base = kSoundsKey;
  ForEach(context, kGroup2, KeyNames(HKEY_CURRENT_USER, base), {}, [&](const std::wstring& e) {
    const std::wstring event = base + e;
    const std::wstring currentKey = event + L"\\.Current";
    const std::wstring defaultKey = event + L"\\.Default";
    std::wstring current = RegReadStr(HKEY_CURRENT_USER, currentKey, L"");
    std::wstring fallback = RegReadStr(HKEY_CURRENT_USER, defaultKey, L"");
    if (current.empty() && fallback.empty()) {
      // The whole event key goes, so the whole key is journalled (its two
      // default values alone would not bring its other sub-keys back).
      context.Report(KeyDeletion(kGroup2, FileNotFound(context, e), WholeKey(RegRoot::CurrentUser, event),
                                 RegRoot::CurrentUser, event));
      return;
    }
    if (!current.empty()) {
      const std::wstring asRead = fallback;
      current = CommandToFilePath(current);
      if (JudgeFile(current) != PathState::Missing) return;
      context.Report(ValueChange(kGroup2, FileNotFound(context, current),
                                 {OneValue(RegRoot::CurrentUser, currentKey, L"")}, RegRoot::CurrentUser, currentKey,
                                 {SetDefault(asRead)}));
    }
    if (!fallback.empty()) {
      fallback = CommandToFilePath(fallback);
      if (JudgeFile(fallback) != PathState::Missing) return;
      context.Report(ValueChange(kGroup2, FileNotFound(context, fallback),
                                 {OneValue(RegRoot::CurrentUser, defaultKey, L"")}, RegRoot::CurrentUser, defaultKey,
                                 {SetDefault(current)}));
    }
  });
}

void CheckHelp(CheckContext& context, const std::wstring& key) {
  ForEach(context, kGroup2, ValueNames(HKEY_LOCAL_MACHINE, key), {}, [&](const std::wstring& v) {
    const std::wstring name = UpperCaseSystem(v);
    const std::wstring folder = RegReadStr(HKEY_LOCAL_MACHINE, key, v);
    if (folder.empty()) return;
    const std::wstring path = WithFinalBackslash(CommandToFilePath(folder)) + name;
    if (JudgeFile(path) != PathState::Missing) return;
    context.Report(ValueChange(kGroup2, FileNotFound(context, path), {OneValue(RegRoot::LocalMachine, key, v)},
                               RegRoot::LocalMachine, key, {DeleteValue(v)}));
  });
}

}  // namespace tuvora::registry
