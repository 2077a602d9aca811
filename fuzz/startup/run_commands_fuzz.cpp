// The startup manager's rules on what a Run value holds, as UTF-16 text any
// program may have written: the judge never asks the network about a file and
// marks a row System exactly for the system's own commands, and a file it hands
// the engine is one that is there; the removal plan deletes only below the
// source's own key or in its own Startup folder; the web search address carries
// the program name percent-encoded as UTF-8 (a lone surrogate half as U+FFFD)
// and nothing else; the detail wizard's index stays inside its list.
//
// The input (fuzz_input.h's Reader): the command and the value name as UTF-16
// units, a tag byte (the four Run sources, the two Startup folders, the disabled
// entries, or a text of its own after it), then files that are there (Latin-1
// paths, upper case as the judge asks), up to a zero byte, then the detail
// wizard's steps (Back, Next, remove, refill), one byte each.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "common/path_text.h"
#include "common/utf16_text.h"
#include "fuzz/common/fuzz_input.h"
#include "pages/startup/logic/detail_list.h"
#include "pages/startup/logic/judge.h"
#include "pages/startup/logic/removal_plan.h"

using namespace tuvora;
using namespace tuvora::startup;

namespace {

constexpr wchar_t kUserStartup[] = L"C:\\USERS\\U\\START MENU\\STARTUP\\";
constexpr wchar_t kCommonStartup[] = L"C:\\PROGRAMDATA\\START MENU\\STARTUP\\";

bool IsNetworkStart(const std::wstring& path) {
  auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

bool Unreserved(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'-' ||
         c == U'.' || c == U'_' || c == U'~';
}

// What the percent-encoding decodes to, and must: the UTF-8 of the text with a
// lone half replaced.
void CheckPercentEncoding(std::u16string_view units) {
  const std::wstring encoded = PercentEncode(units);
  std::string decoded;
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != L'%') {
      if (!Unreserved(encoded[i])) std::abort();
      decoded += static_cast<char>(encoded[i]);
      continue;
    }
    if (i + 2 >= encoded.size() || HexValue(encoded[i + 1]) < 0 || HexValue(encoded[i + 2]) < 0) std::abort();
    const int byte = HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2]);
    if (byte < 0x80 && Unreserved(static_cast<char32_t>(byte))) std::abort();  // never encoded needlessly
    decoded += static_cast<char>(byte);
    i += 2;
  }
  std::string expected;
  for (size_t at = 0; at < units.size();) {
    const Utf16CodePoint c = CodePointAt(units, at);
    AppendUtf8(expected, IsSurrogate(c.value) ? U'\uFFFD' : c.value);
    at += c.units;
  }
  if (decoded != expected) std::abort();
  if (Utf16FromUtf8(decoded) != Utf16FromUtf8(expected)) std::abort();
}

void CheckJudgement(const std::wstring& location, const std::set<std::wstring>& files) {
  std::vector<std::wstring> asked;
  FileProbe probe;
  probe.folders.windows = L"C:\\WINDOWS\\";
  probe.folders.system = L"C:\\WINDOWS\\SYSTEM32\\";
  probe.folders.programFiles = L"C:\\PROGRAM FILES\\";
  probe.folders.userProfile = L"C:\\USERS\\U\\";
  probe.fileExists = [&](const std::wstring& path) {
    asked.push_back(path);
    return files.contains(path);
  };
  probe.isFixedDrive = [](wchar_t drive) { return drive == L'C'; };

  const Judgement judgement = JudgeLocation(location, probe);
  const std::wstring upper = UpperLatinLetters(location);
  const bool system = upper.find(L"RUNDLL32") != std::wstring::npos || upper.find(L"SYSTEM") != std::wstring::npos;
  if ((judgement.mark == StartupMark::System) != system) std::abort();
  if (judgement.mark != StartupMark::UserChoice && !judgement.file.empty()) std::abort();
  if (!judgement.file.empty() && !files.contains(judgement.file)) std::abort();
  for (const std::wstring& path : asked) {
    if (IsNetworkStart(path)) std::abort();
  }
  (void)MenuFilePath(location, probe);
  (void)DetailFilePath(location, location, probe);
  const std::wstring folder = FolderOf(location);
  if (!folder.empty() && location.compare(0, folder.size() + 1, folder + L"\\") != 0) std::abort();
}

void CheckRemoval(const std::wstring& tag, const std::wstring& name, const std::wstring& location) {
  const RemovalPlan plan = PlanRemoval(tag, name, location, kUserStartup, kCommonStartup);
  switch (plan.kind) {
    case RemovalKind::None:
      break;
    case RemovalKind::RegistryValue:
      if (plan.keyPath != kRunKey && plan.keyPath != kRunOnceKey) std::abort();
      if (plan.valueName != name) std::abort();
      break;
    case RemovalKind::Shortcut: {
      const std::wstring folder = plan.root == RegRoot::CurrentUser ? kUserStartup : kCommonStartup;
      if (tag != folder || plan.shortcutFile != folder + name) std::abort();
      if (name.empty() || name.find_first_of(L"\\/") != std::wstring::npos) std::abort();
      break;
    }
    case RemovalKind::DisabledEntry:
      if (name.empty() || plan.keyPath != std::wstring(kDisabledEntriesKey) + name) std::abort();
      break;
  }
}

void CheckDetailList(const StartupList& list, fuzz::Reader& input) {
  DetailList details;
  details.Fill(list);
  while (!input.empty()) {
    switch (input.Byte() % 4) {
      case 0:
        details.Back();
        break;
      case 1:
        details.Next();
        break;
      case 2:
        details.RemoveCurrent();
        break;
      default:
        details.Fill(list);
    }
    if ((details.current() == nullptr) != details.empty()) std::abort();
    if (details.index() < 0 || (!details.empty() && static_cast<size_t>(details.index()) >= details.size())) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Reader input(data, size);
  const std::u16string command = input.Units();
  const std::u16string valueName = input.Units();
  const std::wstring location = WideFromUtf16(command);
  const std::wstring name = WideFromUtf16(valueName);
  if (Utf16FromWide(location) != command) std::abort();
  std::wstring tag;
  switch (const uint8_t kind = input.Byte(); kind % 8) {
    case 0: tag = kTagUserRun; break;
    case 1: tag = kTagUserRunOnce; break;
    case 2: tag = kTagMachineRun; break;
    case 3: tag = kTagMachineRunOnce; break;
    case 4: tag = kUserStartup; break;
    case 5: tag = kCommonStartup; break;
    case 6: tag = kDisabledEntriesKey; break;
    default: tag = input.Latin1();
  }
  std::set<std::wstring> files;
  while (!input.empty()) {
    const std::wstring path = input.Latin1();
    if (path.empty()) break;
    files.insert(UpperLatinLetters(path));
  }

  CheckJudgement(location, files);
  CheckRemoval(tag, name, location);
  CheckPercentEncoding(valueName);
  const std::wstring address = SearchAddress(kDefaultSearchHost, name);
  if (address != std::wstring(L"http://") + kDefaultSearchHost + L"/search?hl=en&q=" + PercentEncode(valueName)) {
    std::abort();
  }

  StartupList list;
  for (const std::wstring& row : {name, location, std::wstring()}) list.Add({L"u", row, location, tag, row});
  list.SetMark(0, StartupMark::Virus);
  CheckDetailList(list, input);
  return 0;
}
