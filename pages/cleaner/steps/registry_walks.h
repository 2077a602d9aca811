// The registry half of the cleaning steps: which first-level keys of a
// Software tree hold no value anywhere (CleanEmptyKeys), and which string
// values of a tree name a file or folder that is gone
// (CleanApplicationsHistory). The walks judge and report; what a run does
// with a finding (listing, journalling, deleting) is the caller's.
// Platform-free: the registry comes as a RegistryReader, the file system as
// a PathProbe.
#pragma once

#include <functional>
#include <string>

#include "common/path_probe.h"
#include "common/registry_reader.h"
#include "pages/cleaner/steps/cleaner_host.h"

namespace tuvora::cleaner {

// Whether an item with this key path, value name and string datum can go
// into the undo journal and the fix script (CanScriptItem on Windows); one
// that cannot is passed over, never counted.
using ScriptableItem = bool (*)(const std::wstring& keyPath, const std::wstring& name, const std::wstring& data);

// A string value naming a file or folder that is gone, with the type and
// bytes it was judged by.
struct StaleValue {
  RegRoot root;
  std::wstring key, name;
  RegRawValue value;
};

class RegistryWalks {
 public:
  // windowsDir: the Windows folder with its final backslash, where
  // a bare file name is also looked for; empty when unknown, and then no
  // reference is taken as gone.
  RegistryWalks(CleanerHost& host, CleanVariant variant, const RegistryReader& registry, PathProbe probe,
                std::wstring windowsDir, ScriptableItem scriptable);

  // found(K + X) for each name X under tree.listKey (in the registry's
  // order) whose key K + X (K = tree.key) has no value anywhere in its tree,
  // every key of it read. A name the .reg files cannot carry is passed over.
  void EmptyKeys(const SoftwareTree& tree, const std::function<void(const std::wstring& key)>& found);

  // found for each stale value below key (beginning and ending with a
  // backslash), depth first, a key's own values before its sub-keys; a key
  // that does not open with full access is passed over with its whole tree,
  // and so is one the .reg files cannot name and, in the scheduler, one
  // IsProtectedKeyPath names.
  void StaleValues(RegRoot root, const std::wstring& key, const std::function<void(const StaleValue&)>& found);

 private:
  void WalkValues(RegRoot root, const std::wstring& key, int depth, const std::function<void(const StaleValue&)>& found);
  void JudgeValue(RegRoot root, const std::wstring& key, const std::wstring& name,
                  const std::function<void(const StaleValue&)>& found);
  // Only a path on a present fixed disk is judged: a removable or network
  // drive that is away today, a UNC path or an unexpanded variable say
  // nothing about whether the file is gone.
  bool IsJudgeablePath(const std::wstring& path);
  // The file or folder, or the file in the Windows folder or its System or
  // System32 sub-folder; a System32 file also where 32-bit programs find it
  // (any key: HKCU\Software is shared by 32- and 64-bit programs).
  bool ReferenceExists(const std::wstring& path) const;

  CleanerHost& host_;
  CleanVariant variant_;
  const RegistryReader& registry_;
  PathProbe probe_;
  std::wstring windowsDir_;
  ScriptableItem scriptable_;
  DriveAnswers drives_;
};

}  // namespace tuvora::cleaner
