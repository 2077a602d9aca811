// Groups 3 and 4: COM classes, file types, interfaces and type libraries.
#include "pages/registry/checks/check_frame.h"
#include "pages/registry/checks/checks.h"
#include "pages/registry/checks/system_files.h"

namespace tuvora::registry {

using namespace frame;

namespace {

constexpr int kGroup3 = 3;
constexpr int kGroup4 = 4;

// Registrations that belong to the system and are never judged.
constexpr wchar_t kSystemTypeLib[] = L"{D63E0CE2-A0A2-11D0-9C02-00C04FC99C8E}";
constexpr wchar_t kSystemClass[] = L"{C3F8B282-5B69-47F0-80C3-A22A97FF2EB5}";
constexpr wchar_t kSystemTypeLib2[] = L"{43136EB0-D36C-11CF-ADBC-00AA00A80033}";

struct Server {
  std::wstring file;    // the server's default value as read
  std::wstring subKey;  // "\InprocServer32" or "\LocalServer32"
};

// The in-process server, or the local one when that is empty, of the class
// key classPath below key (empty: key is the class key).
Server ReadServer(HKEY key, const std::wstring& classPath) {
  Server server{ReadStrAt(key, classPath + L"\\InprocServer32", L""), L"\\InprocServer32"};
  if (server.file.empty()) server = {ReadStrAt(key, classPath + L"\\LocalServer32", L""), L"\\LocalServer32"};
  return server;
}

// The page's server test of one class, read from its open key: only the
// server key goes when its file is found nowhere.
void JudgeServer(CheckContext& context, RegRoot root, const std::wstring& classKey, HKEY classHandle) {
  const Server server = ReadServer(classHandle, L"");
  if (server.file.empty()) return;
  const std::wstring path = CommandToFilePath(server.file);
  if (JudgeInSystemFolders(path, context.windowsDir()) != PathState::Missing) return;
  // Read last: only a class whose server is gone needs it.
  if (ReadStrAt(classHandle, L"\\TypeLib", L"") == kSystemTypeLib) return;
  context.Report(KeyDeletion(kGroup3, RelationNotFound(context, FileNameOf(path)), WholeKey(root, classKey), root,
                             classKey + server.subKey));
}

// The scheduler's test of one class: a server found in the file index is
// pointed there (group 4); one found nowhere loses the whole class (group 3).
void JudgeClassUnattended(CheckContext& context, const std::wstring& c) {
  const std::wstring classKey = std::wstring(kClassesKey) + c;
  context.ShowItem(c);
  const Server server = ReadServer(HKEY_CLASSES_ROOT, classKey);
  if (server.file.empty() || JudgeFile(server.file) != PathState::Missing) return;
  const std::wstring path = CommandToFilePath(server.file);
  if (JudgeInSystemFolders(path, context.windowsDir()) != PathState::Missing) return;
  if (!context.Writable(HKEY_CLASSES_ROOT, classKey)) return;
  const std::wstring name = FileNameOf(path);
  if (const std::optional<std::wstring_view> folder = context.files().Find(name)) {
    context.Report(ValueChange(kGroup4, RelationNotFound(context, name), {WholeKey(RegRoot::ClassesRoot, classKey)},
                               RegRoot::ClassesRoot, classKey + server.subKey,
                               {SetDefault(std::wstring(*folder) + name)}));
  } else {
    context.Report(KeyDeletion(kGroup3, RelationNotFound(context, name), WholeKey(RegRoot::ClassesRoot, classKey),
                               RegRoot::ClassesRoot, classKey));
  }
}

// A file-type key's icon or command: judged only when it names a program
// or library, and never the shell's own commands. True when its key opened.
bool JudgeFileTypeEntry(CheckContext& context, const std::wstring& typeKey, HKEY typeHandle,
                        const std::wstring& subKey, bool isCommand) {
  const std::wstring key = typeKey + subKey;
  bool opened = false;
  const std::wstring entry = ReadStrAt(typeHandle, subKey, L"", &opened);
  if (entry.empty() || !(Contains(entry, L"EXE") || Contains(entry, L"DLL"))) return opened;
  if (isCommand && (Contains(entry, L"RUNDLL32") || Contains(entry, L"EXPLOR"))) return opened;
  const std::wstring path = CommandToFilePath(entry);
  if (JudgeInSystemFolders(path, context.windowsDir()) != PathState::Missing) return opened;
  const std::wstring name = FileNameOf(path);
  context.Report(KeyDeletion(kGroup3, isCommand ? FileNotFound(context, name) : RelationNotFound(context, name),
                             WholeKey(RegRoot::ClassesRoot, key), RegRoot::ClassesRoot, key));
  return opened;
}

// The number of sub-keys of an open key; MAXDWORD when it cannot say.
DWORD SubKeyCount(HKEY key) {
  DWORD subKeys = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS) {
    return MAXDWORD;
  }
  return subKeys;
}

// Whether the tree of an interface or type library holds a value; an empty
// tree is reported and deleted whole. A tree not counted to its end (the run
// was cancelled) is neither.
bool HoldsValues(CheckContext& context, const std::wstring& key, HKEY handle, DWORD* subKeys = nullptr) {
  switch (CountKeyValues(handle, context, subKeys)) {
    case KeyTree::HasValues:
      return true;
    case KeyTree::Empty:
      context.Report(KeyDeletion(kGroup4, RelationNotFound(context, key), WholeKey(RegRoot::ClassesRoot, key),
                                 RegRoot::ClassesRoot, key));
      return false;
    case KeyTree::Cancelled:
      break;
  }
  return false;
}

// The default values of an interface's type-library and proxy-stub keys.
struct InterfaceRelations {
  std::wstring typeLib, stub, stub32;
};

// Read in the order they are most often there; once as many have opened as
// the interface has sub-keys, the others can only miss and are not asked.
InterfaceRelations ReadRelations(HKEY interfaceKey, DWORD subKeys) {
  InterfaceRelations relations;
  DWORD opened = 0;
  for (const auto& [sub, data] : {std::pair{L"\\ProxyStubClsid32", &relations.stub32},
                                  std::pair{L"\\ProxyStubClsid", &relations.stub},
                                  std::pair{L"\\TypeLib", &relations.typeLib}}) {
    if (opened >= subKeys) break;
    bool found = false;
    *data = ReadStrAt(interfaceKey, sub, L"", &found);
    opened += found;
  }
  return relations;
}

bool IsJudgedFileType(const std::wstring& k) {
  const std::wstring upper = UpperAsciiLetters(k);
  return k[0] != L'.' && !Contains(k, L"urn:") && upper != L"CLSID" && upper != L"LNKFILE";
}

// The scheduler's test of a file type: only its class relation, the key
// deleted whole when the class is gone (group 4).
void JudgeFileTypeUnattended(CheckContext& context, const std::wstring& k, const std::wstring& typeKey) {
  const std::wstring classId = RegReadStr(HKEY_CLASSES_ROOT, typeKey + L"\\CLSID", L"");
  if (classId.empty() || classId == kSystemTypeLib || classId == kSystemClass) return;
  context.ShowItem(k + L" " + classId);
  if (ClassKeyExists(HKEY_CLASSES_ROOT, L"\\CLSID\\" + classId)) return;
  if (!context.Writable(HKEY_CLASSES_ROOT, typeKey)) return;
  context.Report(KeyDeletion(kGroup4, RelationNotFound(context, classId), WholeKey(RegRoot::ClassesRoot, typeKey),
                             RegRoot::ClassesRoot, typeKey));
}

}  // namespace

