/*
 * Judges a startup row from its location text and finds the file that a location names, asking the
 * machine only through FileProbe. JudgeLocation tests the text first, then the converted path,
 * then the file's name in the system and Windows folders. MenuFilePath and DetailFilePath try the
 * Windows folder before the system folder, each with different text. RememberDriveAnswers wraps
 * the drive test in a per-drive cache shared by every copy of the returned function.
 */
#include "pages/startup/logic/judge.h"

#include <map>
#include <memory>

namespace tuvora::startup {

namespace {

std::wstring FileNamePart(const std::wstring& path) {
  // Only backslashes split the path: "C:\\A\\b.exe" gives "b.exe", and a name without a backslash
  // is returned whole.
  const size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// folder + name when both are named and a file is there; empty otherwise.
// No path is ever built from an unnamed folder or an empty name.
std::wstring FoundIn(const std::wstring& folder, const std::wstring& name, const FileProbe& probe) {
  if (folder.empty() || name.empty()) return std::wstring();
  const std::wstring path = folder + name;
  return probe.fileExists(path) ? path : std::wstring();
}

// An empty path is never passed to fileExists.
bool Exists(const std::wstring& path, const FileProbe& probe) { return !path.empty() && probe.fileExists(path); }

}  // namespace

std::function<bool(wchar_t drive)> RememberDriveAnswers(std::function<bool(wchar_t drive)> isFixedDrive) {
  // The map is held by shared_ptr, so every copy of the returned lambda shares one cache.
  auto answers = std::make_shared<std::map<wchar_t, bool>>();
  return [answers, ask = std::move(isFixedDrive)](wchar_t drive) {
    const auto known = answers->find(drive);
    if (known != answers->end()) return known->second;
    const bool fixed = ask(drive);
    // The first answer is stored, so later calls for the same letter never call ask again.
    answers->emplace(drive, fixed);
    return fixed;
  };
}

Judgement JudgeLocation(const std::wstring& location, const FileProbe& probe) {
  const std::wstring upper = probe.upperCase(location);
  // The test runs on the whole upper-cased text, so any location under a folder such as System32
  // is also System.
  if (upper.find(L"RUNDLL32") != std::wstring::npos || upper.find(L"SYSTEM") != std::wstring::npos) {
    return {StartupMark::System, std::wstring()};
  }
  // The path is upper-cased after conversion, so a file found here and returned for scanning is
  // upper-case.
  const std::wstring path = probe.upperCase(CommandToFilePath(location, probe.folders, probe.upperCase));
  // A path that cannot be judged is not probed either: a UNC path would ask the network.
  const bool judgeable = IsJudgeablePath(path, probe.isFixedDrive);
  if (judgeable && Exists(path, probe)) return {StartupMark::UserChoice, path};
  const std::wstring name = FileNamePart(path);
  // Only the name part is sought, and the system folder is tried first, so it wins when both
  // folders hold the file.
  std::wstring found = FoundIn(probe.folders.system, name, probe);
  if (found.empty()) found = FoundIn(probe.folders.windows, name, probe);
  if (!found.empty()) return {StartupMark::UserChoice, found};
  // A path that is neither judgeable nor found in either folder stays User choice with no file,
  // rather than Virus.
  if (!judgeable) return {StartupMark::UserChoice, std::wstring()};
  return {StartupMark::Virus, std::wstring()};
}

std::wstring MenuFilePath(const std::wstring& location, const FileProbe& probe) {
  if (Exists(location, probe)) return location;
  const std::wstring path = CommandToFilePath(location, probe.folders, probe.upperCase);
  // The converted command is appended whole to the folder, not just its file name, and unlike
  // JudgeLocation it is not upper-cased.
  if (std::wstring inWindows = FoundIn(probe.folders.windows, path, probe); !inWindows.empty()) return inWindows;
  if (std::wstring inSystem = FoundIn(probe.folders.system, path, probe); !inSystem.empty()) return inSystem;
  return path;
}

std::wstring DetailFilePath(const std::wstring& program, const std::wstring& location, const FileProbe& probe) {
  if (Exists(location, probe)) return location;
  if (std::wstring inWindows = FoundIn(probe.folders.windows, program, probe); !inWindows.empty()) {
    return inWindows;
  }
  if (std::wstring inSystem = FoundIn(probe.folders.system, program, probe); !inSystem.empty()) return inSystem;
  // This falls back to the converted command even when no file exists there.
  return CommandToFilePath(location, probe.folders, probe.upperCase);
}

std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  // "C:\\A\\b.exe" gives "C:\\A", "C:\\" gives "C:", and "b.exe" gives empty.
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace tuvora::startup
