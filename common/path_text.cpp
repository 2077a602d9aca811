/*
 * Platform-free text helpers for registry-file strings and Windows paths. The main path is
 * CommandToFilePath, which trims a registry command line, upper-cases it, expands placeholders
 * through the kPlaceholders table and cuts the text down to a file path. IsJudgeablePath,
 * IsNetworkOrDevicePath and IsDosDeviceName decide whether such a path may be probed at all.
 * SystemFileExists probes a path and also its Wow64SystemPath counterpart. The smaller helpers pad
 * numbers, join folders, strip the long-path prefix and upper-case text.
 */
#include "common/path_text.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tuvora {
namespace {

// The drive letter is the character just ahead of this separator.
constexpr std::wstring_view kDriveSeparator = L":\\";
// Upper case, because CommandToFilePath searches text that has already been upper-cased.
constexpr std::array<std::wstring_view, 7> kProgramExtensions = {L".EXE", L".DLL", L".BAT", L".CMD",
                                                                 L".CPL", L".APL", L".OCX"};
constexpr std::wstring_view kStartPrefix = L"START ";
// Compared against a base name that IsDosDeviceName has upper-cased.
constexpr std::array<std::wstring_view, 6> kDosDeviceNames = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};

// The pointer to member lets one constant table read its folder out of any FolderSet.
struct Placeholder {
  std::wstring_view name;  // upper case, with its own final backslash
  std::wstring FolderSet::*folder;
};

// In the order they are tried at one position; no name is a prefix of another.
constexpr std::array<Placeholder, 6> kPlaceholders = {{
    {L"%WINDIR%\\", &FolderSet::windows},
    {L"%SYSTEMROOT%\\", &FolderSet::windows},
    {L"%PROGRAMFILES%\\", &FolderSet::programFiles},
    {L"%COMMONPROGRAMFILES%\\", &FolderSet::commonFiles},
    {L"%PROGRAMFILES(X86)%\\", &FolderSet::programFilesX86},
    {L"%USERPROFILE%\\", &FolderSet::userProfile},
}};

// Counts tabs, line breaks and NUL as blanks, and so does any other code unit up to the space.
bool IsBlankOrControl(wchar_t c) { return c <= L' '; }

bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }


std::wstring Trimmed(const std::wstring& text) {
  size_t first = 0;
  size_t end = text.size();
  while (first < end && IsBlankOrControl(text[first])) ++first;
  while (end > first && IsBlankOrControl(text[end - 1])) --end;
  // An all-blank text gives an empty string, because first reaches end.
  return text.substr(first, end - first);
}

wchar_t UpperLatinLetter(wchar_t c) {
  // 'a' minus 32 is 'A'.
  if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - 32);
  // Latin-1: U+00E0..U+00FE but the division sign; U+00FF pairs with U+0178.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<wchar_t>(c - 32);
  if (c == 0xFF) return static_cast<wchar_t>(0x178);
  // Latin Extended-A alternates upper (even) and lower (odd) in these runs.
  if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && (c & 1)) {
    return static_cast<wchar_t>(c - 1);
  }
  // In these runs the lower-case letters sit at even code points: U+013A gives U+0139.
  if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && !(c & 1)) {
    return static_cast<wchar_t>(c - 1);
  }
  // Anything outside these ranges stays as it is, U+0138 included.
  return c;
}

}  // namespace

std::wstring EscapeRegString(const std::wstring& text) {
  std::wstring escaped;
  // Only a capacity hint; a text with many backslashes simply grows past it.
  escaped.reserve(text.size() + text.size() / 8);
  for (wchar_t c : text) {
    if (c == L'\\') escaped += L'\\';
    escaped += c;
  }
  return escaped;
}

std::wstring TwoDigits(int number) {
  std::wstring digits = std::to_wstring(number);
  // Only 0 to 9 get padded, so -5 stays "-5".
  if (number >= 0 && number <= 9) digits.insert(digits.begin(), L'0');
  return digits;
}

std::wstring UpperAsciiLetters(const std::wstring& text) {
  std::wstring upper = text;
  for (wchar_t& c : upper) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
  }
  return upper;
}

std::wstring UpperLatinLetters(const std::wstring& text) {
  std::wstring upper = text;
  for (wchar_t& c : upper) c = UpperLatinLetter(c);
  return upper;
}

std::wstring WithFinalBackslash(const std::wstring& folder) {
  if (folder.empty() || folder.back() == L'\\') return folder;
  return folder + L'\\';
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  // An empty folder yields "\" followed by the name.
  if (!folder.empty() && folder.back() == L'\\') return folder + name;
  return folder + L'\\' + name;
}