void CheckCOM1(CheckContext& context) {
  const std::wstring base = kClassesKey;
  const bool unattended = context.variant() == CheckVariant::Scheduler;
  ForEach(context, kGroup3, KeyNames(HKEY_CLASSES_ROOT, base), {}, [&](const std::wstring& c) {
    if (unattended) return JudgeClassUnattended(context, c);
    const std::wstring classKey = base + c;
    const OpenKey classHandle = context.OpenWritable(HKEY_CLASSES_ROOT, classKey);
    if (!classHandle) return;
    const std::wstring appId = ReadStrAt(classHandle.get(), L"", L"AppId");
    if (!appId.empty() && !ClassKeyExists(HKEY_CLASSES_ROOT, L"\\AppID\\" + appId)) {
      context.Report(ValueChange(
          kGroup4,
          context.Text(L"Form2", L"Relation not found", L"Relation not found") + L" [HKCR]" + classKey + L"=" + appId,
          {OneValue(RegRoot::ClassesRoot, classKey, L"AppId")}, RegRoot::ClassesRoot, classKey,
          {DeleteValue(L"AppID")}));
    }
    JudgeServer(context, RegRoot::ClassesRoot, classKey, classHandle.get());
  });
}

void CheckCOM2(CheckContext& context) {
  const std::wstring base = kMachineClsidKey;
  ForEach(context, kGroup3, KeyNames(HKEY_LOCAL_MACHINE, base), {}, [&](const std::wstring& c) {
    const OpenKey classHandle = context.OpenWritable(HKEY_LOCAL_MACHINE, base + c);
    if (!classHandle) return;
    JudgeServer(context, RegRoot::LocalMachine, base + c, classHandle.get());
  });
}

