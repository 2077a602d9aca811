/*
 * Tests ApplyPendingUpdates against fakes for its file system, its library check and its base
 * check, so each copy, delete and check can be counted. The fixture fills the update folder with
 * bases, a text, one accepted and one refused library, other files and a nested folder, with older
 * files already in place, and sets Update to 1. The tests cover where each download goes, and that
 * the update folder is emptied even when copies fail. They also check that a missing update
 * folder, or one equal to the program folder, leaves every file and Update as they were.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/core/update_apply.h"
#include "app/tests/fake_settings.h"

namespace tuvora::app {
namespace {

// A file system of whole paths; folders are listed by prefix.
class FakeFiles final : public UpdateFileSystem {
 public:
  std::map<std::wstring, std::wstring> files;  // path -> content
  std::set<std::wstring> folders;              // existing folders, with final backslash
  std::map<std::wstring, std::vector<std::wstring>> subfolders;  // folder -> its sub-folder names
  std::set<std::wstring> failingCopies;        // targets that cannot be written
  int pumps = 0;

  // Lists like a directory search: the . and .. entries first, then the named sub-folders, then
  // each file whose path starts with the folder and has no backslash after it, in map order; an
  // unknown folder fails the listing.
  bool List(const std::wstring& folder, std::vector<UpdateEntry>& entries) override {
    if (!folders.count(folder)) return false;
    entries = {{L".", true}, {L"..", true}};
    for (const auto& name : subfolders[folder]) entries.push_back({name, true});
    for (const auto& [path, content] : files) {
      if (path.rfind(folder, 0) == 0 && path.find(L'\\', folder.size()) == std::wstring::npos) {
        entries.push_back({path.substr(folder.size()), false});
      }
    }
    return true;
  }
  // Fails when the source is missing or the target is in failingCopies; otherwise the bytes go to
  // accept, if one is given, and are copied only when it agrees, so a refused base never reaches
  // its target.
  bool CopyOver(const std::wstring& from, const std::wstring& to, const Accept& accept) override {
    auto it = files.find(from);
    if (it == files.end() || failingCopies.count(to)) return false;
    // The wide test content is narrowed one character to one byte, enough for the ASCII contents
    // used here.
    std::string bytes(it->second.begin(), it->second.end());
    if (accept && !accept(bytes)) return false;
    files[to] = it->second;
    return true;
  }
  // Succeeds only when exactly one file was removed.
  bool Delete(const std::wstring& path) override { return files.erase(path) == 1; }
  void Pump() override { ++pumps; }
};

class NamedTrust final : public LibraryTrust {
 public:
  std::set<std::wstring> trusted;
  std::vector<std::wstring> asked;
  // Records each path asked about, so tests can check which files were checked and in what order.
  bool Trusted(const std::wstring& path) override {
    asked.push_back(path);
    return trusted.count(path) > 0;
  }
};

// A base is signed when its bytes say so.
class MarkedBaseTrust final : public BaseTrust {
 public:
  std::vector<std::string> asked;
  // Accepts bytes that start with "signed" and records every call.
  bool Signed(std::string_view bytes) override {
    asked.emplace_back(bytes);
    return bytes.starts_with("signed");
  }
};

// Program, update and base folders, each ending in a backslash as the fake's prefix matching
// needs.
const UpdateFolders kFolders{L"C:\\Tuvora\\", L"C:\\Tuvora\\Update\\", L"C:\\Tuvora\\Base\\"};

class ApplyDownloads : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.folders = {kFolders.appDir, kFolders.updateDir, kFolders.baseDir};
    fs.files = {{L"C:\\Tuvora\\Update\\daily.avb", L"signed base"},
                {L"C:\\Tuvora\\Update\\main.AVB", L"junk from a hostile server"},
                {L"C:\\Tuvora\\Base\\main.AVB", L"signed old base"},
                {L"C:\\Tuvora\\Update\\readme.Txt", L"text"},
                {L"C:\\Tuvora\\Update\\good.dll", L"signed"},
                {L"C:\\Tuvora\\Update\\bad.DLL", L"unsigned"},
                {L"C:\\Tuvora\\Update\\stray.bin", L"other"},
                {L"C:\\Tuvora\\Update\\noext", L"other"},
                {L"C:\\Tuvora\\Tuvora.exe", L"program"},
                {L"C:\\Tuvora\\bad.DLL", L"old library"}};
    // A sub-folder whose name ends in .avb shows that folders are not taken as downloads.
    fs.subfolders[kFolders.updateDir] = {L"nested.avb"};
    // Only good.dll passes the library check; bad.DLL must not replace the older library.
    trust.trusted = {L"C:\\Tuvora\\Update\\good.dll"};
    settings.values[L"Update"] = std::uint32_t{1};
  }
  FakeFiles fs;
  NamedTrust trust;
  MarkedBaseTrust bases;
  testing::FakeSettings settings;
};

TEST_F(ApplyDownloads, SignedBasesAndTextsGoToBaseTrustedLibrariesToTheProgramAndEverythingIsDeleted) {
  EXPECT_EQ(ApplyPendingUpdates(kFolders, fs, trust, bases, settings), UpdateApplyOutcome::kApplied);
  const std::map<std::wstring, std::wstring> expected = {
      {L"C:\\Tuvora\\Base\\daily.avb", L"signed base"},
      {L"C:\\Tuvora\\Base\\main.AVB", L"signed old base"},  // an unsigned download never replaces it
      {L"C:\\Tuvora\\Base\\readme.Txt", L"text"},
      {L"C:\\Tuvora\\good.dll", L"signed"},
      {L"C:\\Tuvora\\Tuvora.exe", L"program"},
      {L"C:\\Tuvora\\bad.DLL", L"old library"},  // an untrusted download never replaces it
  };
  EXPECT_EQ(fs.files, expected);
  // Listing follows path order, so bad.DLL sorts before good.dll.
  EXPECT_EQ(trust.asked, (std::vector<std::wstring>{L"C:\\Tuvora\\Update\\bad.DLL", L"C:\\Tuvora\\Update\\good.dll"}))
      << "only libraries are checked, in listing order";
  // daily.avb sorts before main.AVB, and the base check sees the bytes CopyOver hands to accept.
  EXPECT_EQ(bases.asked, (std::vector<std::string>{"signed base", "junk from a hostile server"}))
      << "every base, and only bases, by the bytes that would be put in place";
  EXPECT_EQ(std::get<std::uint32_t>(settings.values[L"Update"]), 0u);
  // Ten entries: . and .., nested.avb, and the seven files in the update folder.
  EXPECT_EQ(fs.pumps, 10) << "messages pumped once per entry, folders included";
}

TEST_F(ApplyDownloads, FailedCopiesAreStillDeletedFromTheUpdateFolder) {
  fs.failingCopies = {L"C:\\Tuvora\\Base\\daily.avb", L"C:\\Tuvora\\good.dll"};
  EXPECT_EQ(ApplyPendingUpdates(kFolders, fs, trust, bases, settings), UpdateApplyOutcome::kApplied);
  // No file under the update folder remains, whether its copy worked or not.
  for (const auto& [path, content] : fs.files) EXPECT_NE(path.rfind(kFolders.updateDir, 0), 0u) << path;
  EXPECT_FALSE(fs.files.count(L"C:\\Tuvora\\Base\\daily.avb"));
}

TEST_F(ApplyDownloads, AnEmptyFolderStillClearsUpdate) {
  fs.files.clear();
  fs.subfolders.clear();
  EXPECT_EQ(ApplyPendingUpdates(kFolders, fs, trust, bases, settings), UpdateApplyOutcome::kApplied);
  EXPECT_EQ(std::get<std::uint32_t>(settings.values[L"Update"]), 0u);
}

TEST_F(ApplyDownloads, AMissingUpdateFolderKeepsUpdateAndCopiesNothing) {
  // The listing fails, so nothing is copied or deleted and Update stays 1.
  fs.folders.erase(kFolders.updateDir);
  const auto before = fs.files;
  EXPECT_EQ(ApplyPendingUpdates(kFolders, fs, trust, bases, settings), UpdateApplyOutcome::kFolderMissing);
  EXPECT_EQ(fs.files, before);
  EXPECT_EQ(std::get<std::uint32_t>(settings.values[L"Update"]), 1u);
}

TEST_F(ApplyDownloads, AnUpdateFolderThatIsTheProgramFolderIsNeverEmptied) {
  // When the update folder could not be made it falls back to the program folder.
  for (const wchar_t* same : {L"C:\\Tuvora\\", L"c:\\TUVORA\\", L"C:\\Tuvora", L""}) {
    SCOPED_TRACE(std::wstring(same));
    UpdateFolders folders = kFolders;
    // A different case, a missing final backslash and an empty path are all expected to give
    // kSameFolder, with nothing listed, checked or deleted.
    folders.updateDir = same;
    const auto before = fs.files;
    EXPECT_EQ(ApplyPendingUpdates(folders, fs, trust, bases, settings), UpdateApplyOutcome::kSameFolder);
    EXPECT_EQ(fs.files, before);
    EXPECT_TRUE(trust.asked.empty());
    EXPECT_EQ(std::get<std::uint32_t>(settings.values[L"Update"]), 1u);
  }
}

TEST(UpdateNames, ExtensionIsTakenFromTheLastDotInUpperCase) {
  EXPECT_EQ(UpperExtension(L"a.b.avb"), L".AVB");
  EXPECT_EQ(UpperExtension(L"zarn.Txt"), L".TXT");
  EXPECT_EQ(UpperExtension(L"noext"), L"");
  EXPECT_EQ(UpperExtension(L"trailing."), L".");
  EXPECT_EQ(UpperExtension(L"x.dll.bin"), L".BIN");
  // SameFolder ignores case and one final backslash, but a doubled backslash makes a different
  // path.
  EXPECT_TRUE(SameFolder(L"C:\\A\\", L"c:\\a"));
  EXPECT_FALSE(SameFolder(L"C:\\A\\Update\\", L"C:\\A\\"));
  EXPECT_FALSE(SameFolder(L"C:\\A\\\\", L"C:\\A"));
}

}  // namespace
}  // namespace tuvora::app
