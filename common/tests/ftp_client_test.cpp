// The FTP client against a real server on 127.0.0.1 (pyftpdlib, started by ctest).
#include "common/win32/network/ftp_client.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "common/tests/ftp_test_server.h"
#include "common/tests/test_paths.h"
#include "common/tests/test_registry.h"

namespace tuvora::ftp {
namespace {

using tuvora::ftp_test::FtpServerPort;
using tuvora::ftp_test::FtpServerTree;
using tuvora::ftp_test::FtpUser;

using test::ReadAll;

// Any name the attribute query succeeds on counts, whether a file, a folder or a link.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Each test gets its own scratch folder and a client whose wait callback counts the waits. The
// callback runs onWait_ when it is set and cancels the operation when cancelWaits_ is true.
class FtpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // When the port file is missing FtpServerPort gives 0, so the test fails here instead of
    // timing out on a connection.
    ASSERT_NE(FtpServerPort(), 0) << "the FTP test server is not running (ctest fixture ftp_server)";
    folder_ = test::ScratchDir(L"ftp");
  }

  ClientSettings Settings(const std::string& tree) {
    ClientSettings settings;
    settings.host = "127.0.0.1";
    settings.user = FtpUser(tree);
    settings.port = FtpServerPort();
    settings.idleLimitMs = 10000;
    return settings;
  }

  bool ConnectAs(const std::string& tree) {
    client_.SetSettings(Settings(tree));
    return client_.Connect();
  }

  std::wstring folder_;
  int waits_ = 0;
  bool cancelWaits_ = false;
  std::function<void()> onWait_;
  // client_ is declared after the fields its callback reads, so waits_, cancelWaits_ and onWait_
  // already exist when it is built.
  Client client_{[this] {
    ++waits_;
    if (onWait_) onWait_();
    // A false return tells the client to stop; the cancel test depends on this.
    return !cancelWaits_;
  }};
};

TEST_F(FtpClientTest, LogsInAnonymouslyAndFetchesAFileInImageType) {
  ASSERT_TRUE(ConnectAs("plain"));
  EXPECT_TRUE(client_.connected());
  const int64_t size = client_.Size("main.AVB");
  EXPECT_EQ(size, 3000);
  int64_t lastProgress = 0;
  const std::wstring local = folder_ + L"main.AVB";
  // Each progress report must be larger than the last and the final one must be the full 3000
  // bytes. Returning true lets the transfer go on.
  EXPECT_EQ(client_.Get("main.AVB", local, size,
                        [&](int64_t bytes) {
                          EXPECT_GT(bytes, lastProgress);
                          lastProgress = bytes;
                          return true;
                        }),
            GetResult::kComplete);
  EXPECT_EQ(lastProgress, 3000);
  EXPECT_EQ(ReadAll(local), ReadAll(FtpServerTree("plain") + L"main.AVB"));
  // The download is written under a ".part" name first, and a complete transfer leaves no such
  // file behind.
  EXPECT_FALSE(Exists(local + L".part"));
  // A larger file over the same connection, replacing what the local name held.
  EXPECT_EQ(client_.Get("big.bin", local, client_.Size("big.bin"), nullptr), GetResult::kComplete);
  EXPECT_EQ(ReadAll(local).size(), 200000u);
  EXPECT_GT(waits_, 0);  // every wait let the caller pump its messages
  client_.Disconnect();
  EXPECT_FALSE(client_.connected());
}

TEST_F(FtpClientTest, SizeIsMinusOneForAMissingFileOrAnUnsafeName) {
  ASSERT_TRUE(ConnectAs("plain"));
  EXPECT_EQ(client_.Size("missing.AVB"), -1);
  // A CR LF in the name would put a second command on the control connection, so the name is
  // refused and the size is -1.
  EXPECT_EQ(client_.Size("main.AVB\r\nDELE main.AVB"), -1);
  EXPECT_EQ(client_.Size("readme.txt"), 40);  // the connection is still in step
  // A size of -1 tells Get the size is unknown. A missing file fails without leaving a .part file.
  EXPECT_EQ(client_.Get("missing.AVB", folder_ + L"missing.AVB", -1, nullptr), GetResult::kFailed);
  EXPECT_FALSE(Exists(folder_ + L"missing.AVB.part"));
  EXPECT_EQ(client_.Size("readme.txt"), 40);
}

TEST_F(FtpClientTest, RefusedLoginAndUnreachableServerFailToConnect) {
  EXPECT_FALSE(ConnectAs("nobody"));
  EXPECT_FALSE(client_.connected());

  // A port nothing listens on: bound, then closed again.
  WSADATA data{};
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(address);
  // Binding to port 0 lets the system pick a free port. getsockname reads that port back, and
  // closing the socket leaves nothing listening on it.
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  closesocket(probe);
  WSACleanup();
  ClientSettings settings = Settings("plain");
  settings.port = ntohs(address.sin_port);
  client_.SetSettings(settings);
  EXPECT_FALSE(client_.Connect());
  EXPECT_FALSE(client_.connected());
}

