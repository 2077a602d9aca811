// An update run against the FTP test server, then the next start's step that
// puts the downloads in place (what MainForm runs while Update is true): only
// complete files arrive, and only libraries of a pinned signer.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "app/core/update_apply.h"
#include "app/tests/fake_settings.h"
#include "app/win/update_files.h"
#include "common/tests/ftp_test_server.h"
#include "common/tests/test_paths.h"
#include "pages/startup/tests/fake_page_host.h"
#include "pages/startup/win32/online_update.h"

namespace tuvora::app {
namespace {

using startup::UpdateOutcome;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring Sample(const wchar_t* name) { return test::ExeDir() + L"update-samples\\" + name; }

// The progress window and the settings as the update run sees them.
class RecordingHost final : public startup::UpdateHost {
 public:
  explicit RecordingHost(SettingsStore& settings) : settings_(settings) {}
  std::wstring Text(std::wstring_view, std::wstring_view, std::wstring_view english) override {
    return std::wstring(english);
  }
  void Inform(const std::wstring& text) override { told.push_back(text); }
  void PumpMessages() override {}
  void ShowProgress() override { visible = true; }
  void HideProgress() override { visible = false; }
  bool ProgressVisible() override { return visible; }
  void SetProgressText(const std::wstring& text) override { label = text; }
  int Gauge() override { return gauge; }
  void SetGauge(int percent) override {
    gauge = percent;
    if (onGauge) onGauge(percent);
  }
  void WriteUpdateFlag(bool pending) override { settings_.WriteDword(setting::kUpdate, pending ? 1 : 0); }
  // As the program judges them: by the (test) build's signer pins.
  bool LibraryApplies(const std::wstring& path) override {
    PinnedSignerTrust trust(BuildSignerPins());
    return trust.Trusted(path);
  }

  bool visible = false;
  int gauge = 0;
  std::wstring label;
  std::vector<std::wstring> told;
  std::function<void(int)> onGauge;

 private:
  SettingsStore& settings_;
};

class UpdateRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ftp_test::FtpServerPort(), 0) << "the FTP test server is not running (ctest fixture ftp_server)";
    const std::wstring root = test::ScratchDir(L"roundtrip");
    folders_ = {root, root + L"Update\\", root + L"Base\\"};
    CreateDirectoryW(folders_.updateDir.c_str(), nullptr);
    CreateDirectoryW(folders_.baseDir.c_str(), nullptr);
  }

  UpdateOutcome Update(const std::string& tree) {
    startup::UpdateServer server;
    server.host = "127.0.0.1";
    server.user = ftp_test::FtpUser(tree);
    server.port = ftp_test::FtpServerPort();
    server.idleLimitMs = 10000;
    return update_.Run(page_, server, {folders_.appDir, folders_.updateDir, folders_.baseDir});
  }

  // The next start: applied while Update is true.
  void NextStart() {
    const auto pending = settings_.ReadDword(setting::kUpdate);
    if (!pending || *pending == 0) return;
    WindowsUpdateFiles files([] {});
    PinnedSignerTrust trust(BuildSignerPins());
    EngineKeyBaseTrust bases;
    ASSERT_EQ(ApplyPendingUpdates(folders_, files, trust, bases, settings_), UpdateApplyOutcome::kApplied);
  }

  UpdateFolders folders_;
  testing::FakeSettings settings_;
  RecordingHost host_{settings_};
  startup::test::FakePageHost pageHost_;
  startup::DetailList details_;
  ProgramFolders programFolders_;
  RegUndoJournal journal_;
  startup::StartupRemoval removal_{journal_, programFolders_};
  startup::StartupPage page_{pageHost_, details_, removal_, programFolders_, 0};
  startup::OnlineUpdate update_{host_};
};

TEST_F(UpdateRoundTripTest, OnlyLibrariesOfThePinnedSignerArePutInPlace) {
  // The server's tree is filled here with the build's signed samples.
  const std::wstring tree = ftp_test::FtpServerTree("signed");
  ASSERT_TRUE(CopyFileW(Sample(L"pinned.dll").c_str(), (tree + L"engine.dll").c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(Sample(L"stranger.dll").c_str(), (tree + L"foreign.dll").c_str(), FALSE));
  // A base signed with the engine's key, as the build signs its own.
  const std::string base = test::ReadAll(test::ExeDir() + L"default-base\\Base\\zarn-default.AVB");
  ASSERT_FALSE(base.empty());
  test::WriteAll(tree + L"fresh.AVB", base);
  const std::string manifest = "engine.dll," + std::to_string(test::ReadAll(Sample(L"pinned.dll")).size()) +
                               "\r\nforeign.dll," + std::to_string(test::ReadAll(Sample(L"stranger.dll")).size()) +
                               "\r\nfresh.AVB," + std::to_string(base.size()) + "\r\n";
  test::WriteAll(tree + L"updates.set", manifest);

  ASSERT_EQ(Update("signed"), UpdateOutcome::kCompleted);
  EXPECT_EQ(settings_.ReadDword(setting::kUpdate), 1u);
  // The stranger's library would never be applied: named with the refused files, and not kept.
  EXPECT_EQ(host_.told, std::vector<std::wstring>{L"Update completed!\rThese files were refused and not put in place: "
                                                  L"foreign.dll"});
  EXPECT_FALSE(Exists(folders_.updateDir + L"foreign.dll"));
  NextStart();
  EXPECT_EQ(test::ReadAll(folders_.appDir + L"engine.dll"), test::ReadAll(Sample(L"pinned.dll")));
  EXPECT_FALSE(Exists(folders_.appDir + L"foreign.dll"));
  EXPECT_EQ(test::ReadAll(folders_.baseDir + L"fresh.AVB"), base);
  EXPECT_EQ(settings_.ReadDword(setting::kUpdate), 0u);
}

TEST_F(UpdateRoundTripTest, ACutTransferIsNeverAppliedEvenWithUpdateStillTrue) {
  settings_.WriteDword(setting::kUpdate, 1);  // left true by an earlier run
  ASSERT_EQ(Update("cut"), UpdateOutcome::kImpossible);
  NextStart();
  EXPECT_TRUE(Exists(folders_.baseDir + L"first.AVB"));
  for (const std::wstring& folder : {folders_.appDir, folders_.baseDir, folders_.updateDir}) {
    EXPECT_FALSE(Exists(folder + L"cut.AVB"));
    EXPECT_FALSE(Exists(folder + L"cut.AVB.part"));
  }
}

TEST_F(UpdateRoundTripTest, ACancelledRunAppliesTheFilesCompletedBeforeIt) {
  host_.onGauge = [this](int percent) {
    if (percent > 0 && host_.label.find(L"huge.AVB") != std::wstring::npos) host_.visible = false;
  };
  ASSERT_EQ(Update("cancel"), UpdateOutcome::kCompleted);
  NextStart();
  EXPECT_TRUE(Exists(folders_.baseDir + L"first.AVB"));
  EXPECT_FALSE(Exists(folders_.baseDir + L"huge.AVB"));
  EXPECT_FALSE(Exists(folders_.baseDir + L"huge.AVB.part"));
  EXPECT_FALSE(Exists(folders_.baseDir + L"after.AVB"));
}

}  // namespace
}  // namespace tuvora::app
