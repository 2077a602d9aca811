// The online update run against a real FTP server on 127.0.0.1 (pyftpdlib,
// started by ctest with its trees: common/tests/ftp_server.py).
#include "pages/startup/win32/online_update.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "common/tests/ftp_test_server.h"
#include "common/tests/test_paths.h"
#include "common/tests/test_registry.h"
#include "pages/startup/tests/fake_page_host.h"

namespace tuvora::startup {
namespace {

using tuvora::ftp_test::FtpServerPort;
using tuvora::ftp_test::FtpServerTree;
using tuvora::ftp_test::FtpUser;

using tuvora::test::ReadAll;

using tuvora::test::WriteAll;

// Any path whose attributes can be read counts, folders included. A failed query, for whatever
// reason, reads as absent.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Lists the plain files directly inside folder, skipping every folder entry, dot entries included.
// folder must end in a backslash because "*" is appended directly. A folder that cannot be
// searched yields the same empty list as an empty one.
std::vector<std::wstring> Names(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  // Sorting makes the comparisons independent of the order the search returns entries. The
  // comparison is by code unit, so upper case sorts before lower case.
  std::sort(names.begin(), names.end());
  return names;
}

// Texts are their English defaults, and each message, progress label and gauge value is recorded.
// Progress visibility is a plain flag, which a test clears from onPump or onGauge to act as the
// user closing the window mid-run.
class FakeUpdateHost : public UpdateHost {
 public:
  std::wstring Text(std::wstring_view, std::wstring_view, std::wstring_view englishDefault) override {
    return std::wstring(englishDefault);
  }
  void Inform(const std::wstring& text) override { told.push_back(text); }
  // Runs the test's hook from inside the update's message pumping. This is how a test can close
  // the window or start a second Run while one is under way.
  void PumpMessages() override {
    ++pumps;
    if (onPump) onPump();
  }
  void ShowProgress() override {
    visible = true;
    ++shown;
  }
  void HideProgress() override { visible = false; }
  // The cancel tests rely on the update reading this flag as it runs: clearing it from a hook is
  // how a close is simulated.
  bool ProgressVisible() override { return visible; }
  void SetProgressText(const std::wstring& text) override { texts.push_back(text); }
  int Gauge() override { return gauge; }
  // Every call is recorded, so counting 0s and 100s in gauges counts calls made, not files
  // handled.
  void SetGauge(int percent) override {
    gauge = percent;
    gauges.push_back(percent);
    if (onGauge) onGauge(percent);
  }
  // updateFlag stays empty until the run writes it. This lets the failure tests tell "never
  // written" apart from a written false.
  void WriteUpdateFlag(bool pending) override { updateFlag = pending; }
  // One answer serves every library. Setting librariesApply to false makes each downloaded library
  // a refused one.
  bool LibraryApplies(const std::wstring&) override { return librariesApply; }

  bool visible = false;
  bool librariesApply = true;
  int shown = 0, pumps = 0, gauge = 0;
  std::vector<std::wstring> told, texts;
  std::vector<int> gauges;
  std::optional<bool> updateFlag;
  std::function<void()> onPump;
  std::function<void(int)> onGauge;
};

constexpr wchar_t kImpossible[] = L"Update impossible !";
constexpr wchar_t kCompleted[] = L"Update completed!";

// Each test gets a fresh scratch root that serves as the program folder, with Update and Base
// folders made inside it. The page is built on the fake page host and is not busy unless a test
// sets it so.
class OnlineUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The FTP server comes from the ctest fixture, and a port of 0 means it was not found. The
    // ASSERT stops the test before any folder is made.
    ASSERT_NE(FtpServerPort(), 0) << "the FTP test server is not running (ctest fixture ftp_server)";
    const std::wstring root = tuvora::test::ScratchDir(L"update");
    // Folders are joined to names by plain concatenation, so each folder string here ends in a
    // backslash.
    folders_ = {root, root + L"Update\\", root + L"Base\\"};
    CreateDirectoryW(folders_.updateDir.c_str(), nullptr);
    CreateDirectoryW(folders_.baseDir.c_str(), nullptr);
  }