TEST_F(FtpClientTest, ATransferCutByTheServerLeavesNoFileAndKeepsTheOldOne) {
  ASSERT_TRUE(ConnectAs("cut"));
  const std::wstring local = folder_ + L"cut.AVB";
  { std::ofstream(local.c_str(), std::ios::binary) << "old copy"; }
  EXPECT_EQ(client_.Get("cut.AVB", local, client_.Size("cut.AVB"), nullptr), GetResult::kFailed);
  EXPECT_EQ(ReadAll(local), "old copy");
  EXPECT_FALSE(Exists(local + L".part"));
  // The session goes on: the next file arrives whole.
  EXPECT_EQ(client_.Get("first.AVB", folder_ + L"first.AVB", 2000, nullptr), GetResult::kComplete);
}

// The "foreign" tree's data connection comes from an address other than the control connection's.
// Get refuses it and writes neither the file nor a .part file.
TEST_F(FtpClientTest, ADataConnectionFromAnotherAddressIsRefused) {
  ASSERT_TRUE(ConnectAs("foreign"));
  EXPECT_EQ(client_.Get("main.AVB", folder_ + L"main.AVB", 3000, nullptr), GetResult::kFailed);
  EXPECT_FALSE(Exists(folder_ + L"main.AVB"));
  EXPECT_FALSE(Exists(folder_ + L"main.AVB.part"));
}

TEST_F(FtpClientTest, MoreBytesThanAnnouncedAreRefused) {
  ASSERT_TRUE(ConnectAs("big"));
  const int64_t announced = client_.Size("main.AVB");
  ASSERT_EQ(announced, 2990);
  // The "big" tree announces 2990 bytes but sends more. The transfer ends as kTooLarge, and
  // neither the file nor its .part is kept.
  EXPECT_EQ(client_.Get("main.AVB", folder_ + L"main.AVB", announced, nullptr), GetResult::kTooLarge);
  EXPECT_FALSE(Exists(folder_ + L"main.AVB"));
  EXPECT_FALSE(Exists(folder_ + L"main.AVB.part"));
}

TEST_F(FtpClientTest, FewerBytesThanAnnouncedAreNoCompleteFile) {
  ASSERT_TRUE(ConnectAs("plain"));
  // The server sends the 3000 bytes Size reports, one short of the 3001 announced here, so the
  // file is not treated as complete and nothing is kept.
  EXPECT_EQ(client_.Get("main.AVB", folder_ + L"main.AVB", 3001, nullptr), GetResult::kFailed);
  EXPECT_FALSE(Exists(folder_ + L"main.AVB"));
}

TEST_F(FtpClientTest, AFileOverTheBoundIsNeverAskedForAndOneThatGrowsPastItIsStopped) {
  ClientSettings settings = Settings("plain");
  settings.maxFileBytes = 100000;
  client_.SetSettings(settings);
  ASSERT_TRUE(client_.Connect());
  const std::wstring local = folder_ + L"big.bin";
  // Announced above the bound: refused before any transfer.
  int64_t progressed = 0;
  // The callback stores each count and always returns true. progressed staying 0 shows that no
  // bytes moved once the announced 200000 was above maxFileBytes of 100000.
  EXPECT_EQ(client_.Get("big.bin", local, 200000, [&](int64_t bytes) { return (progressed = bytes) >= 0; }),
            GetResult::kTooLarge);
  EXPECT_EQ(progressed, 0);
  EXPECT_FALSE(Exists(local + L".part"));
  // Of unknown size: stopped once it passes the bound, and nothing is kept.
  EXPECT_EQ(client_.Get("big.bin", local, -1, [&](int64_t bytes) {
              progressed = bytes;
              return true;
            }),
            GetResult::kTooLarge);
  EXPECT_LE(progressed, 100000);
  EXPECT_FALSE(Exists(local));
  EXPECT_FALSE(Exists(local + L".part"));
  EXPECT_EQ(client_.Size("readme.txt"), 40) << "the session goes on";
}