std::wstring UpToLastBackslash(const std::wstring& path) {
  const size_t last = path.rfind(L'\\');
  // "C:\A\B.EXE" gives "C:\A\", keeping the final backslash.
  return last == std::wstring::npos ? std::wstring() : path.substr(0, last + 1);
}

std::wstring FromDriveLetter(const std::wstring& text) {
  const size_t drive = text.find(kDriveSeparator);
  if (drive == std::wstring::npos) return std::wstring();
  // "xxC:\Y" gives "C:\Y"; a text that begins with ":\" has no letter ahead of it and is returned
  // whole.
  return drive == 0 ? text : text.substr(drive - 1);
}

bool IsLocalAbsolutePath(const std::wstring& path) {
  if (path.size() < 3 || path[1] != L':' || path[2] != L'\\') return false;
  // OR with 0x20 lower-cases an ASCII capital, so both cases pass and only ASCII letters land in a
  // to z.
  const wchar_t drive = static_cast<wchar_t>(path[0] | 0x20);
  return drive >= L'a' && drive <= L'z';
}

bool IsJudgeablePath(const std::wstring& path, const std::function<bool(wchar_t drive)>& isFixedDrive) {
  // The cheap text tests run first, so isFixedDrive is asked only for a path that survives them.
  if (path.find(L'%') != std::wstring::npos || path.find(L'\0') != std::wstring::npos) return false;
  if (IsNetworkOrDevicePath(path)) return false;
  if (path.size() < 2 || path[1] != L':') return true;
  // Clearing 0x20 upper-cases an ASCII letter; the drive is asked about in upper case.
  const wchar_t drive = static_cast<wchar_t>(path[0] & ~0x20);
  return drive >= L'A' && drive <= L'Z' && isFixedDrive(drive);
}

bool IsDosDeviceName(std::wstring_view component) {
  // The base name ends at the first dot or colon: "NUL.txt" and "COM1:s" give "NUL" and "COM1".
  // Without either, the whole component is the base.
  std::wstring_view base = component.substr(0, component.find_first_of(L".:"));
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  const std::wstring upper = UpperAsciiLetters(std::wstring(base));
  for (std::wstring_view name : kDosDeviceNames) {
    if (upper == name) return true;
  }
  // COM and LPT need exactly one more character after them, so "COM" and "COM10" are not device
  // names.
  if (upper.size() != 4 || !(upper.starts_with(L"COM") || upper.starts_with(L"LPT"))) return false;
  const wchar_t number = upper[3];
  return (number >= L'0' && number <= L'9') || number == 0xB9 || number == 0xB2 || number == 0xB3;
}

bool IsNetworkOrDevicePath(const std::wstring& path) {
  // Everything from the first NUL on is ignored; without a NUL the whole path is seen.
  const std::wstring_view seen = std::wstring_view(path).substr(0, path.find(L'\0'));
  // "\\x", "//x", "\\/x", "/\\x": UNC, "\\?\UNC\", "\\.\" and "\\?\" alike.
  if (seen.size() >= 2 && IsPathSeparator(seen[0]) && IsPathSeparator(seen[1])) return true;
  // The NT object namespace, passed through as it stands ("\??\UNC\..." included).
  if (seen.size() >= 4 && IsPathSeparator(seen[0]) && seen[1] == L'?' && seen[2] == L'?' &&
      IsPathSeparator(seen[3])) {
    return true;
  }
  size_t last = seen.find_last_of(L"\\/");
  // Without any separator, a drive prefix like "C:NUL" still puts the component after the colon.
  if (last == std::wstring_view::npos) last = seen.size() >= 2 && seen[1] == L':' ? 1 : std::wstring_view::npos;
  return IsDosDeviceName(last == std::wstring_view::npos ? seen : seen.substr(last + 1));
}

std::wstring Wow64SystemPath(const std::wstring& path, const std::wstring& windowsDir) {
  if (windowsDir.empty() || windowsDir.back() != L'\\' || path.size() < windowsDir.size() ||
      UpperLatinLetters(path.substr(0, windowsDir.size())) != UpperLatinLetters(windowsDir)) {
    return std::wstring();
  }
  const size_t folderStart = windowsDir.size();
  // The folder ends at the next backslash, or at the end of the path when there is none.
  const size_t folderEnd = std::min(path.find(L'\\', folderStart), path.size());
  const std::wstring folder = UpperLatinLetters(path.substr(folderStart, folderEnd - folderStart));
  // With windowsDir "C:\WINDOWS\", "C:\Windows\System32\x.dll" gives "C:\Windows\SysWOW64\x.dll";
  // the path's own prefix and the rest of it keep their case.
  const wchar_t* meant = folder == L"SYSTEM32" ? L"SysWOW64" : folder == L"SYSNATIVE" ? L"System32" : nullptr;
  if (!meant) return std::wstring();
  return path.substr(0, folderStart) + meant + path.substr(folderEnd);
}

