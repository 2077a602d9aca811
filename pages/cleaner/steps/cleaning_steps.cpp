/*
 * Counts and, in deleting runs, removes the temporary internet files, empty Software keys and
 * stale file references, for both the page and the scheduler. Files go at once during SweepFolder,
 * while registry findings from RegistryWalks are only journalled and queued in pendingValues_ and
 * pendingKeys_. Finish then saves the journal and, only when that succeeded, deletes the queued
 * values and imports the fix script. found_ grows as items are seen and cleaned_ only for what is
 * verifiably gone, so their difference is failed().
 */
#include "pages/cleaner/steps/cleaning_steps.h"

#include <sddl.h>

#include <cstring>
#include <memory>

#include "common/language_files.h"
#include "common/limits.h"
#include "common/path_text.h"
#include "common/win32/files/file_removal.h"
#include "common/win32/files/text_file.h"
#include "common/win32/owned_handle.h"
#include "common/win32/registry/regedit.h"
#include "common/win32/registry/system_registry.h"
#include "pages/cleaner/clean_rules.h"

namespace tuvora::cleaner {
namespace {

// Equal only when both the type and every data byte match.
bool SameValue(const RegRawValue& a, const RegRawValue& b) { return a.type == b.type && a.data == b.data; }

}  // namespace

std::wstring CurrentUserSid() {
  win32::KernelHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return std::wstring();
  std::wstring text;
  DWORD size = 0;
  // A first call with no buffer only reports the size needed; it fails by design, and size stays 0
  // when the token cannot be read.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size > 0) {
    std::unique_ptr<BYTE[]> buffer(new BYTE[size]);
    wchar_t* sidText = nullptr;
    if (GetTokenInformation(token.get(), TokenUser, buffer.get(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &sidText)) {
      // The string from ConvertSidToStringSidW must be released with LocalFree; the holder keeps
      // it alive only until it is copied into text.
      const win32::LocalMemory sidMemory(sidText);
      text = sidText;
    }
  }
  return text;
}

bool IsUsableFixedUserSid(const std::wstring& sid) {
  if (sid.empty() || sid.find(L'\\') != std::wstring::npos || !CanScriptItem(UsersSoftwareKey(sid))) {
    return false;
  }
  const std::wstring own = CurrentUserSid();
  // Letters are compared upper-cased, so "s-1-5-21-1" matches "S-1-5-21-1" and is refused; when
  // the own SID is unknown, any otherwise valid sid is accepted.
  return own.empty() || UpperAsciiLetters(own) != UpperAsciiLetters(sid);
}

std::wstring ReadFixedUserSid() {
  if (!RegValueExists(HKEY_CURRENT_USER, kSettingsKey, kFixedUserSidValue)) return kDefaultFixedUserSid;
  return RegReadStr(HKEY_CURRENT_USER, kSettingsKey, kFixedUserSidValue);
}

CleanRun::CleanRun(CleanerHost& host, CleanMode mode, CleanVariant variant, const ProgramFolders& folders,
                   RegUndoJournal& journal)
    : host_(host),
      mode_(mode),
      variant_(variant),
      folders_(folders),
      journal_(journal),
      walks_(host, variant, SystemRegistry(), SystemPathProbe(folders), folders.winDir, CanScriptItem) {}

// ---- temporary files

void CleanRun::CleanDir(const std::wstring& folder) {
  if (!host_.Running() || folder.empty() || !IsTemporaryFilesFolder(folder)) return;
  SweepFolder(WithFinalBackslash(folder), 0);
}

void CleanRun::SweepFolder(const std::wstring& folder, int depth) {
  // The cache folder itself is depth 0, so the sweep stops one level below the limit plus one.
  if (depth > limits::kMaxCacheFolderDepth) return;
  if (variant_ == CleanVariant::Scheduler) host_.ShowFolder(folder);
  WIN32_FIND_DATAW entry;
  const win32::FindHandle search(FindFirstFileExW((folder + L"*.*").c_str(), FindExInfoBasic, &entry,
                                                  FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (!search) return;
  do {
    host_.Pump();
    if (!host_.Running()) return;
    const std::wstring name = entry.cFileName;
    // A junction or link may lead anywhere (the profile, the system folder):
    // it is neither entered nor deleted.
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (name != L"." && name != L"..") SweepFolder(folder + name + L"\\", depth + 1);
      continue;
    }
    // The page names a folder only once it holds a file, and only on change, so an empty subfolder
    // never flickers into the label.
    if (variant_ == CleanVariant::Page && shownFolder_ != folder) {
      shownFolder_ = folder;
      host_.ShowFolder(folder);
    }
    if (IsKeptCacheFile(name)) continue;
    const std::wstring path = folder + name;
    // Example: a high part of 1 and a low part of 0 make 4294967296 bytes.
    const uint64_t size = (static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    // A link to a file outside the cache is passed over with what it leads to.
    if (deleting() && DeleteFoundFile(path) == FileRemoval::Deleted) {
      ++cleaned_.tempFiles;
      cleaned_.tempBytes += size;
    }
    // Listed and counted as found even when the deletion failed, which failed() then shows.
    if (keepsLists()) tempFileList_.push_back(path);
    ++found_.tempFiles;
    found_.tempBytes += size;
    host_.CountsChanged();
  } while (FindNextFileW(search.get(), &entry));
}

// ---- empty Software keys

void CleanRun::CleanEmptyKeys(const SoftwareTree& tree) {
  walks_.EmptyKeys(tree, [&](const std::wstring& key) {
    // The key is queued only when both its undo record and its fix-script line were written;
    // otherwise it is still counted as found.
    if (deleting() && journal_.AddKey(tree.root, key) && fixScript_.DeleteKey(tree.root, key)) {
      pendingKeys_.push_back({tree.root, key});
    }
    AddRegistryFinding(std::wstring(RegRootName(tree.root)) + key);
  });
}

// ---- stale file references

void CleanRun::CleanApplicationsHistory(RegRoot root, const std::wstring& key) {
  walks_.StaleValues(root, key, [&](const StaleValue& stale) {
    // Only journalled here; Finish deletes it, so a cancelled run leaves the value in place until
    // then.
    if (deleting() && journal_.AddValue(stale.root, stale.key, stale.name)) {
      pendingValues_.push_back({stale.root, stale.key, stale.name, stale.value});
    }
    AddRegistryFinding(std::wstring(RootTag(stale.root)) + stale.key + stale.name);
  });
}

void CleanRun::AddRegistryFinding(const std::wstring& line) {
  if (keepsLists()) registryItemList_.push_back(line);
  ++found_.registryItems;
  host_.CountsChanged();
}

// ---- the registry changes, after their undo records are safe

void CleanRun::Finish() {
  // finished_ makes a second call do nothing.
  if (!deleting() || finished_) return;
  finished_ = true;
  journalSaved_ = journal_.Save();
  // A failed save leaves cleaned_.registryItems at 0, so every registry finding counts as failed.
  if (!journalSaved_) return;
  // The journal is saved: what follows runs to its end whatever Running()
  // says, and pumps between items so the window stays responsive.
  for (const PendingValue& pending : pendingValues_) {
    host_.Pump();
    const HKEY root = RootKey(pending.root);
    // Changed since it was journalled: the record would not put back what
    // is there now, so it stays.
    const std::optional<RegRawValue> now = RegReadRaw(root, pending.key, pending.name, limits::kMaxRegValueBytes);
    // A value that is gone or has a changed type or changed data is left alone and not counted.
    if (!now || !SameValue(*now, pending.journalled)) continue;
    RegDeleteValue(root, pending.key, pending.name);
    if (!RegValueExists(root, pending.key, pending.name)) ++cleaned_.registryItems;
  }
  if (!pendingKeys_.empty()) {
    fixImported_ = fixScript_.SaveAndImport(folders_, [this] { host_.Pump(); });
    for (const PendingKey& pending : pendingKeys_) {
      // Counted by whether the key is still there after the import, whatever the import reported.
      if (!RegKeyExists(RootKey(pending.root), pending.key)) ++cleaned_.registryItems;
    }
  }
}

}  // namespace tuvora::cleaner