  // All trees are served by the same local server. The user name chosen by FtpUser selects which
  // tree a run sees.
  UpdateServer Server(const std::string& tree) {
    UpdateServer server;
    server.host = "127.0.0.1";
    server.user = FtpUser(tree);
    server.port = FtpServerPort();
    server.idleLimitMs = 10000;
    return server;
  }

  // Every run shares update_, host_ and page_. A second Run within one test therefore starts from
  // whatever state the first one left.
  UpdateOutcome RunAs(const std::string& tree) { return update_.Run(page_, Server(tree), folders_); }

  std::string ServerFile(const std::string& tree, const wchar_t* name) { return ReadAll(FtpServerTree(tree) + name); }

  UpdateFolderSet folders_;
  FakeUpdateHost host_;
  test::FakePageHost pageHost_;
  DetailList details_;
  ProgramFolders programFolders_;
  RegUndoJournal journal_;
  StartupRemoval removal_{journal_, programFolders_};
  StartupPage page_{pageHost_, details_, removal_, programFolders_, 0};
  OnlineUpdate update_{host_};
};

TEST_F(OnlineUpdateTest, FetchesWhatTheManifestListsAndRewritesTheBaseList) {
  // present.AVB already has its listed size in the base folder, so it is not fetched. kernel.dll
  // differs in size and is. stale.AVB is not in the expected list afterwards, so the run removes
  // earlier leftovers from the update folder.
  WriteAll(folders_.baseDir + L"present.AVB", std::string(500, 'p'));  // the listed size: skipped
  WriteAll(folders_.appDir + L"kernel.dll", std::string(10, 'k'));    // another size: fetched
  WriteAll(folders_.updateDir + L"stale.AVB", "left from before");
  EXPECT_EQ(RunAs("plain"), UpdateOutcome::kCompleted);
  EXPECT_EQ(host_.told, std::vector<std::wstring>{kCompleted});
  EXPECT_EQ(host_.updateFlag, true);
  EXPECT_FALSE(host_.visible);
  EXPECT_FALSE(page_.busy());
  EXPECT_FALSE(update_.connected());
  // Bad names, other extensions, size 0 or no number, no comma, not on the server: not fetched.
  EXPECT_EQ(Names(folders_.updateDir), (std::vector<std::wstring>{L"kernel.dll", L"main.AVB", L"readme.txt"}));
  EXPECT_EQ(ReadAll(folders_.updateDir + L"main.AVB"), ServerFile("plain", L"main.AVB"));
  EXPECT_EQ(ReadAll(folders_.updateDir + L"kernel.dll"), ServerFile("plain", L"kernel.dll"));
  EXPECT_FALSE(Exists(folders_.appDir + L"evil.txt"));
  // Every line prefixed, the signature line too (the signature covers the lines without it).
  EXPECT_EQ(ReadAll(folders_.appDir + L"zarn.set")
                .rfind("Base/; the server's base list\r\nBase/main.AVB\r\nBase/\r\nBase/extra.AVB\r\nBase/;ZARNSIG1 ", 0),
            0u);
  // After a completed run, only the fetched library and the rewritten list remain in the program
  // folder.
  EXPECT_EQ(Names(folders_.appDir), (std::vector<std::wstring>{L"kernel.dll", L"zarn.set"}));  // no stray .new or .part
  // The labels show whole kilobytes; the gauge restarts at 0 for each file and reaches 100.
  EXPECT_EQ(host_.texts.front(), L"Please wait...");
  EXPECT_NE(std::find(host_.texts.begin(), host_.texts.end(), L"Update main.AVB (2 kb)"), host_.texts.end());
  EXPECT_NE(std::find(host_.texts.begin(), host_.texts.end(), L"Update readme.txt (0 kb)"), host_.texts.end());
  // The first label is the wait text. Each fetched file then gets a label with its size rounded
  // down to whole kilobytes.
  EXPECT_EQ(std::count(host_.gauges.begin(), host_.gauges.end(), 0), 3);
  // The gauge is touched only when the percentage changes: the base list after
  // readme.txt stays at 100.
  EXPECT_EQ(std::count(host_.gauges.begin(), host_.gauges.end(), 100), 4);
  EXPECT_GT(host_.pumps, 0);

  // A second run rewrites the freshly fetched list once again: never "Base/Base/".
  EXPECT_EQ(RunAs("plain"), UpdateOutcome::kCompleted);
  // The list fetched by the first run is rewritten again here, and its lines still carry a single
  // prefix.
  EXPECT_EQ(ReadAll(folders_.appDir + L"zarn.set").rfind("Base/; the server's", 0), 0u);
  EXPECT_EQ(ReadAll(folders_.appDir + L"zarn.set").find("Base/Base/"), std::string::npos);
}

