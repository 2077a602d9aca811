/*
 * Runs the update path against the real Windows pieces: WindowsUpdateFiles on scratch folders,
 * PinnedSignerTrust for libraries and EngineKeyBaseTrust for bases. The sample files come from the
 * build and sit next to the test binary. The SignerPin tests show that a signature check accepts
 * any signer, so the signer hash is compared with the build's single pin, and that changed bytes
 * are refused. UpdateFolderTest creates app, Update and Base scratch folders and empties them
 * afterwards. UpdateLinksTest adds a folder outside them and plants links to check that nothing is
 * read, written or deleted through a link.
 */
#include <gtest/gtest.h>

#include <windows.h>


#include "app/core/update_apply.h"
#include "app/tests/fake_settings.h"
#include "app/win/update_files.h"
#include "common/tests/test_paths.h"
#include "common/tests/test_registry.h"

namespace tuvora::app {
namespace {

// Made by the build: one library unsigned, signed by the test signer this
// test build pins, and signed by a signer it does not pin.
std::wstring Sample(const wchar_t* name) { return test::ExeDir() + L"update-samples\\" + name; }

// A base the build signed with the engine's key, as the engine loads it.
std::string SignedBase() { return test::ReadAll(test::ExeDir() + L"default-base\\Base\\zarn-default.AVB"); }

using test::ReadAll;
using test::WriteAll;

// Any attribute result counts as existing, so a folder exists too.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(SignerPin, WinVerifyTrustAloneAcceptsAnySignerSoTheCertificateIsPinned) {
  ASSERT_TRUE(Exists(Sample(L"pinned.dll")));
  // A signature by a signer the build does not pin still yields a hash; only the comparison with
  // the pin tells the two apart.
  const auto pinned = VerifiedSignerHash(Sample(L"pinned.dll"));
  const auto stranger = VerifiedSignerHash(Sample(L"stranger.dll"));
  ASSERT_TRUE(pinned.has_value());
  ASSERT_TRUE(stranger.has_value()) << "a self-signed signature passes WinVerifyTrust";
  EXPECT_NE(*pinned, *stranger);
  EXPECT_FALSE(VerifiedSignerHash(Sample(L"unsigned.dll")).has_value());

