// Groups 1 and 2: software locations, file extensions, help files, fonts
// and sounds.
#include "common/path_text.h"
#include "pages/registry/checks/check_frame.h"
#include "pages/registry/checks/checks.h"

namespace tuvora::registry {

using namespace frame;

namespace {
// Group numbers index the session's counters and detail lists directly; those are sized
// kGroupCount + 1, so the numbers here run from 1.
constexpr int kGroup1 = 1;
constexpr int kGroup2 = 2;
}  // namespace

// Each App Paths sub-key's default value is turned into a file path and judged. When the file is
// missing, either the default is repointed to the folder where the file index found a file of that
// name, or the whole key is reported for deletion. Example: key "foo.exe" holds "C:\Old\foo.exe",
// which is missing, and the index finds foo.exe in "D:\Apps\"; the new default is
// "D:\Apps\foo.exe", built from the key's name, not the path's.
void CheckSoftwareLocations(CheckContext& context) {
  const std::wstring base = kAppPathsKey;
  ScanLookups& lookups = context.lookups();
  // The scan has just emptied this group's bar.
  ForEach(context, kGroup1, context.registry().KeyNames(RegRoot::LocalMachine, base), {.emptyAtStart = false},
          [&](const std::wstring& k) {
            const std::wstring key = base + k;
            const std::wstring data = context.registry().ReadStr(RegRoot::LocalMachine, key, L"");
            // An unwritable key is passed over before its file is judged, so it is never reported.
            if (data.empty() || !context.Writable(RegRoot::LocalMachine, key)) return;
            const std::wstring path = lookups.CommandToFilePath(data);
            context.ShowItem(path);
            // Only a Missing state makes a finding; any other state keeps the entry as it is.
            if (lookups.JudgeFile(path) != PathState::Missing) return;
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

// The SharedDLLs value names are themselves file paths, upper-cased before they are judged. A
// missing file's value is deleted.
void CheckSharedPrograms(CheckContext& context) {
  const std::wstring key = kSharedDllsKey;
  ScanLookups& lookups = context.lookups();
  ForEach(context, kGroup1, context.registry().ValueNames(RegRoot::LocalMachine, key), {}, [&](const std::wstring& v) {
    const std::wstring path = lookups.UpperCase(v);
    context.ShowItem(path);
    if (lookups.JudgeFile(path) != PathState::Missing) return;
    const std::wstring name = FileNameOf(path);
    // The journal records and the value fixes grow together, so the undo brings back every value
    // the fix touches.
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

// Keys marked NoOpenWith or NoStartPage, or without any sub-key, are skipped. The open command is
// judged, or the edit command when open is empty.
void CheckKnownPrograms(CheckContext& context) {
  const std::wstring base = kApplicationsKey;
  const RegistryReader& registry = context.registry();
  ScanLookups& lookups = context.lookups();
  ForEach(context, kGroup1, registry.KeyNames(RegRoot::ClassesRoot, base), {}, [&](const std::wstring& k) {
    const std::wstring key = base + k;
    if (registry.ValueExists(RegRoot::ClassesRoot, key, L"NoOpenWith") ||
        registry.ValueExists(RegRoot::ClassesRoot, key, L"NoStartPage") ||
        !registry.HasSubKeys(RegRoot::ClassesRoot, key)) {
      return;
    }
    std::wstring command = registry.ReadStr(RegRoot::ClassesRoot, key + L"\\shell\\open\\command", L"");
    if (command.empty()) command = registry.ReadStr(RegRoot::ClassesRoot, key + L"\\shell\\edit\\command", L"");
    context.ShowItem(command);
    std::wstring path;
    // With neither command, path stays empty and the key still goes on to the writable test and
    // the report, with an empty name in its detail.
    if (!command.empty()) {
      path = lookups.CommandToFilePath(command);
      if (Contains(path, L"RUNDLL32") ||
          lookups.JudgeInSystemFolders(path, context.windowsDir(), /*joinWhole=*/true) != PathState::Missing) {
        return;
      }
    }
    // Writability is asked last, so only keys that are already findings pay for it.
    if (!context.Writable(RegRoot::ClassesRoot, key)) return;
    context.Report(
        KeyDeletion(kGroup1, FileNotFound(context, path), WholeKey(RegRoot::ClassesRoot, key), RegRoot::ClassesRoot, key));
  });
}

// Only dot-names are extensions. Each one's default value names a program class, looked up as a
// key under the same root and base. Example: ".abc" holding "abcfile" with no base+"abcfile" key
// reports base+".abc" for deletion.
void CheckExtensions(CheckContext& context, RegRoot root, const std::wstring& base) {
  const RegistryReader& registry = context.registry();
  // Each call empties the bar and leaves it at its last width.
  ForEach(context, kGroup1, registry.KeyNames(root, base), {.fillAtEnd = false}, [&](const std::wstring& k) {
    if (k[0] != L'.') return;
    // Only the scheduler's info line follows each extension.
    if (context.variant() == CheckVariant::Scheduler) context.ShowItem(k);
    const std::wstring key = base + k;
    const std::wstring programClass = registry.ReadStr(root, key, L"");
    if (programClass.empty() || context.lookups().ClassKeyExists(root, base + programClass)) return;
    if (!context.Writable(root, key)) return;
    context.Report(KeyDeletion(kGroup1, FileNotFound(context, programClass), WholeKey(root, key), root, key));
  });
}

// Each value's data is a font file. A name without ":\" is looked for under windowsDir, which is
// joined directly with "Fonts\". Example: "C:\Windows\" + "Fonts\" + "arial.ttf". With no Windows
// folder known, such names are passed over rather than reported.
void CheckFonts(CheckContext& context, const std::wstring& key) {
  const RegistryReader& registry = context.registry();
  ForEach(context, kGroup2, registry.ValueNames(RegRoot::LocalMachine, key), {}, [&](const std::wstring& v) {
    const std::wstring data = registry.ReadStr(RegRoot::LocalMachine, key, v);
    if (data.empty()) return;
    // A font named by its full path is looked for there, not in the Fonts folder.
    const bool fullPath = Contains(data, L":\\");
    if (!fullPath && context.windowsDir().empty()) return;
    const std::wstring path = fullPath ? data : context.windowsDir() + L"Fonts\\" + data;
    if (context.lookups().JudgeFile(path) != PathState::Missing) return;
    context.Report(ValueChange(kGroup2, FileNotFound(context, data), {OneValue(RegRoot::LocalMachine, key, v)},
                               RegRoot::LocalMachine, key, {DeleteValue(v)}));
  });
}

// Each sound event has a .Current and a .Default sub-key; both defaults empty means the event has
// no sound and goes whole.
void CheckSounds(CheckContext& context) {
  const std::wstring base = kSoundsKey;
  const RegistryReader& registry = context.registry();
  ScanLookups& lookups = context.lookups();
  ForEach(context, kGroup2, registry.KeyNames(RegRoot::CurrentUser, base), {}, [&](const std::wstring& e) {
    const std::wstring event = base + e;
    const std::wstring currentKey = event + L"\\.Current";
    const std::wstring defaultKey = event + L"\\.Default";
    std::wstring current = registry.ReadStr(RegRoot::CurrentUser, currentKey, L"");
    std::wstring fallback = registry.ReadStr(RegRoot::CurrentUser, defaultKey, L"");
    if (current.empty() && fallback.empty()) {
      // The whole event key goes, so the whole key is journalled (its two
      // default values alone would not bring its other sub-keys back).
      context.Report(KeyDeletion(kGroup2, FileNotFound(context, e), WholeKey(RegRoot::CurrentUser, event),
                                 RegRoot::CurrentUser, event));
      return;
    }
    if (!current.empty()) {
      // The fallback is kept as read, before it is turned into a path, to become the new .Current.
      const std::wstring asRead = fallback;
      current = lookups.CommandToFilePath(current);
      // A current file that exists ends this event, so its .Default is then not judged.
      if (lookups.JudgeFile(current) != PathState::Missing) return;
      context.Report(ValueChange(kGroup2, FileNotFound(context, current),
                                 {OneValue(RegRoot::CurrentUser, currentKey, L"")}, RegRoot::CurrentUser, currentKey,
                                 {SetDefault(asRead)}));
    }
    if (!fallback.empty()) {
      fallback = lookups.CommandToFilePath(fallback);
      if (lookups.JudgeFile(fallback) != PathState::Missing) return;
      context.Report(ValueChange(kGroup2, FileNotFound(context, fallback),
                                 {OneValue(RegRoot::CurrentUser, defaultKey, L"")}, RegRoot::CurrentUser, defaultKey,
                                 {SetDefault(current)}));
    }
  });
}

// Each value name is a help file's name and its data is the file's folder. Example: "foo.hlp" =
// "C:\Help" is judged as "C:\Help\FOO.HLP". When that file is missing, the value is deleted.
void CheckHelp(CheckContext& context, const std::wstring& key) {
  const RegistryReader& registry = context.registry();
  ScanLookups& lookups = context.lookups();
  ForEach(context, kGroup2, registry.ValueNames(RegRoot::LocalMachine, key), {}, [&](const std::wstring& v) {
    const std::wstring name = lookups.UpperCase(v);
    const std::wstring folder = registry.ReadStr(RegRoot::LocalMachine, key, v);
    if (folder.empty()) return;
    const std::wstring path = WithFinalBackslash(lookups.CommandToFilePath(folder)) + name;
    if (lookups.JudgeFile(path) != PathState::Missing) return;
    context.Report(ValueChange(kGroup2, FileNotFound(context, path), {OneValue(RegRoot::LocalMachine, key, v)},
                               RegRoot::LocalMachine, key, {DeleteValue(v)}));
  });
}

}  // namespace tuvora::registry
