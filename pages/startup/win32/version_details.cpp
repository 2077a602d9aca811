/*
 * Loads a file's whole version resource into memory, takes the first language and code-page pair
 * from its translation list, and reads four strings from that pair's string table. Any step that
 * fails leaves the affected fields at notSpecified. QueryText performs each lookup and copies no
 * more than the length the system reports.
 */
#include "pages/startup/win32/version_details.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "common/limits.h"

namespace tuvora::startup {

namespace {

// The text of one string-table entry; the system answers its length in
// characters, which bounds the read even without a terminating NUL.
bool QueryText(const std::vector<BYTE>& block, const std::wstring& subBlock, std::wstring& text) {
  void* data = nullptr;
  UINT length = 0;
  // An absent entry, or one that yields null data, counts as not found.
  if (!VerQueryValueW(block.data(), subBlock.c_str(), &data, &length) || data == nullptr) return false;
  const wchar_t* chars = static_cast<const wchar_t*>(data);
  size_t size = 0;
  while (size < length && chars[size] != L'\0') ++size;
  // The copy stops at the first NUL or at the reported length, whichever comes first.
  text.assign(chars, size);
  return true;
}

}  // namespace

VersionDetails ReadVersionDetails(const std::wstring& path, const std::wstring& notSpecified) {
  VersionDetails details{notSpecified, notSpecified, notSpecified, notSpecified};
  // An empty path returns the defaults without calling the system.
  if (path.empty()) return details;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  // A size of 0 means no version resource or an unreadable file; a resource larger than
  // kMaxVersionInfoBytes is also left at the defaults rather than allocated.
  if (size == 0 || size > limits::kMaxVersionInfoBytes) return details;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return details;

  void* translations = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &translations, &length) ||
      translations == nullptr || length < 2 * sizeof(WORD)) {
    return details;
  }
  const WORD* first = static_cast<const WORD*>(translations);
  wchar_t code[9] = {};
  // Eight hex digits plus the NUL fill the nine characters: first[0]=0x1A2B and first[1]=0x00C3
  // give "1A2B00C3", so the table is "\\StringFileInfo\\1A2B00C3\\".
  swprintf(code, 9, L"%04X%04X", first[0], first[1]);
  const std::wstring table = L"\\StringFileInfo\\" + std::wstring(code) + L"\\";

  std::wstring text;
  // A field is assigned only when its query succeeds, so a missing entry keeps notSpecified
  // instead of the text left from the query before.
  if (QueryText(block, table + L"CompanyName", text)) details.companyName = text;
  if (QueryText(block, table + L"ProductVersion", text)) details.productVersion = text;
  if (QueryText(block, table + L"LegalTradeMarks", text)) details.legalTradeMarks = text;
  if (QueryText(block, table + L"Comments", text)) details.comments = text;
  return details;
}

}  // namespace tuvora::startup
