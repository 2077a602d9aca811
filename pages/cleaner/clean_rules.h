// The platform-free rules of the disk cleaner's steps: which folder may be
// swept and which files it keeps, which string data are worth resolving as a
// file reference, which key paths the scheduler's walk leaves alone, and the
// report text with its Kb/Mb rule. No windows.h: tested natively and fuzzed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/reg_script.h"

namespace tuvora::cleaner {

// Whether the sweep may work in this folder: its path holds "TEMPORARY" in
// any case. The system's cache folder has that word; any other folder (a
// cache setting pointed at the profile, say) yields nothing.
bool IsTemporaryFilesFolder(std::wstring_view folder);

// DESKTOP.INI and INDEX.DAT, in any case, are never counted or deleted: the
// shell's folder view and the cache's own index.
bool IsKeptCacheFile(std::wstring_view name);

// Whether string data look like a file reference worth resolving: at least
// five characters, a ":\" and a ".", none of "~", "$" and "^" (short names,
// hidden shares, masks), not beginning with "0", "1" or "2" (version and
// numeric data), at most one ",".
bool IsFileReferenceCandidate(std::wstring_view data);

// Key paths (in any case) the scheduler's unattended walk never enters: the
// system's, the class registrations, two security vendors' and policies.
bool IsProtectedKeyPath(std::wstring_view keyPath);

// "[HKCU]", "[HKLM]", "[HKU]" (and "[HKCR]"): the tag of a stale-value line.
std::wstring_view RootTag(RegRoot root);

// " (N Mb)" for 1048576 bytes or more, else " (N Kb)"; both truncate.
std::wstring SizePart(uint64_t bytes);

// summary + ": " + count + " " + itemsText + SizePart(bytes), e.g.
// "Summary: 5 items found (683 Kb)".
std::wstring ReportText(std::wstring_view summary, uint64_t count, std::wstring_view itemsText, uint64_t bytes);

}  // namespace tuvora::cleaner