std::wstring WithoutLongPathPrefix(const std::wstring& path) {
  if (!path.starts_with(L"\\\\?\\")) return path;
  const std::wstring rest = path.substr(4);
  // "\\?\UNC\srv\x" gives "\\srv\x".
  if (rest.size() >= 4 && UpperAsciiLetters(rest.substr(0, 4)) == L"UNC\\") return L"\\\\" + rest.substr(4);
  return rest;
}

bool SystemFileExists(const std::wstring& path, const std::wstring& windowsDir,
                      const std::function<bool(const std::wstring& path)>& fileExists) {
  if (fileExists(path)) return true;
  const std::wstring redirected = Wow64SystemPath(path, windowsDir);
  // The second probe is made only when the path lies in System32 or Sysnative.
  return !redirected.empty() && fileExists(redirected);
}

std::wstring ExpandPathVariables(const std::wstring& text, const FolderSet& folders) {
  // Upper-casing everything first lets placeholders match in any case; only inserted folders keep
  // their own case.
  const std::wstring upper = UpperAsciiLetters(text);
  std::wstring expanded;
  expanded.reserve(upper.size());
  size_t at = 0;
  while (at < upper.size()) {
    const size_t next = upper.find(L'%', at);
    if (next == std::wstring::npos) {
      expanded.append(upper, at, std::wstring::npos);
      break;
    }
    expanded.append(upper, at, next - at);
    at = next;
    const std::wstring_view rest = std::wstring_view(upper).substr(at);
    bool replaced = false;
    for (const Placeholder& placeholder : kPlaceholders) {
      const std::wstring& folder = folders.*placeholder.folder;
      // A placeholder whose folder is empty is not replaced, so its "%" stays and IsJudgeablePath
      // later refuses the path.
      if (!folder.empty() && rest.starts_with(placeholder.name)) {
        expanded += folder;
        at += placeholder.name.size();
        replaced = true;
        break;
      }
    }
    // An unmatched "%" is copied alone and the scan goes on at the next character.
    if (!replaced) expanded += upper[at++];
  }
  return expanded;
}

std::wstring CommandToFilePath(const std::wstring& text, const FolderSet& folders,
                               UpperCaseFunction upperCase) {
  std::wstring path = Trimmed(text);
  if (path.empty()) return path;
  // The upper-casing is done before expansion, so folder names from FolderSet are never
  // upper-cased.
  path = ExpandPathVariables(upperCase(path), folders);
  // Quotes are removed wherever they stand, not just at the ends.
  std::erase(path, L'"');

  const size_t drive = path.find(kDriveSeparator);
  // "RUNDLL32.EXE C:\W\X.DLL,E" becomes "C:\W\X.DLL,E"; a letter at index 1 or a text starting
  // with ":\" is left as it is.
  if (drive != std::wstring::npos && drive >= 2) path.erase(0, drive - 1);

  // Each cut can only shorten the path, so the path ends at the earliest occurrence of any listed
  // extension, whatever the list's order. The text from the step before ends as "C:\W\X.DLL".
  for (std::wstring_view extension : kProgramExtensions) {
    const size_t found = path.find(extension);
    if (found != std::wstring::npos) path.resize(found + extension.size());
  }

  // Runs after the drive cut, so it matters only for text that held no ":\".
  if (path.starts_with(kStartPrefix)) path.erase(0, kStartPrefix.size());

  const size_t comma = path.find(L',');
  if (comma != std::wstring::npos) {
    const size_t colon = path.find(L':');
    // When a colon follows the comma, everything up to and including the comma is dropped.
    if (colon != std::wstring::npos && colon > comma) path.erase(0, comma + 1);
    // The dot test counts against the comma's place in the text before the
    // cut, as the icon suffix ",n" of "file.ext,n" is what it removes.
    const size_t dot = path.find(L'.');
    // "C:\A.ICO,0" has its comma at 8 and its dot at 4, so it is cut to min(10, 8) characters:
    // "C:\A.ICO".
    if (dot != std::wstring::npos && dot < comma) path.resize(std::min(path.size(), dot + 4));
  }
  return path;
}

}  // namespace tuvora