  // The build carries exactly one pin, and it must equal the pinned sample's signer hash.
  PinnedSignerTrust trust(BuildSignerPins());
  ASSERT_EQ(BuildSignerPins().size(), 1u);
  EXPECT_EQ(BuildSignerPins()[0], *pinned);
  EXPECT_TRUE(trust.Trusted(Sample(L"pinned.dll")));
  EXPECT_FALSE(trust.Trusted(Sample(L"stranger.dll")));
  EXPECT_FALSE(trust.Trusted(Sample(L"unsigned.dll")));
  // A missing file is refused.
  EXPECT_FALSE(trust.Trusted(test::ExeDir() + L"no-such.dll"));
}

TEST(SignerPin, ATamperedSignedLibraryIsRefused) {
  const std::wstring dir = test::ScratchDir(L"tamper");
  std::string bytes = ReadAll(Sample(L"pinned.dll"));
  // The file must be long enough for the changed byte to fall inside it.
  ASSERT_GT(bytes.size(), 0x200u);
  bytes[0x180] ^= 0x5A;  // inside the headers/code the signature covers
  WriteAll(dir + L"tampered.dll", bytes);
  PinnedSignerTrust trust(BuildSignerPins());
  EXPECT_FALSE(trust.Trusted(dir + L"tampered.dll"));
  DeleteFileW((dir + L"tampered.dll").c_str());
  RemoveDirectoryW(dir.c_str());
}

class UpdateFolderTest : public ::testing::Test {
 protected:
  // Update and Base are made inside the scratch app folder, and Update starts at 1 as after a
  // download.
  void SetUp() override {
    folders.appDir = test::ScratchDir(L"app");
    folders.updateDir = folders.appDir + L"Update\\";
    folders.baseDir = folders.appDir + L"Base\\";
    CreateDirectoryW(folders.updateDir.c_str(), nullptr);
    CreateDirectoryW(folders.baseDir.c_str(), nullptr);
    settings.values[L"Update"] = std::uint32_t{1};
  }
  // Only files are deleted, so a sub-folder such as sub must be removed by its test, or
  // RemoveDirectoryW on its parent fails.
  void TearDown() override {
    for (const auto& dir : {folders.updateDir, folders.baseDir, folders.appDir}) {
      WIN32_FIND_DATAW data;
      HANDLE find = FindFirstFileW((dir + L"*").c_str(), &data);
      if (find != INVALID_HANDLE_VALUE) {
        do {
          DeleteFileW((dir + data.cFileName).c_str());
        } while (FindNextFileW(find, &data));
        FindClose(find);
      }
    }
    RemoveDirectoryW(folders.updateDir.c_str());
    RemoveDirectoryW(folders.baseDir.c_str());
    RemoveDirectoryW(folders.appDir.c_str());
  }
  UpdateFolders folders;
  testing::FakeSettings settings;
  // The base check is the real one, so bases must carry the build's signature.
  EngineKeyBaseTrust bases;
  int pumps = 0;
};

TEST_F(UpdateFolderTest, DownloadsArePutInPlaceByKindAndAllAreDeleted) {
  ASSERT_GT(SignedBase().size(), 288u) << "the build's signed base";
  WriteAll(folders.updateDir + L"daily.avb", SignedBase());
  WriteAll(folders.updateDir + L"main.AVB", "junk from a hostile server");
  // Base already holds a signed main.AVB, so the later check shows whether the refused download
  // replaced it.
  WriteAll(folders.baseDir + L"main.AVB", SignedBase());
  WriteAll(folders.updateDir + L"notes.Txt", "text");
  WriteAll(folders.updateDir + L"stray.bin", "other");
  CopyFileW(Sample(L"unsigned.dll").c_str(), (folders.updateDir + L"Plain.dll").c_str(), FALSE);
  CopyFileW(Sample(L"stranger.dll").c_str(), (folders.updateDir + L"Foreign.dll").c_str(), FALSE);
  // The pinned sample takes the engine library's name, so it must replace the old file in the
  // program folder.
  CopyFileW(Sample(L"pinned.dll").c_str(), (folders.updateDir + L"Zarnkit4.dll").c_str(), FALSE);
  WriteAll(folders.appDir + L"Zarnkit4.dll", "old engine");
  // A sub-folder in Update must survive, since folders are not downloads.
  CreateDirectoryW((folders.updateDir + L"sub").c_str(), nullptr);

  // The callback counts pumps; at least one per file is expected, seven here.
  WindowsUpdateFiles files([this] { ++pumps; });
  PinnedSignerTrust trust(BuildSignerPins());
  EXPECT_EQ(ApplyPendingUpdates(folders, files, trust, bases, settings), UpdateApplyOutcome::kApplied);

  EXPECT_EQ(ReadAll(folders.baseDir + L"daily.avb"), SignedBase());
  EXPECT_EQ(ReadAll(folders.baseDir + L"main.AVB"), SignedBase()) << "the engine would refuse the download";
  EXPECT_EQ(ReadAll(folders.baseDir + L"notes.Txt"), "text");
  EXPECT_EQ(ReadAll(folders.appDir + L"Zarnkit4.dll"), ReadAll(Sample(L"pinned.dll")));
  EXPECT_FALSE(Exists(folders.appDir + L"Plain.dll"));
  EXPECT_FALSE(Exists(folders.appDir + L"Foreign.dll"));
  EXPECT_FALSE(Exists(folders.appDir + L"stray.bin"));
  EXPECT_FALSE(Exists(folders.baseDir + L"stray.bin"));
  for (const wchar_t* name :
       {L"daily.avb", L"main.AVB", L"notes.Txt", L"stray.bin", L"Plain.dll", L"Foreign.dll", L"Zarnkit4.dll"}) {
    EXPECT_FALSE(Exists(folders.updateDir + name)) << name;
  }
  EXPECT_TRUE(Exists(folders.updateDir + L"sub")) << "folders are no downloads";
  RemoveDirectoryW((folders.updateDir + L"sub").c_str());
  EXPECT_EQ(std::get<std::uint32_t>(settings.values[L"Update"]), 0u);
  EXPECT_GE(pumps, 7);
}

TEST_F(UpdateFolderTest, AMissingUpdateFolderKeepsUpdate) {
  RemoveDirectoryW(folders.updateDir.c_str());
  // No pump callback is given, since pumping is not counted here.
  WindowsUpdateFiles files(nullptr);
  PinnedSignerTrust trust(BuildSignerPins());
  EXPECT_EQ(ApplyPendingUpdates(folders, files, trust, bases, settings), UpdateApplyOutcome::kFolderMissing);
  EXPECT_EQ(std::get<std::uint32_t>(settings.values[L"Update"]), 1u);
}

TEST_F(UpdateFolderTest, TheProgramFolderIsNeverTreatedAsTheUpdateFolder) {
  WriteAll(folders.appDir + L"English.ini", "texts");
  WriteAll(folders.appDir + L"daily.avb", "base");
  folders.updateDir = folders.appDir;  // creating Update\ failed
  WindowsUpdateFiles files(nullptr);
  PinnedSignerTrust trust(BuildSignerPins());
  EXPECT_EQ(ApplyPendingUpdates(folders, files, trust, bases, settings), UpdateApplyOutcome::kSameFolder);
  EXPECT_TRUE(Exists(folders.appDir + L"English.ini"));
  EXPECT_TRUE(Exists(folders.appDir + L"daily.avb"));
  EXPECT_FALSE(Exists(folders.baseDir + L"daily.avb"));
  // updateDir is set back so that TearDown removes Update before it removes the app folder.
  folders.updateDir = folders.appDir + L"Update\\";
}

TEST(EngineKeyBase, OnlyABaseSignedWithTheEnginesKeyPasses) {
  const std::string signed_base = SignedBase();
  ASSERT_GT(signed_base.size(), 288u);
  EngineKeyBaseTrust bases;
  EXPECT_TRUE(bases.Signed(signed_base));
  std::string tampered = signed_base;
  // Flipping one bit of the payload must fail the check.
  tampered[10] ^= 1;
  EXPECT_FALSE(bases.Signed(tampered));
  EXPECT_FALSE(bases.Signed(std::string(signed_base.begin(), signed_base.end() - 288)))
      << "the payload without its signature";
  // Empty input is refused.
  EXPECT_FALSE(bases.Signed(""));
  // A library signed for the update's signer is no base.
  EXPECT_FALSE(bases.Signed(ReadAll(Sample(L"pinned.dll"))));
}

// Links planted in the program's folders: under Wine a Unix link looks like a
// plain file or folder, and reading, writing or deleting through it reaches
// what it leads to, outside the program folder.
class UpdateLinksTest : public UpdateFolderTest {
 protected:
  void SetUp() override {
    UpdateFolderTest::SetUp();
    outside_ = test::ScratchDir(L"outside");
    // A file outside the program folders that no step may change or remove.
    WriteAll(outside_ + L"precious.txt", "keep me");
  }
  void TearDown() override {
    DeleteFileW((outside_ + L"precious.txt").c_str());
    RemoveDirectoryW(outside_.c_str());
    UpdateFolderTest::TearDown();
  }
  // One apply with real files and the build's pins; true only when the outcome is kApplied.
  bool Apply() {
    WindowsUpdateFiles files(nullptr);
    PinnedSignerTrust trust(BuildSignerPins());
    return ApplyPendingUpdates(folders, files, trust, bases, settings) == UpdateApplyOutcome::kApplied;
  }
  std::wstring outside_;
};

TEST_F(UpdateLinksTest, ALinkInTheUpdateFolderIsNeitherCopiedNorDeletedWithItsTarget) {
  WriteAll(folders.baseDir + L"notes.TXT", "old notes");
  // A link in Update, named like a text download, that points at the outside file; the test is
  // skipped where links cannot be made.
  const test::FileLink link(folders.updateDir + L"notes.TXT", outside_ + L"precious.txt");
  if (!link.made()) GTEST_SKIP() << "the system makes no links here";
  EXPECT_TRUE(Apply());
  EXPECT_EQ(ReadAll(outside_ + L"precious.txt"), "keep me");
  EXPECT_EQ(ReadAll(folders.baseDir + L"notes.TXT"), "old notes") << "nothing read through the link";
  EXPECT_TRUE(Exists(folders.updateDir + L"notes.TXT")) << "the link itself stays";
}

TEST_F(UpdateLinksTest, ALinkInTheBaseFolderIsNotWrittenThrough) {
  WriteAll(folders.updateDir + L"notes.TXT", "the server's text");
  const test::FileLink link(folders.baseDir + L"notes.TXT", outside_ + L"precious.txt");
  if (!link.made()) GTEST_SKIP() << "the system makes no links here";
  EXPECT_TRUE(Apply());
  EXPECT_EQ(ReadAll(outside_ + L"precious.txt"), "keep me");
  EXPECT_FALSE(Exists(folders.updateDir + L"notes.TXT")) << "the download is used once";
}

TEST_F(UpdateLinksTest, AnUpdateFolderThatIsALinkIsNotUsed) {
  RemoveDirectoryW(folders.updateDir.c_str());
  WriteAll(outside_ + L"daily.avb", SignedBase());
  // The Update folder itself becomes a link to the outside folder, made at the folder's name
  // without its final backslash.
  const test::FileLink link(folders.updateDir.substr(0, folders.updateDir.size() - 1), outside_, /*folder=*/true);
  if (!link.made()) GTEST_SKIP() << "the system makes no links here";
  // The apply must not report kApplied, and Update stays 1.
  EXPECT_FALSE(Apply());
  EXPECT_EQ(ReadAll(outside_ + L"precious.txt"), "keep me");
  EXPECT_EQ(ReadAll(outside_ + L"daily.avb"), SignedBase()) << "nothing deleted there";
  EXPECT_FALSE(Exists(folders.baseDir + L"daily.avb")) << "nothing taken from there";
  EXPECT_EQ(std::get<std::uint32_t>(settings.values[L"Update"]), 1u);
  DeleteFileW((outside_ + L"daily.avb").c_str());
}

TEST_F(UpdateLinksTest, ABaseFolderThatIsALinkIsNotWrittenInto) {
  RemoveDirectoryW(folders.baseDir.c_str());
  // The download is named like the outside file, so writing through the Base link would overwrite
  // it.
  WriteAll(folders.updateDir + L"precious.txt", "the server's text");
  const test::FileLink link(folders.baseDir.substr(0, folders.baseDir.size() - 1), outside_, /*folder=*/true);
  if (!link.made()) GTEST_SKIP() << "the system makes no links here";
  EXPECT_TRUE(Apply());
  EXPECT_EQ(ReadAll(outside_ + L"precious.txt"), "keep me");
}

}  // namespace
}  // namespace tuvora::app
