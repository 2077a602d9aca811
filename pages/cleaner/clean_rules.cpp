/*
 * Holds the cleaner's text rules: word tests on folder and key paths, a filter for registry data
 * that looks like a file path, and the report line's root tag and size text. Only ASCII letters
 * are upper-cased, so matching ignores the locale.
 */
#include "pages/cleaner/clean_rules.h"

#include <algorithm>
#include <initializer_list>

#include "common/path_text.h"

namespace tuvora::cleaner {
namespace {

// a to z upper-cased only: the words compared are plain ASCII, and the
// locale's rules (a dotted capital I) must not make "index.dat" miss.
bool ContainsUpper(std::wstring_view text, std::wstring_view word) {
  return UpperAsciiLetters(std::wstring(text)).find(word) != std::wstring::npos;
}

}  // namespace

bool IsTemporaryFilesFolder(std::wstring_view folder) { return ContainsUpper(folder, L"TEMPORARY"); }

bool IsKeptCacheFile(std::wstring_view name) {
  const std::wstring upper = UpperAsciiLetters(std::wstring(name));
  return upper == L"DESKTOP.INI" || upper == L"INDEX.DAT";
}

// Requires five characters or more, a ":\" and a dot; rejects ~, $ or ^, a leading 0, 1 or 2, and
// a second comma. "C:\a.exe,1" passes; "C:\a,b,c.dll" fails.
bool IsFileReferenceCandidate(std::wstring_view data) {
  if (data.size() < 5) return false;
  if (data.find(L":\\") == std::wstring_view::npos || data.find(L'.') == std::wstring_view::npos) return false;
  if (data.find_first_of(L"~$^") != std::wstring_view::npos) return false;
  if (data.front() == L'0' || data.front() == L'1' || data.front() == L'2') return false;
  return std::count(data.begin(), data.end(), L',') <= 1;
}

// Matches anywhere in the path, so any key with one of these words inside a longer name is
// protected too.
bool IsProtectedKeyPath(std::wstring_view keyPath) {
  for (std::wstring_view word : {L"MICROSOFT", L"CLASSES", L"MCAFEE", L"KASPERSKY", L"POLICIES"}) {
    if (ContainsUpper(keyPath, word)) return true;
  }
  return false;
}

std::wstring_view RootTag(RegRoot root) {
  switch (root) {
    case RegRoot::ClassesRoot:
      return L"[HKCR]";
    case RegRoot::CurrentUser:
      return L"[HKCU]";
    case RegRoot::LocalMachine:
      return L"[HKLM]";
    case RegRoot::Users:
      return L"[HKU]";
  }
  return L"";
}

// Rounds down: 1048575 bytes gives " (1023 Kb)", 1048576 gives " (1 Mb)", and under 1024 bytes
// gives " (0 Kb)".
std::wstring SizePart(uint64_t bytes) {
  constexpr uint64_t kKb = 1024, kMb = 1024 * 1024;
  if (bytes >= kMb) return L" (" + std::to_wstring(bytes / kMb) + L" Mb)";
  return L" (" + std::to_wstring(bytes / kKb) + L" Kb)";
}

// ReportText("Temp", 3, "files", 2048) gives "Temp: 3 files (2 Kb)".
std::wstring ReportText(std::wstring_view summary, uint64_t count, std::wstring_view itemsText, uint64_t bytes) {
  return std::wstring(summary) + L": " + std::to_wstring(count) + L" " + std::wstring(itemsText) + SizePart(bytes);
}

}  // namespace tuvora::cleaner
