// The file system and registry walks the checks stand on: the file index
// builder, the value counter, and the tests a check makes of a path.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "pages/registry/checks/check_context.h"
#include "pages/registry/checks/file_index.h"

namespace tuvora::registry {

// Adds every file under folder (a path ending in a backslash) to index,
// depth-first in enumeration order, hidden and system files too; never
// descends into a reparse point (junction, link). showFolder, when given,
// is told each folder as it is listed. False when gate stopped the walk.
bool ScanSystemFolder(const std::wstring& folder, FileIndex& index, WorkGate& gate,
                      const std::function<void(const std::wstring&)>& showFolder = {});

// The folders a scan indexes, in order: the Windows folder, then the
// program-files folder and, in the 64-bit build, the 32-bit one when it is
// another folder. Unnamed folders are left out.
std::vector<std::wstring> IndexedFolders(const std::wstring& windowsDir);

// Whether any key of the tree root + keyPath holds a value. A key that does
// not open holds nothing; Cancelled when gate stopped the count first (no
// finding may then be made from it).
enum class KeyTree { HasValues, Empty, Cancelled };
KeyTree CountKeyValues(HKEY root, const std::wstring& keyPath, WorkGate& gate);
// The same count of a key the caller holds open; subKeys, when given, gets
// the number of its sub-keys (unchanged when it cannot be read).
KeyTree CountKeyValues(HKEY key, WorkGate& gate, DWORD* subKeys = nullptr);

// RegReadStr of subKey (empty: the key itself) below an open key; opened,
// when given, tells whether that sub-key opened.
std::wstring ReadStrAt(HKEY key, const std::wstring& subKey, const std::wstring& name, bool* opened = nullptr);

// A class, interface, type-library or ProgID key: present when it exists in
// either registry view (a 32-bit program registers in the other one).
// Remembered for the scan.
bool ClassKeyExists(HKEY root, const std::wstring& keyPath);

// How a path is judged. A path that still holds "%" after expansion, a UNC
// path and a path on a drive that is not a present fixed disk are never
// judged: such a file may well exist where this program cannot see it.
enum class PathState { Present, Missing, NotJudged };
bool IsJudgeablePath(const std::wstring& path);
// A drive's kind, whether a path judged by JudgeFile is a file and whether
// a class key exists are asked once per scan (a drive query costs about a
// millisecond under Wine, more than all the rest of an item's work, and many
// registrations name the same file or class); a scan starts by forgetting
// what the last one learnt.
void ForgetScanLookups();
// The file exists (not a folder).
PathState JudgeFile(const std::wstring& path);
// The folder exists (not a file).
PathState JudgeFolder(const std::wstring& path);
// The file exists, or its name (the whole path when joinWhole) does in the
// Windows folder or its "System" or "System32" sub-folder; a file in
// System32 also where 32-bit programs find it (SystemFileExists).
PathState JudgeInSystemFolders(const std::wstring& path, const std::wstring& windowsDir, bool joinWhole = false);

// The text after the last backslash (the whole text when it has none).
std::wstring FileNameOf(const std::wstring& path);

}  // namespace tuvora::registry