TEST_F(FtpClientTest, ALinkWhereTheFileOrItsPartGoesIsRefusedAndWhatItLeadsToIsKept) {
  const test::ScratchFolder outside(L"FtpOutside");
  const std::wstring precious = outside.path() + L"\\precious.txt";
  { std::ofstream(precious.c_str(), std::ios::binary) << "keep me"; }
  // The link sits first at the final name and then at the .part name. In both cases Get refuses,
  // and neither the link nor the file it leads to is written.
  for (const wchar_t* linked : {L"main.AVB", L"main.AVB.part"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(linked)));
    const test::FileLink link(folder_ + linked, precious);
    if (!link.made()) GTEST_SKIP() << "the system makes no links here";
    // A refused Get may leave the session connected, so the test reconnects only when it is not.
    ASSERT_TRUE(client_.connected() || ConnectAs("plain"));
    EXPECT_EQ(client_.Get("main.AVB", folder_ + L"main.AVB", 3000, nullptr), GetResult::kRefused);
    EXPECT_EQ(ReadAll(precious), "keep me");
    EXPECT_TRUE(Exists(folder_ + linked)) << "the link itself stays";
  }
  EXPECT_FALSE(Exists(folder_ + L"main.AVB.part"));
}

TEST_F(FtpClientTest, APartFileSwappedForALinkMidTransferIsRenamedNeverWhatTheLinkLeadsTo) {
  const test::ScratchFolder outside(L"FtpSwapOutside");
  const std::wstring precious = outside.path() + L"\\precious.AVB";
  { std::ofstream(precious.c_str(), std::ios::binary) << "keep me"; }
  // The read-only attribute is recorded so the test can show later that the outside file's
  // attributes did not change either.
  ASSERT_TRUE(SetFileAttributesW(precious.c_str(), FILE_ATTRIBUTE_READONLY));
  const DWORD attributes = GetFileAttributesW(precious.c_str());
  const std::wstring local = folder_ + L"pause.AVB";
  { std::ofstream(local.c_str(), std::ios::binary) << "old copy"; }
  ASSERT_TRUE(ConnectAs("pause"));
  // While the server waits halfway through the file, its ".part" becomes a link to the outside file.
  std::unique_ptr<test::FileLink> swapped;
  // This runs on every client wait. The first time the server reports being paused, the .part file
  // is swapped for a link to the outside file and the server is let go on.
  onWait_ = [&] {
    if (swapped || !ftp_test::FtpServerPaused()) return;
    swapped = std::make_unique<test::FileLink>(local + L".part", precious, false, /*swap=*/true);
    ftp_test::ReleaseFtpServer();
  };
  const GetResult result = client_.Get("pause.AVB", local, 3000, nullptr);
  // Cleared so later waits, such as during the Size call below, do nothing extra.
  onWait_ = nullptr;
  ASSERT_TRUE(swapped) << "the server never paused";
  if (!swapped->made()) GTEST_SKIP() << "the system makes no links here";
  EXPECT_EQ(result, GetResult::kRefused);
  EXPECT_EQ(ReadAll(precious), "keep me") << "the outside file is where it was, as it was";
  EXPECT_EQ(GetFileAttributesW(precious.c_str()), attributes);
  // Neither the fetched file nor the link took the old copy's place (under Wine a rename through
  // the handle would rename what the old name holds: the link).
  EXPECT_EQ(ReadAll(local), "old copy");
  EXPECT_EQ(ReadAll(local + L".part"), "keep me") << "the link itself stays where it was put";
  // Removing the link must leave the file it led to where it was.
  swapped.reset();
  EXPECT_EQ(ReadAll(precious), "keep me");
  EXPECT_EQ(client_.Size("pause.AVB"), 3000) << "the session goes on";
}

TEST_F(FtpClientTest, CancellingFromProgressAbortsAndTheSessionGoesOn) {
  ASSERT_TRUE(ConnectAs("cancel"));
  const std::wstring local = folder_ + L"huge.AVB";
  int events = 0;
  // The callback returns true on the first report and false on the second, so exactly two reports
  // are made before the transfer is cancelled.
  EXPECT_EQ(client_.Get("huge.AVB", local, client_.Size("huge.AVB"), [&](int64_t) { return ++events < 2; }),
            GetResult::kCancelled);
  EXPECT_EQ(events, 2);
  EXPECT_FALSE(Exists(local));
  EXPECT_FALSE(Exists(local + L".part"));
  EXPECT_EQ(client_.Size("after.AVB"), 100);
}

TEST_F(FtpClientTest, CancellingAWaitEndsTheOperation) {
  ASSERT_TRUE(ConnectAs("cancel"));
  // From now on every wait returns false, so the transfer ends at its first wait and the client
  // reports itself cancelled.
  cancelWaits_ = true;
  const GetResult result = client_.Get("huge.AVB", folder_ + L"huge.AVB", 4000000, nullptr);
  EXPECT_EQ(result, GetResult::kCancelled);
  EXPECT_TRUE(client_.cancelled());
  EXPECT_FALSE(Exists(folder_ + L"huge.AVB"));
  EXPECT_FALSE(Exists(folder_ + L"huge.AVB.part"));
}

}  // namespace
}  // namespace tuvora::ftp
