#include <gtest/gtest.h>

#include <windows.h>


#include "app/core/update_apply.h"
#include "app/tests/fake_settings.h"
#include "app/tests/test_paths.h"
#include "app/win/update_files.h"

namespace tuvora::app {
namespace {

// Made by the build: one library unsigned, signed by the test signer this
// test build pins, and signed by a signer it does not pin.
std::wstring Sample(const wchar_t* name) { return testing::ExeDir() + L"update-samples\\" + name; }

using testing::ReadAll;
using testing::WriteAll;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(SignerPin, WinVerifyTrustAloneAcceptsAnySignerSoTheCertificateIsPinned) {
  ASSERT_TRUE(Exists(Sample(L"pinned.dll")));
  const auto pinned = VerifiedSignerHash(Sample(L"pinned.dll"));
  const auto stranger = VerifiedSignerHash(Sample(L"stranger.dll"));
  ASSERT_TRUE(pinned.has_value());
  ASSERT_TRUE(stranger.has_value()) << "a self-signed signature passes WinVerifyTrust";
  EXPECT_NE(*pinned, *stranger);
  EXPECT_FALSE(VerifiedSignerHash(Sample(L"unsigned.dll")).has_value());

  PinnedSignerTrust trust(BuildSignerPins());
  ASSERT_EQ(BuildSignerPins().size(), 1u);
  EXPECT_EQ(BuildSignerPins()[0], *pinned);
  EXPECT_TRUE(trust.Trusted(Sample(L"pinned.dll")));
  EXPECT_FALSE(trust.Trusted(Sample(L"stranger.dll")));
  EXPECT_FALSE(trust.Trusted(Sample(L"unsigned.dll")));
  EXPECT_FALSE(trust.Trusted(testing::ExeDir() + L"no-such.dll"));
}

TEST(SignerPin, ATamperedSignedLibraryIsRefused) {
  const std::wstring dir = testing::ScratchDir(L"tamper");
  std::string bytes = ReadAll(Sample(L"pinned.dll"));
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
  void SetUp() override {
    folders.appDir = testing::ScratchDir(L"app");
    folders.updateDir = folders.appDir + L"Update\\";
    folders.baseDir = folders.appDir + L"Base\\";
    CreateDirectoryW(folders.updateDir.c_str(), nullptr);
    CreateDirectoryW(folders.baseDir.c_str(), nullptr);
    settings.values[L"Update"] = std::uint32_t{1};
  }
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
  int pumps = 0;
};

TEST_F(UpdateFolderTest, DownloadsArePutInPlaceByKindAndAllAreDeleted) {
  WriteAll(folders.updateDir + L"daily.avb", "base");
  WriteAll(folders.updateDir + L"notes.Txt", "text");
  WriteAll(folders.updateDir + L"stray.bin", "other");
  CopyFileW(Sample(L"unsigned.dll").c_str(), (folders.updateDir + L"Plain.dll").c_str(), FALSE);
  CopyFileW(Sample(L"stranger.dll").c_str(), (folders.updateDir + L"Foreign.dll").c_str(), FALSE);
  CopyFileW(Sample(L"pinned.dll").c_str(), (folders.updateDir + L"Zarnkit4.dll").c_str(), FALSE);
  WriteAll(folders.appDir + L"Zarnkit4.dll", "old engine");
  CreateDirectoryW((folders.updateDir + L"sub").c_str(), nullptr);

  WindowsUpdateFiles files([this] { ++pumps; });
  PinnedSignerTrust trust(BuildSignerPins());
  EXPECT_EQ(ApplyPendingUpdates(folders, files, trust, settings), UpdateApplyOutcome::kApplied);

  EXPECT_EQ(ReadAll(folders.baseDir + L"daily.avb"), "base");
  EXPECT_EQ(ReadAll(folders.baseDir + L"notes.Txt"), "text");
  EXPECT_EQ(ReadAll(folders.appDir + L"Zarnkit4.dll"), ReadAll(Sample(L"pinned.dll")));
  EXPECT_FALSE(Exists(folders.appDir + L"Plain.dll"));
  EXPECT_FALSE(Exists(folders.appDir + L"Foreign.dll"));
  EXPECT_FALSE(Exists(folders.appDir + L"stray.bin"));
  EXPECT_FALSE(Exists(folders.baseDir + L"stray.bin"));
  for (const wchar_t* name : {L"daily.avb", L"notes.Txt", L"stray.bin", L"Plain.dll", L"Foreign.dll", L"Zarnkit4.dll"}) {
    EXPECT_FALSE(Exists(folders.updateDir + name)) << name;
  }
  EXPECT_TRUE(Exists(folders.updateDir + L"sub")) << "folders are no downloads";
  RemoveDirectoryW((folders.updateDir + L"sub").c_str());
  EXPECT_EQ(std::get<std::uint32_t>(settings.values[L"Update"]), 0u);
  EXPECT_GE(pumps, 7);
}

TEST_F(UpdateFolderTest, AMissingUpdateFolderKeepsUpdate) {
  RemoveDirectoryW(folders.updateDir.c_str());
  WindowsUpdateFiles files(nullptr);
  PinnedSignerTrust trust(BuildSignerPins());
  EXPECT_EQ(ApplyPendingUpdates(folders, files, trust, settings), UpdateApplyOutcome::kFolderMissing);
  EXPECT_EQ(std::get<std::uint32_t>(settings.values[L"Update"]), 1u);
}

TEST_F(UpdateFolderTest, TheProgramFolderIsNeverTreatedAsTheUpdateFolder) {
  WriteAll(folders.appDir + L"English.ini", "texts");
  WriteAll(folders.appDir + L"daily.avb", "base");
  folders.updateDir = folders.appDir;  // creating Update\ failed
  WindowsUpdateFiles files(nullptr);
  PinnedSignerTrust trust(BuildSignerPins());
  EXPECT_EQ(ApplyPendingUpdates(folders, files, trust, settings), UpdateApplyOutcome::kSameFolder);
  EXPECT_TRUE(Exists(folders.appDir + L"English.ini"));
  EXPECT_TRUE(Exists(folders.appDir + L"daily.avb"));
  EXPECT_FALSE(Exists(folders.baseDir + L"daily.avb"));
  folders.updateDir = folders.appDir + L"Update\\";
}

}  // namespace
}  // namespace tuvora::app
