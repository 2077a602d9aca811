// What the checks ask beyond the registry's lists: whether a file, a folder
// or a class key is there, each answer many items share remembered for one
// scan; and the registry walks they share (the value counter, reads below an
// open key). Platform-free: the registry comes as a RegistryReader and the
// file system as a PathProbe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "common/path_probe.h"
#include "common/registry_reader.h"

namespace tuvora::registry {

class WorkGate;

// How a path is judged. A path that still holds "%" after expansion, a UNC
// path and a path on a drive that is not a present fixed disk are never
// judged: such a file may well exist where this program cannot see it.
enum class PathState { Present, Missing, NotJudged };

// One scan's lookups. The kind of each drive, whether a path judged by
// JudgeFile is a file and whether a class key exists are asked once per
// scan (a drive query costs about a millisecond under Wine, many
// registrations name the same file or class, and under Wine a path whose
// letters differ in case from the disk's costs a listing of every folder on
// its way); Restart begins the next scan with nothing remembered.
class ScanLookups {
 public:
  ScanLookups(const RegistryReader& registry, PathProbe probe);
  ScanLookups(const ScanLookups&) = delete;
  ScanLookups& operator=(const ScanLookups&) = delete;

  // A new scan, with the probe's folders as they are now.
  void Restart(PathProbe probe);

  const RegistryReader& registry() const { return registry_; }

  // A class, interface, type-library or ProgID key: present when it exists in
  // either registry view (a 32-bit program registers in the other one).
  bool ClassKeyExists(RegRoot root, const std::wstring& keyPath);

  bool IsJudgeablePath(const std::wstring& path);
  // The file exists (not a folder).
  PathState JudgeFile(const std::wstring& path);
  // The folder exists (not a file).
  PathState JudgeFolder(const std::wstring& path);
  // The file exists, or its name (the whole path when joinWhole) does in the
  // Windows folder or its "System" or "System32" sub-folder; a file in
  // System32 also where 32-bit programs find it (SystemFileExists).
  PathState JudgeInSystemFolders(const std::wstring& path, const std::wstring& windowsDir, bool joinWhole = false);

  // CommandToFilePath with the probe's folders and upper-casing.
  std::wstring CommandToFilePath(const std::wstring& text) const;
  // The probe's upper-casing (the system's, on Windows).
  std::wstring UpperCase(const std::wstring& text) const { return probe_.upperCase(text); }

 private:
  bool FileFound(const std::wstring& path);

  const RegistryReader& registry_;
  PathProbe probe_;
  DriveAnswers drives_;
  std::unordered_map<std::wstring, bool> filesSeen_;
  std::unordered_map<std::wstring, bool> classKeysSeen_;
};

// Whether any key of the tree below an open key holds a value. A sub-key
// that does not open holds nothing; Cancelled when gate stopped the count
// first (no finding may then be made from it). subKeys, when given, gets the
// number of the key's own sub-keys (unchanged when it cannot be read).
enum class KeyTree { HasValues, Empty, Cancelled };
KeyTree CountKeyValues(const RegistryKey& key, WorkGate& gate, uint32_t* subKeys = nullptr);

// The string (RegStringOf) of subKey (empty: the key itself) below an open
// key; opened, when given, tells whether that sub-key opened.
std::wstring ReadStrAt(const RegistryKey& key, const std::wstring& subKey, const std::wstring& name,
                       bool* opened = nullptr);

// The text after the last backslash (the whole text when it has none).
std::wstring FileNameOf(const std::wstring& path);

}  // namespace tuvora::registry