// The nolist tree has no base list, so the local list is kept byte for byte and only readme.txt is
// fetched.
TEST_F(OnlineUpdateTest, ABaseListNotFetchedIsLeftAlone) {
  WriteAll(folders_.appDir + L"zarn.set", "Base/own.AVB\r\n");
  EXPECT_EQ(RunAs("nolist"), UpdateOutcome::kCompleted);
  EXPECT_EQ(ReadAll(folders_.appDir + L"zarn.set"), "Base/own.AVB\r\n");
  EXPECT_EQ(Names(folders_.updateDir), std::vector<std::wstring>{L"readme.txt"});
}

// With no manifest, the run empties the update folder and writes the flag as false. It still
// reports completion to the user.
TEST_F(OnlineUpdateTest, NoManifestEmptiesTheUpdateFolderAndClearsUpdate) {
  WriteAll(folders_.updateDir + L"stale.AVB", "left from before");
  EXPECT_EQ(RunAs("empty"), UpdateOutcome::kNoManifest);
  EXPECT_EQ(host_.told, std::vector<std::wstring>{kCompleted});
  EXPECT_EQ(host_.updateFlag, false);
  EXPECT_TRUE(Names(folders_.updateDir).empty());
  EXPECT_FALSE(host_.visible);
}

// A manifest with no line ends the run as completed, with the flag false. It also leaves the
// update disconnected, not running and with the window hidden, which is what lets the next Run
// connect again.
TEST_F(OnlineUpdateTest, AManifestWithoutALineEndsTheRunCleanly) {
  EXPECT_EQ(RunAs("blank"), UpdateOutcome::kCompleted);
  EXPECT_EQ(host_.told, std::vector<std::wstring>{kCompleted});
  EXPECT_EQ(host_.updateFlag, false);
  EXPECT_FALSE(update_.connected());
  EXPECT_FALSE(host_.visible);
  EXPECT_FALSE(update_.running());
  EXPECT_TRUE(Names(folders_.updateDir).empty());
  // A later update connects again.
  EXPECT_EQ(RunAs("nolist"), UpdateOutcome::kCompleted);
}

// A refused login and an unreachable server both give kImpossible. Neither writes the flag, and
// stale.AVB survives both, unlike in the plain run.
TEST_F(OnlineUpdateTest, UnreachableServerOrRefusedLoginChangesNothing) {
  WriteAll(folders_.updateDir + L"stale.AVB", "left from before");
  UpdateServer refused = Server("nobody");
  UpdateServer unreachable = Server("plain");
  unreachable.host = "127.0.0.1";
  // Port 1 on the loopback address is expected to refuse the connection outright.
  unreachable.port = 1;  // nothing listens on the port below the echo service here
  // The same update_ object serves both servers, with the messages cleared between them. This also
  // shows that a failed run leaves the object able to run again.
  for (const UpdateServer& server : {refused, unreachable}) {
    host_.told.clear();
    EXPECT_EQ(update_.Run(page_, server, folders_), UpdateOutcome::kImpossible);
    EXPECT_EQ(host_.told, std::vector<std::wstring>{kImpossible});
    EXPECT_FALSE(host_.updateFlag.has_value());
    EXPECT_FALSE(host_.visible);
    EXPECT_EQ(Names(folders_.updateDir), std::vector<std::wstring>{L"stale.AVB"});
  }
}

// In the cut tree the server ends one transfer early. The whole run then fails, but files
// completed before the cut stay.
TEST_F(OnlineUpdateTest, ATransferCutByTheServerLeavesOnlyTheCompleteFiles) {
  EXPECT_EQ(RunAs("cut"), UpdateOutcome::kImpossible);
  EXPECT_EQ(host_.told, std::vector<std::wstring>{kImpossible});
  EXPECT_FALSE(host_.updateFlag.has_value());
  EXPECT_FALSE(page_.busy());
  EXPECT_FALSE(host_.visible);
  // first.AVB arrived whole; nothing of cut.AVB, not even its .part file.
  EXPECT_EQ(Names(folders_.updateDir), (std::vector<std::wstring>{L"first.AVB", L"updates.set"}));
  EXPECT_FALSE(Exists(folders_.appDir + L"zarn.set"));
}

