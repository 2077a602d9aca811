// Putting downloaded update files in place at start: every entry of the update
// folder is handled by its extension (bases to the base folder only when they
// carry the engine's signature, texts to the base folder, libraries to the
// program folder only when their signer is trusted) and then deleted from the
// update folder. The file system and the checks are interfaces so that the
// rules can be tested without Windows.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tuvora::app {

struct UpdateFolders {
  std::wstring appDir;     // each with a final backslash
  std::wstring updateDir;
  std::wstring baseDir;
};

struct UpdateEntry {
  std::wstring name;  // file name without folder, as the folder listing gave it
  bool isFolder = false;
};

class UpdateFileSystem {
 public:
  virtual ~UpdateFileSystem() = default;
  // Fills entries with the folder's entries; false when the folder cannot be
  // listed (it is missing, or is no plain folder but a link).
  virtual bool List(const std::wstring& folder, std::vector<UpdateEntry>& entries) = 0;
  // Puts a copy of from in place as to, replacing what is there, when accept
  // (if given) takes the bytes read; false when nothing was put in place.
  using Accept = std::function<bool(std::string_view bytes)>;
  virtual bool CopyOver(const std::wstring& from, const std::wstring& to, const Accept& accept) = 0;
  virtual bool Delete(const std::wstring& path) = 0;
  // Lets the window messages through between entries.
  virtual void Pump() = 0;
};

// Accepts a downloaded library only when its code signature is valid and made
// by one of the signers the program was built to trust.
class LibraryTrust {
 public:
  virtual ~LibraryTrust() = default;
  virtual bool Trusted(const std::wstring& path) = 0;
};

// Accepts a downloaded signature base only when its bytes carry a signature of
// the engine's own key, as the engine checks a base before it loads it.
class BaseTrust {
 public:
  virtual ~BaseTrust() = default;
  virtual bool Signed(std::string_view bytes) = 0;
};

enum class UpdateApplyOutcome {
  kSameFolder,     // the update folder is the program folder: nothing touched
  kFolderMissing,  // nothing to list (or the folder is a link): the Update setting keeps its value
  kApplied,        // entries handled (maybe none): write Update = false
};

// Upper-cased extension from the last dot (".AVB"), empty without a dot.
std::wstring UpperExtension(std::wstring_view name);

// Compares two folder paths as Windows does for ASCII letters, ignoring one
// final backslash on either.
bool SameFolder(std::wstring_view a, std::wstring_view b);

UpdateApplyOutcome ApplyDownloadedUpdates(const UpdateFolders& folders, UpdateFileSystem& files,
                                          LibraryTrust& libraries, BaseTrust& bases);

// The start-up step: applies the downloads and then writes Update = false,
// also when the folder held no file; a missing folder or an update folder that
// is the program folder leaves Update as it is.
class SettingsStore;
UpdateApplyOutcome ApplyPendingUpdates(const UpdateFolders& folders, UpdateFileSystem& files, LibraryTrust& libraries,
                                       BaseTrust& bases, SettingsStore& settings);

}  // namespace tuvora::app
