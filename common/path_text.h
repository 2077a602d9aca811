// Text utilities for paths and registry-editor files. Platform-free: no
// windows.h here, so they are tested natively and fuzzed. The Win32 side
// (common/win32/program/folders.h) fills a FolderSet from the system and calls these
// with the system's own upper-casing.
#pragma once

#include <functional>
#include <string>

namespace tuvora {

// The folders a command line may name through a placeholder. Every folder is
// either empty (the system could not name it: nothing is ever built from it)
// or an absolute path ending in a backslash.
struct FolderSet {
  std::wstring windows;          // for %WINDIR% and %SYSTEMROOT%
  std::wstring system;           // the system folder (no placeholder)
  std::wstring programFiles;     // for %PROGRAMFILES%
  std::wstring programFilesX86;  // for %PROGRAMFILES(X86)%: the 32-bit folder
  std::wstring commonFiles;      // for %COMMONPROGRAMFILES%
  std::wstring userProfile;      // for %USERPROFILE%
};

// Upper-cases a whole text; the Win32 side passes the system's locale rules.
using UpperCaseFunction = std::wstring (*)(const std::wstring& text);

// Doubles every backslash, as a registry-editor file spells a string.
std::wstring EscapeRegString(const std::wstring& text);

// Decimal text of the number, "0"-padded to two digits (7 -> "07", 100 -> "100").
std::wstring TwoDigits(int number);

// Upper-cases the letters a to z only; every other character stays.
std::wstring UpperAsciiLetters(const std::wstring& text);

// A stand-in for the system's upper-casing where there is no system: a to z,
// the Latin-1 letters and the Latin Extended-A pairs. Used natively.
std::wstring UpperLatinLetters(const std::wstring& text);

// The text with a final backslash added when it lacks one (an empty text
// stays empty: an unnamed folder must not become "\").
std::wstring WithFinalBackslash(const std::wstring& folder);

// folder + "\" + name, with one backslash between them also when the folder
// already ends in one (the scheduler's undo folder does).
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

// The text up to and including its last backslash; empty when it has none.
std::wstring UpToLastBackslash(const std::wstring& path);

// The text from the drive letter just ahead of its first ":\" on; empty when
// it holds no ":\" (a path buried in binary registry data).
std::wstring FromDriveLetter(const std::wstring& text);

// Whether the text is an absolute local folder ("X:\..."): what a folder
// global may hold. A registry folder value that fails this counts as missing.
bool IsLocalAbsolutePath(const std::wstring& path);

// Whether a file path can be judged present or missing here. Not when it
// still holds "%" (a variable that could not be expanded) or a NUL, when
// Windows would send it to the network or to a device (IsNetworkOrDevicePath),
// or when it names a drive that isFixedDrive (asked with the upper-case
// letter) says is not a present fixed disk: such a file may well exist where
// this program cannot see it, and probing it would ask a server or open a
// device, so it is never reported missing. A path without a drive letter is
// judged.
bool IsJudgeablePath(const std::wstring& path, const std::function<bool(wchar_t drive)>& isFixedDrive);

// Whether Windows would resolve the path (up to any NUL) to the network or
// to a device rather than to a file on a local drive: two leading separators
// in any mix of "\" and "/" (UNC "\\server", "//server", "\\?\UNC\", the
// device namespaces "\\.\" and "\\?\"), the NT prefix "\??\", or a last
// component that is a DOS device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9,
// COM and LPT with a superscript 1 to 3, CONIN$, CONOUT$), whatever extension,
// stream or trailing blanks and dots follow it.
bool IsNetworkOrDevicePath(const std::wstring& path);

// Whether Windows opens a file name (one path component) as a DOS device in any
// folder: the names IsNetworkOrDevicePath lists, whatever extension, stream or
// trailing blanks follow the base name, compared without case.
bool IsDosDeviceName(std::wstring_view component);

// The path a 32-bit program means by a path in the system folder: path with
// the folder right under windowsDir (which ends in a backslash) replaced,
// "System32" by "SysWOW64" and "Sysnative" (the name 32-bit programs give the
// native System32) by "System32", the rest kept as it is; empty when path
// lies in neither (letters compared without case).
std::wstring Wow64SystemPath(const std::wstring& path, const std::wstring& windowsDir);

// Whether the file exists (fileExists answers for one path), or, for a file
// in windowsDir's System32 or Sysnative, whether it exists where a 32-bit
// program finds it (Wow64SystemPath): 32-bit programs name their SysWOW64
// files as System32 ones and the native System32 as Sysnative, so such a
// reference is missing only when it is missing in both folders.
bool SystemFileExists(const std::wstring& path, const std::wstring& windowsDir,
                      const std::function<bool(const std::wstring& path)>& fileExists);

// A path as the system reports it by handle, without the "\\?\" prefix that
// lifts the length limit: "\\?\C:\x" gives "C:\x", "\\?\UNC\server\x" gives
// "\\server\x" (letters compared without case); any other text stays as it is.
std::wstring WithoutLongPathPrefix(const std::wstring& path);

// Upper-cases a to z, then replaces the placeholders %WINDIR%\, %SYSTEMROOT%\,
// %PROGRAMFILES%\, %COMMONPROGRAMFILES%\, %PROGRAMFILES(X86)%\ and
// %USERPROFILE%\ (any case) by their folders, which keep their own case. One
// pass: a folder's text is never expanded again. A placeholder whose folder
// is empty stays in the text, so the caller sees an unexpanded "%".
std::wstring ExpandPathVariables(const std::wstring& text, const FolderSet& folders);

// Turns a command line as found in the registry into the path of the file it
// runs: trims, upper-cases (upperCase), expands placeholders, drops quotes,
// cuts before the drive letter, after the first listed extension (.EXE,
// .DLL, .BAT, .CMD, .CPL, .APL, .OCX), a leading "START " and a ",n" icon or
// entry suffix. A text with none of these keeps its arguments.
std::wstring CommandToFilePath(const std::wstring& text, const FolderSet& folders,
                               UpperCaseFunction upperCase = UpperLatinLetters);

}  // namespace tuvora
