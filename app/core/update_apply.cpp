#include "app/core/update_apply.h"

#include "app/core/settings_table.h"

namespace tuvora::app {
namespace {

wchar_t UpperAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

std::wstring_view WithoutFinalBackslash(std::wstring_view path) {
  if (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
  return path;
}

}  // namespace

std::wstring UpperExtension(std::wstring_view name) {
  const auto dot = name.rfind(L'.');
  if (dot == std::wstring_view::npos) return {};
  std::wstring ext(name.substr(dot));
  for (auto& c : ext) c = UpperAscii(c);
  return ext;
}

bool SameFolder(std::wstring_view a, std::wstring_view b) {
  a = WithoutFinalBackslash(a);
  b = WithoutFinalBackslash(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

UpdateApplyOutcome ApplyDownloadedUpdates(const UpdateFolders& folders, UpdateFileSystem& files,
                                          LibraryTrust& libraries, BaseTrust& bases) {
  // When the update folder could not be made it is the program folder itself,
  // whose own files are no downloads and must survive.
  if (folders.updateDir.empty() || SameFolder(folders.updateDir, folders.appDir)) {
    return UpdateApplyOutcome::kSameFolder;
  }
  std::vector<UpdateEntry> entries;
  if (!files.List(folders.updateDir, entries)) return UpdateApplyOutcome::kFolderMissing;

  for (const auto& entry : entries) {
    files.Pump();
    if (entry.isFolder) continue;  // "." and ".." and sub-folders are no downloads
    const std::wstring source = folders.updateDir + entry.name;
    const std::wstring ext = UpperExtension(entry.name);
    if (ext == L".AVB") {
      // A base the engine would refuse to load never replaces one it loads.
      files.CopyOver(source, folders.baseDir + entry.name,
                     [&bases](std::string_view bytes) { return bases.Signed(bytes); });
    } else if (ext == L".TXT") {
      files.CopyOver(source, folders.baseDir + entry.name, nullptr);
    } else if (ext == L".DLL") {
      if (libraries.Trusted(source)) files.CopyOver(source, folders.appDir + entry.name, nullptr);
    }
    // Copied or not, a download is used once: failures are dropped with it.
    files.Delete(source);
  }
  return UpdateApplyOutcome::kApplied;
}

UpdateApplyOutcome ApplyPendingUpdates(const UpdateFolders& folders, UpdateFileSystem& files, LibraryTrust& libraries,
                                       BaseTrust& bases, SettingsStore& settings) {
  const auto outcome = ApplyDownloadedUpdates(folders, files, libraries, bases);
  if (outcome == UpdateApplyOutcome::kApplied) settings.WriteDword(setting::kUpdate, 0);
  return outcome;
}

}  // namespace tuvora::app