TEST_F(OnlineUpdateTest, ClosingTheProgressWindowCancelsTheRunningTransfer) {
  // Hides the window once huge.AVB has begun receiving data, meaning the gauge is above 0 and the
  // latest label names that file. The cancel therefore lands inside a transfer, not between files.
  host_.onGauge = [this](int percent) {
    if (percent > 0 && host_.texts.back().find(L"huge.AVB") != std::wstring::npos) host_.visible = false;
  };
  EXPECT_EQ(RunAs("cancel"), UpdateOutcome::kCompleted);
  // The message names what was not fetched: the file cut short, the one after it, the base list.
  EXPECT_EQ(host_.told, std::vector<std::wstring>{std::wstring(kCompleted) +
                                                  L"\rThese files were not fetched: huge.AVB, after.AVB, zarn.set"});
  // Unlike a failure, a cancelled transfer still ends with the flag written as true, because
  // first.AVB was kept.
  EXPECT_EQ(host_.updateFlag, true);
  EXPECT_FALSE(page_.busy());
  // The file fetched before the cancel is kept; the cut one and the rest are not; no base list.
  EXPECT_EQ(Names(folders_.updateDir), std::vector<std::wstring>{L"first.AVB"});
  EXPECT_FALSE(Exists(folders_.appDir + L"zarn.set"));
  // after.AVB never got a label, so the cancel stops the file loop before the next file starts.
  EXPECT_EQ(std::find(host_.texts.begin(), host_.texts.end(), L"Update after.AVB (0 kb)"), host_.texts.end());
}

TEST_F(OnlineUpdateTest, ALibraryTheNextStartWouldNeverApplyIsNamedAndNotKept) {
  host_.librariesApply = false;  // as with no signer pinned, or another signer
  EXPECT_EQ(RunAs("plain"), UpdateOutcome::kCompleted);
  // refused() names the files in the order they were turned away.
  EXPECT_EQ(update_.refused(), std::vector<std::wstring>{L"kernel.dll"});
  EXPECT_EQ(host_.told, std::vector<std::wstring>{std::wstring(kCompleted) +
                                                  L"\rThese files were refused and not put in place: kernel.dll"});
  // In this fresh fixture the base folder has no copy of present.AVB, so it is fetched here.
  // kernel.dll is refused, and it is also removed from the update folder.
  EXPECT_EQ(Names(folders_.updateDir), (std::vector<std::wstring>{L"main.AVB", L"present.AVB", L"readme.txt"}));
}

// The first pump closes the window while the connection is still being made. The result is
// kCancelled with no message, the connection is dropped, and the update folder is left as it was.
TEST_F(OnlineUpdateTest, ClosingTheWindowDuringTheConnectionEndsWithoutAMessage) {
  host_.onPump = [this] { host_.visible = false; };
  WriteAll(folders_.updateDir + L"stale.AVB", "left from before");
  EXPECT_EQ(RunAs("plain"), UpdateOutcome::kCancelled);
  EXPECT_TRUE(host_.told.empty());
  EXPECT_FALSE(update_.connected());
  EXPECT_EQ(Names(folders_.updateDir), std::vector<std::wstring>{L"stale.AVB"});
}

// Neither tree leaves main.AVB or its .part file behind, and each run ends as impossible with one
// message.
TEST_F(OnlineUpdateTest, DataFromAnotherAddressOrMoreThanAnnouncedIsNeverKept) {
  for (const std::string tree : {"foreign", "big"}) {
    host_.told.clear();
    EXPECT_EQ(RunAs(tree), UpdateOutcome::kImpossible) << tree;
    EXPECT_EQ(host_.told, std::vector<std::wstring>{kImpossible});
    EXPECT_FALSE(Exists(folders_.updateDir + L"main.AVB")) << tree;
    EXPECT_FALSE(Exists(folders_.updateDir + L"main.AVB.part")) << tree;
  }
}

