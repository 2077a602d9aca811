// Groups 3 and 4: COM classes, file types, interfaces and type libraries.
#include "pages/registry/checks/check_frame.h"
#include "pages/registry/checks/checks.h"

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

// The in-process server, or the local one when that is empty, of a class;
// read(sub) reads the default value of the class key's sub-key sub.
template <typename ReadDefault>
Server ReadServer(ReadDefault read) {
  Server server{read(L"\\InprocServer32"), L"\\InprocServer32"};
  if (server.file.empty()) server = {read(L"\\LocalServer32"), L"\\LocalServer32"};
  return server;
}

// The page's server test of one class, read from its open key: only the
// server key goes when its file is found nowhere.
void JudgeServer(CheckContext& context, RegRoot root, const std::wstring& classKey, const RegistryKey& classHandle) {
  const Server server = ReadServer([&](const wchar_t* sub) { return ReadStrAt(classHandle, sub, L""); });
  if (server.file.empty()) return;
  ScanLookups& lookups = context.lookups();
  const std::wstring path = lookups.CommandToFilePath(server.file);
  if (lookups.JudgeInSystemFolders(path, context.windowsDir()) != PathState::Missing) return;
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
  ScanLookups& lookups = context.lookups();
  const Server server = ReadServer(
      [&](const wchar_t* sub) { return context.registry().ReadStr(RegRoot::ClassesRoot, classKey + sub, L""); });
  if (server.file.empty() || lookups.JudgeFile(server.file) != PathState::Missing) return;
  const std::wstring path = lookups.CommandToFilePath(server.file);
  if (lookups.JudgeInSystemFolders(path, context.windowsDir()) != PathState::Missing) return;
  if (!context.Writable(RegRoot::ClassesRoot, classKey)) return;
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
bool JudgeFileTypeEntry(CheckContext& context, const std::wstring& typeKey, const RegistryKey& typeHandle,
                        const std::wstring& subKey, bool isCommand) {
  const std::wstring key = typeKey + subKey;
  bool opened = false;
  const std::wstring entry = ReadStrAt(typeHandle, subKey, L"", &opened);
  if (entry.empty() || !(Contains(entry, L"EXE") || Contains(entry, L"DLL"))) return opened;
  if (isCommand && (Contains(entry, L"RUNDLL32") || Contains(entry, L"EXPLOR"))) return opened;
  ScanLookups& lookups = context.lookups();
  const std::wstring path = lookups.CommandToFilePath(entry);
  if (lookups.JudgeInSystemFolders(path, context.windowsDir()) != PathState::Missing) return opened;
  const std::wstring name = FileNameOf(path);
  context.Report(KeyDeletion(kGroup3, isCommand ? FileNotFound(context, name) : RelationNotFound(context, name),
                             WholeKey(RegRoot::ClassesRoot, key), RegRoot::ClassesRoot, key));
  return opened;
}

// What a sub-key count that could not be read stands as: no bound.
constexpr uint32_t kUnknownCount = UINT32_MAX;

// The number of sub-keys of an open key; kUnknownCount when it cannot say.
uint32_t SubKeyCount(const RegistryKey& key) {
  const std::optional<RegKeyCounts> counts = key.Counts();
  return counts ? counts->subKeys : kUnknownCount;
}

// Whether the tree of an interface or type library holds a value; an empty
// tree is reported and deleted whole. A tree not counted to its end (the run
// was cancelled) is neither.
bool HoldsValues(CheckContext& context, const std::wstring& key, const RegistryKey& handle,
                 uint32_t* subKeys = nullptr) {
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
InterfaceRelations ReadRelations(const RegistryKey& interfaceKey, uint32_t subKeys) {
  InterfaceRelations relations;
  uint32_t opened = 0;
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
  const std::wstring classId = context.registry().ReadStr(RegRoot::ClassesRoot, typeKey + L"\\CLSID", L"");
  if (classId.empty() || classId == kSystemTypeLib || classId == kSystemClass) return;
  context.ShowItem(k + L" " + classId);
  if (context.lookups().ClassKeyExists(RegRoot::ClassesRoot, L"\\CLSID\\" + classId)) return;
  if (!context.Writable(RegRoot::ClassesRoot, typeKey)) return;
  context.Report(KeyDeletion(kGroup4, RelationNotFound(context, classId), WholeKey(RegRoot::ClassesRoot, typeKey),
                             RegRoot::ClassesRoot, typeKey));
}

}  // namespace

void CheckCOM1(CheckContext& context) {
  const std::wstring base = kClassesKey;
  const bool unattended = context.variant() == CheckVariant::Scheduler;
  ForEach(context, kGroup3, context.registry().KeyNames(RegRoot::ClassesRoot, base), {}, [&](const std::wstring& c) {
    if (unattended) return JudgeClassUnattended(context, c);
    const std::wstring classKey = base + c;
    const OpenKey classHandle = context.OpenWritable(RegRoot::ClassesRoot, classKey);
    if (!classHandle) return;
    const std::wstring appId = classHandle->ReadStr(L"AppId");
    if (!appId.empty() && !context.lookups().ClassKeyExists(RegRoot::ClassesRoot, L"\\AppID\\" + appId)) {
      context.Report(ValueChange(
          kGroup4,
          context.Text(L"Form2", L"Relation not found", L"Relation not found") + L" [HKCR]" + classKey + L"=" + appId,
          {OneValue(RegRoot::ClassesRoot, classKey, L"AppId")}, RegRoot::ClassesRoot, classKey,
          {DeleteValue(L"AppID")}));
    }
    JudgeServer(context, RegRoot::ClassesRoot, classKey, *classHandle);
  });
}

void CheckCOM2(CheckContext& context) {
  const std::wstring base = kMachineClsidKey;
  ForEach(context, kGroup3, context.registry().KeyNames(RegRoot::LocalMachine, base), {}, [&](const std::wstring& c) {
    const OpenKey classHandle = context.OpenWritable(RegRoot::LocalMachine, base + c);
    if (!classHandle) return;
    JudgeServer(context, RegRoot::LocalMachine, base + c, *classHandle);
  });
}

void CheckActiveX(CheckContext& context) {
  const bool unattended = context.variant() == CheckVariant::Scheduler;
  ForEach(context, kGroup3, context.registry().KeyNames(RegRoot::ClassesRoot, L"\\"), {}, [&](const std::wstring& k) {
    if (!IsJudgedFileType(k)) return;
    const std::wstring typeKey = L"\\" + k;
    if (unattended) return JudgeFileTypeUnattended(context, k, typeKey);
    context.ShowItem(k);
    const OpenKey typeHandle = context.OpenWritable(RegRoot::ClassesRoot, typeKey);
    if (!typeHandle) return;
    bool hasClass = false;
    const std::wstring classId = ReadStrAt(*typeHandle, L"\\CLSID", L"", &hasClass);
    if (classId == kSystemTypeLib || classId == kSystemClass) return;
    if (!classId.empty() && !context.lookups().ClassKeyExists(RegRoot::ClassesRoot, L"\\CLSID\\" + classId)) {
      // A dangling class relation takes the whole key: icon and commands go with it.
      context.Report(KeyDeletion(kGroup3, RelationNotFound(context, classId), WholeKey(RegRoot::ClassesRoot, typeKey),
                                 RegRoot::ClassesRoot, typeKey));
      return;
    }
    // Once as many sub-keys have opened as the key has, the others can only
    // miss and are not asked (a ProgID often holds its class key alone).
    const uint32_t subKeys = SubKeyCount(*typeHandle);
    uint32_t opened = hasClass ? 1 : 0;
    if (opened >= subKeys) return;
    opened += JudgeFileTypeEntry(context, typeKey, *typeHandle, L"\\DefaultIcon", false) ? 1 : 0;
    if (opened >= subKeys) return;
    JudgeFileTypeEntry(context, typeKey, *typeHandle, L"\\shell\\open\\command", true);
    JudgeFileTypeEntry(context, typeKey, *typeHandle, L"\\shell\\edit\\command", true);
  });
}

void CheckInterfaces(CheckContext& context) {
  const std::wstring base = kInterfaceKey;
  ForEach(context, kGroup4, context.registry().KeyNames(RegRoot::ClassesRoot, base), {}, [&](const std::wstring& i) {
    const std::wstring key = base + i;
    const OpenKey handle = context.OpenWritable(RegRoot::ClassesRoot, key);
    if (!handle) return;
    uint32_t subKeys = kUnknownCount;
    if (!HoldsValues(context, key, *handle, &subKeys)) return;
    const InterfaceRelations relations = ReadRelations(*handle, subKeys);
    const std::wstring& typeLib = relations.typeLib;
    // The scheduler's info line stays as the last step left it.
    if (context.variant() == CheckVariant::Page) context.ShowItem(typeLib);
    if (!typeLib.empty() && !context.lookups().ClassKeyExists(RegRoot::ClassesRoot, L"\\TypeLib\\" + typeLib)) {
      context.Report(KeyDeletion(kGroup4, RelationNotFound(context, key + L"\\TypeLib"),
                                 WholeKey(RegRoot::ClassesRoot, key), RegRoot::ClassesRoot, key));
      return;
    }
    for (const auto& [stub, stubClass] : {std::pair{L"\\ProxyStubClsid", &relations.stub},
                                          std::pair{L"\\ProxyStubClsid32", &relations.stub32}}) {
      const std::wstring stubKey = key + stub;
      if (stubClass->empty() || context.lookups().ClassKeyExists(RegRoot::ClassesRoot, L"\\CLSID\\" + *stubClass)) {
        continue;
      }
      context.Report(KeyDeletion(kGroup4, RelationNotFound(context, stubKey), WholeKey(RegRoot::ClassesRoot, stubKey),
                                 RegRoot::ClassesRoot, stubKey));
    }
  });
}

void CheckTypeLib(CheckContext& context) {
  const std::wstring base = kTypeLibKey;
  ForEach(context, kGroup4, context.registry().KeyNames(RegRoot::ClassesRoot, base), {}, [&](const std::wstring& t) {
    if (t == kSystemTypeLib || t == kSystemTypeLib2) return;
    const std::wstring key = base + t;
    const OpenKey handle = context.OpenWritable(RegRoot::ClassesRoot, key);
    if (!handle) return;
    if (context.variant() == CheckVariant::Page) context.ShowItem(t);
    if (!HoldsValues(context, key, *handle)) return;
    // Only the first version is judged; the versions are listed as the
    // working lists are, through the key opened with full access.
    const OpenKey listed = handle->Open(L"", RegAccess::Full);
    const std::vector<std::wstring> versions = listed ? listed->SubKeyNames() : std::vector<std::wstring>();
    if (versions.empty()) return;
    const std::wstring helpSub = versions.front() + L"\\HELPDIR";
    const OpenKey help = handle->Open(helpSub, RegAccess::Read);
    if (!help || !help->ReadStr(L"").empty()) return;
    const std::wstring helpDir = key + L"\\" + helpSub;
    context.Report(KeyDeletion(kGroup4, FileNotFound(context, helpDir), WholeKey(RegRoot::ClassesRoot, helpDir),
                               RegRoot::ClassesRoot, helpDir));
  });
}

}  // namespace tuvora::registry