void CheckActiveX(CheckContext& context) {
  const bool unattended = context.variant() == CheckVariant::Scheduler;
  ForEach(context, kGroup3, KeyNames(HKEY_CLASSES_ROOT, L"\\"), {}, [&](const std::wstring& k) {
    if (!IsJudgedFileType(k)) return;
    const std::wstring typeKey = L"\\" + k;
    if (unattended) return JudgeFileTypeUnattended(context, k, typeKey);
    context.ShowItem(k);
    const OpenKey typeHandle = context.OpenWritable(HKEY_CLASSES_ROOT, typeKey);
    if (!typeHandle) return;
    bool hasClass = false;
    const std::wstring classId = ReadStrAt(typeHandle.get(), L"\\CLSID", L"", &hasClass);
    if (classId == kSystemTypeLib || classId == kSystemClass) return;
    if (!classId.empty() && !ClassKeyExists(HKEY_CLASSES_ROOT, L"\\CLSID\\" + classId)) {
      // A dangling class relation takes the whole key: icon and commands go with it.
      context.Report(KeyDeletion(kGroup3, RelationNotFound(context, classId), WholeKey(RegRoot::ClassesRoot, typeKey),
                                 RegRoot::ClassesRoot, typeKey));
      return;
    }
    // Once as many sub-keys have opened as the key has, the others can only
    // miss and are not asked (a ProgID often holds its class key alone).
    const DWORD subKeys = SubKeyCount(typeHandle.get());
    DWORD opened = hasClass ? 1 : 0;
    if (opened >= subKeys) return;
    opened += JudgeFileTypeEntry(context, typeKey, typeHandle.get(), L"\\DefaultIcon", false) ? 1 : 0;
    if (opened >= subKeys) return;
    JudgeFileTypeEntry(context, typeKey, typeHandle.get(), L"\\shell\\open\\command", true);
    JudgeFileTypeEntry(context, typeKey, typeHandle.get(), L"\\shell\\edit\\command", true);
  });
}

void CheckInterfaces(CheckContext& context) {
  const std::wstring base = kInterfaceKey;
  ForEach(context, kGroup4, KeyNames(HKEY_CLASSES_ROOT, base), {}, [&](const std::wstring& i) {
    const std::wstring key = base + i;
    const OpenKey handle = context.OpenWritable(HKEY_CLASSES_ROOT, key);
    if (!handle) return;
    DWORD subKeys = MAXDWORD;
    if (!HoldsValues(context, key, handle.get(), &subKeys)) return;
    const InterfaceRelations relations = ReadRelations(handle.get(), subKeys);
    const std::wstring& typeLib = relations.typeLib;
    // The scheduler's info line stays as the last step left it.
    if (context.variant() == CheckVariant::Page) context.ShowItem(typeLib);
    if (!typeLib.empty() && !ClassKeyExists(HKEY_CLASSES_ROOT, L"\\TypeLib\\" + typeLib)) {
      context.Report(KeyDeletion(kGroup4, RelationNotFound(context, key + L"\\TypeLib"),
                                 WholeKey(RegRoot::ClassesRoot, key), RegRoot::ClassesRoot, key));
      return;
    }
    for (const auto& [stub, stubClass] : {std::pair{L"\\ProxyStubClsid", &relations.stub},
                                          std::pair{L"\\ProxyStubClsid32", &relations.stub32}}) {
      const std::wstring stubKey = key + stub;
      if (stubClass->empty() || ClassKeyExists(HKEY_CLASSES_ROOT, L"\\CLSID\\" + *stubClass)) continue;
      context.Report(KeyDeletion(kGroup4, RelationNotFound(context, stubKey), WholeKey(RegRoot::ClassesRoot, stubKey),
                                 RegRoot::ClassesRoot, stubKey));
    }
  });
}

void CheckTypeLib(CheckContext& context) {
  const std::wstring base = kTypeLibKey;
  ForEach(context, kGroup4, KeyNames(HKEY_CLASSES_ROOT, base), {}, [&](const std::wstring& t) {
    if (t == kSystemTypeLib || t == kSystemTypeLib2) return;
    const std::wstring key = base + t;
    const OpenKey handle = context.OpenWritable(HKEY_CLASSES_ROOT, key);
    if (!handle) return;
    if (context.variant() == CheckVariant::Page) context.ShowItem(t);
    if (!HoldsValues(context, key, handle.get())) return;
    // Only the first version is judged.
    const std::vector<std::wstring> versions = KeyNames(handle.get(), L"");
    if (versions.empty()) return;
    const std::wstring helpSub = versions.front() + L"\\HELPDIR";
    if (!RegKeyExists(handle.get(), helpSub) || !ReadStrAt(handle.get(), helpSub, L"").empty()) return;
    const std::wstring helpDir = key + L"\\" + helpSub;
    context.Report(KeyDeletion(kGroup4, FileNotFound(context, helpDir), WholeKey(RegRoot::ClassesRoot, helpDir),
                               RegRoot::ClassesRoot, helpDir));
  });
}

}  // namespace tuvora::registry
