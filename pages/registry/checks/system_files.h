// The file system walk the checks stand on: the file index builder over the
// folders a scan indexes.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/win32/program/folders.h"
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
std::vector<std::wstring> IndexedFolders(const ProgramFolders& folders);

}  // namespace tuvora::registry