// Each pump attempts a new Run while the outer one is connecting or reading the manifest. Every
// attempt gets kNotStarted, and only the outer run's message reaches the user.
TEST_F(OnlineUpdateTest, ASecondClickDuringTheConnectionOrTheManifestStartsNothing) {
  std::vector<UpdateOutcome> inner;
  host_.onPump = [&] {
    // Capping the attempts at 20 bounds the nesting, in case an inner call pumps again.
    if (inner.size() < 20) inner.push_back(update_.Run(page_, Server("plain"), folders_));
  };
  EXPECT_EQ(RunAs("nolist"), UpdateOutcome::kCompleted);
  ASSERT_FALSE(inner.empty());
  EXPECT_TRUE(std::all_of(inner.begin(), inner.end(), [](UpdateOutcome o) { return o == UpdateOutcome::kNotStarted; }));
  EXPECT_EQ(host_.told, std::vector<std::wstring>{kCompleted});
}

// A busy page starts nothing and shows no window. An update folder equal to the program folder is
// refused before the progress window appears, and nothing is downloaded into the program folder.
TEST_F(OnlineUpdateTest, NothingWhileThePageIsBusyOrWhenTheUpdateFolderIsTheProgramFolder) {
  page_.SetBusy(true);
  EXPECT_EQ(RunAs("plain"), UpdateOutcome::kNotStarted);
  EXPECT_EQ(host_.shown, 0);
  EXPECT_TRUE(host_.told.empty());
  page_.SetBusy(false);
  folders_.updateDir = folders_.appDir;
  EXPECT_EQ(RunAs("plain"), UpdateOutcome::kImpossible);
  EXPECT_EQ(host_.shown, 0);
  EXPECT_FALSE(Exists(folders_.appDir + L"main.AVB"));
}

// The signed base list and base of a fresh install, as the build made them.
std::wstring DefaultBase(const wchar_t* name) { return tuvora::test::ExeDir() + L"default-base\\" + name; }

// The build's signed default list and base are placed in the fresh folders, so the hostile tree
// has something it could try to replace.
TEST_F(OnlineUpdateTest, AHostileServerReplacesNoSignedBaseOrListAndSendsNoHugeFile) {
  const std::string list = ReadAll(DefaultBase(L"zarn.set"));
  const std::string base = ReadAll(DefaultBase(L"Base\\zarn-default.AVB"));
  ASSERT_FALSE(list.empty());
  ASSERT_FALSE(base.empty());
  WriteAll(folders_.appDir + L"zarn.set", list);
  WriteAll(folders_.baseDir + L"zarn-default.AVB", base);

  EXPECT_EQ(RunAs("hostile"), UpdateOutcome::kCompleted);
  // Unsigned, announced at 2^62 bytes, unsigned: each named, the rest of the run done.
  EXPECT_EQ(update_.refused(), (std::vector<std::wstring>{L"zarn-default.AVB", L"endless.AVB", L"zarn.set"}));
  EXPECT_EQ(host_.told, std::vector<std::wstring>{std::wstring(kCompleted) +
                                                  L"\rThese files were refused and not put in place: "
                                                  L"zarn-default.AVB, endless.AVB, zarn.set"});
  EXPECT_EQ(ReadAll(folders_.appDir + L"zarn.set"), list) << "the signed list stays";
  EXPECT_EQ(ReadAll(folders_.baseDir + L"zarn-default.AVB"), base);
  // The refused downloads are deleted rather than left in the update folder.
  EXPECT_EQ(Names(folders_.updateDir), std::vector<std::wstring>{L"readme.txt"}) << "no junk waits for the next start";
  EXPECT_EQ(Names(folders_.appDir), std::vector<std::wstring>{L"zarn.set"});
  // The huge file was never asked for.
  EXPECT_EQ(ReadAll(FtpServerTree("hostile") + L"retr.log").find("endless.AVB"), std::string::npos);
  EXPECT_EQ(host_.updateFlag, true);
}

// Links planted in the program's folders: under Wine a Unix link looks like a
// plain file or folder, and deleting or writing through it reaches what it
// leads to, outside the program folder.
class OnlineUpdateLinksTest : public OnlineUpdateTest {
 protected:
  // A file outside the scratch root is what each planted link points at. The tests then check that
  // its content stays "keep me".
  void SetUp() override {
    OnlineUpdateTest::SetUp();
    WriteAll(outside_.path() + L"\\precious.txt", "keep me");
  }
  std::wstring Outside(const wchar_t* name) const { return outside_.path() + L"\\" + name; }
  // The outside folder is a member, so it exists before SetUp writes into it.
  tuvora::test::ScratchFolder outside_{L"UpdateOutside"};
};

// Emptying the update folder neither deletes nor changes the link's target, and the link entry
// itself remains.
TEST_F(OnlineUpdateLinksTest, ALinkInTheUpdateFolderIsKeptWithItsTarget) {
  const tuvora::test::FileLink link(folders_.updateDir + L"stale.AVB", Outside(L"precious.txt"));
  if (!link.made()) GTEST_SKIP() << "the system makes no links here";
  EXPECT_EQ(RunAs("nolist"), UpdateOutcome::kCompleted);
  EXPECT_EQ(ReadAll(Outside(L"precious.txt")), "keep me");
  EXPECT_TRUE(Exists(folders_.updateDir + L"stale.AVB")) << "the link itself stays";
  EXPECT_EQ(ReadAll(folders_.updateDir + L"readme.txt"), ServerFile("nolist", L"readme.txt"));
}

// Links sit at a download's name, at a .part name and at the base list's name. Each of those three
// files is refused, the target is unchanged, and the other files still arrive.
TEST_F(OnlineUpdateLinksTest, ALinkWhereADownloadOrTheBaseListGoesIsNotWrittenThrough) {
  const tuvora::test::FileLink download(folders_.updateDir + L"main.AVB", Outside(L"precious.txt"));
  const tuvora::test::FileLink part(folders_.updateDir + L"readme.txt.part", Outside(L"precious.txt"));
  const tuvora::test::FileLink list(folders_.appDir + L"zarn.set", Outside(L"precious.txt"));
  if (!download.made() || !part.made() || !list.made()) GTEST_SKIP() << "the system makes no links here";
  EXPECT_EQ(RunAs("plain"), UpdateOutcome::kCompleted);
  EXPECT_EQ(ReadAll(Outside(L"precious.txt")), "keep me");
  EXPECT_EQ(update_.refused(), (std::vector<std::wstring>{L"main.AVB", L"readme.txt", L"zarn.set"}));
  EXPECT_EQ(ReadAll(folders_.updateDir + L"kernel.dll"), ServerFile("plain", L"kernel.dll")) << "the others arrive";
}

TEST_F(OnlineUpdateLinksTest, AnUpdateFolderThatIsALinkIsNotUsed) {
  RemoveDirectoryW(folders_.updateDir.c_str());
  // The trailing backslash is dropped because the link is made at the folder's own name. The
  // folder itself was removed just above to make room for it.
  const tuvora::test::FileLink link(folders_.updateDir.substr(0, folders_.updateDir.size() - 1), outside_.path(),
                            /*folder=*/true);
  if (!link.made()) GTEST_SKIP() << "the system makes no links here";
  EXPECT_EQ(RunAs("plain"), UpdateOutcome::kImpossible);
  EXPECT_EQ(host_.told, std::vector<std::wstring>{kImpossible});
  EXPECT_EQ(host_.shown, 0) << "refused before connecting";
  EXPECT_EQ(ReadAll(Outside(L"precious.txt")), "keep me") << "not emptied";
  EXPECT_FALSE(Exists(Outside(L"main.AVB"))) << "not filled";
}

// The name is matched regardless of case, as A.avb shows. A name with no match gives 0.
TEST(FindFileSize, SizeOfTheFirstMatchOrZero) {
  const std::wstring folder = tuvora::test::ScratchDir(L"findsize");
  WriteAll(folder + L"a.AVB", std::string(1234, 'a'));
  EXPECT_EQ(FindFileSize(folder, L"a.AVB"), 1234);
  EXPECT_EQ(FindFileSize(folder, L"A.avb"), 1234);
  EXPECT_EQ(FindFileSize(folder, L"b.AVB"), 0);
}

}  // namespace
}  // namespace tuvora::startup
