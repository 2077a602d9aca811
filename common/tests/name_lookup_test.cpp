// The FTP client's name lookup: bounded by the connection limit and ended by
// a cancel like every other wait, also while the resolver has not answered.
// A lookup that answers only when the test lets it stands for a slow or
// unreachable name server; no test measures how long anything took.
#include "common/win32/network/name_lookup.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "common/win32/network/ftp_client.h"
#include "common/win32/owned_handle.h"

namespace tuvora::ftp {
namespace {

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// A lookup that answers only once released, and says when it has answered.
// Shared with the lookup's thread, which may outlive the call that waited.
struct Gate {
  win32::KernelHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  win32::KernelHandle answered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  // Only against a hang: a lookup nobody releases answers after this.
  static constexpr DWORD kWatchdogMs = 30000;

  void Release() const { SetEvent(release.get()); }
  bool HasAnswered() const { return WaitForSingleObject(answered.get(), 0) == WAIT_OBJECT_0; }
  bool AnswersOnceReleased() const {
    Release();
    return WaitForSingleObject(answered.get(), kWatchdogMs) == WAIT_OBJECT_0;
  }
};

NameLookup Held(const std::shared_ptr<Gate>& gate) {
  return [gate](const std::string&, uint16_t port) {
    WaitForSingleObject(gate->release.get(), Gate::kWatchdogMs);
    SetEvent(gate->answered.get());
    return std::vector<sockaddr_in>{Loopback(port)};
  };
}

class BoundedLookupTest : public testing::Test {
 protected:
  // A lookup a test left behind ends by itself, the gate kept alive by its thread.
  void TearDown() override { gate_->Release(); }

  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
  std::vector<sockaddr_in> addresses_;
  int hookCalls_ = 0;
};

TEST_F(BoundedLookupTest, AnAnswerInTimeGivesItsAddressesAfterTheCallerHadItsTurn) {
  gate_->Release();  // before the lookup starts: it answers at once
  const LookupEnd end = BoundedLookup(Held(gate_), "update.test", 21, 60000,
                                      [this] { return ++hookCalls_ > 0; }, addresses_);
  EXPECT_EQ(end, LookupEnd::kFound);
  ASSERT_EQ(addresses_.size(), 1u);
  EXPECT_EQ(ntohs(addresses_[0].sin_port), 21);
  EXPECT_GT(hookCalls_, 0);
}

TEST_F(BoundedLookupTest, ALookupThatDoesNotAnswerEndsAtTheLimitAndIsLeftBehind) {
  const LookupEnd end = BoundedLookup(Held(gate_), "update.test", 21, 200, [this] { return ++hookCalls_ > 0; },
                                      addresses_);
  EXPECT_EQ(end, LookupEnd::kTimedOut);
  EXPECT_FALSE(gate_->HasAnswered()) << "the wait ended before the lookup did";
  EXPECT_TRUE(addresses_.empty());
  EXPECT_GT(hookCalls_, 1) << "the caller had a turn at every slice";
  EXPECT_TRUE(gate_->AnswersOnceReleased()) << "the lookup left behind still ends";
  EXPECT_TRUE(addresses_.empty()) << "its late answer is dropped";
}

TEST_F(BoundedLookupTest, ACancelEndsTheWaitWhileTheLookupHasNotAnswered) {
  const LookupEnd end = BoundedLookup(Held(gate_), "update.test", 21, 120000, [this] { return ++hookCalls_ < 3; },
                                      addresses_);
  EXPECT_EQ(end, LookupEnd::kCancelled);
  EXPECT_EQ(hookCalls_, 3);
  EXPECT_FALSE(gate_->HasAnswered());
  EXPECT_TRUE(addresses_.empty());
}

TEST(BoundedLookup, ALookupWithoutAddressOrThatThrowsFindsNone) {
  std::vector<sockaddr_in> addresses{Loopback(1)};
  const NameLookup none = [](const std::string&, uint16_t) { return std::vector<sockaddr_in>{}; };
  EXPECT_EQ(BoundedLookup(none, "update.test", 21, 60000, nullptr, addresses), LookupEnd::kNone);
  EXPECT_TRUE(addresses.empty());
  const NameLookup throws = [](const std::string&, uint16_t) -> std::vector<sockaddr_in> {
    throw std::runtime_error("resolver");
  };
  EXPECT_EQ(BoundedLookup(throws, "update.test", 21, 60000, nullptr, addresses), LookupEnd::kNone);
}

TEST(BoundedLookup, TheSystemsLookupOfANumericAddressGivesThatAddressAndPort) {
  const std::vector<sockaddr_in> found = SystemNameLookup("127.0.0.1", 2121);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].sin_family, AF_INET);
  EXPECT_EQ(ntohl(found[0].sin_addr.s_addr), static_cast<uint32_t>(INADDR_LOOPBACK));
  EXPECT_EQ(ntohs(found[0].sin_port), 2121);
}

// The client's connection attempt: the lookup counts into its limit, and a
// cancel during the lookup ends it as a cancel.
class ConnectLookupTest : public BoundedLookupTest {
 protected:
  void Connect(NameLookup lookup, uint32_t connectLimitMs) {
    client_ = std::make_unique<Client>([this] { return !cancel_; }, std::move(lookup));
    ClientSettings settings;
    settings.host = "update.test";
    settings.user = "anonymous@update.test";
    settings.connectLimitMs = connectLimitMs;
    client_->SetSettings(settings);
    EXPECT_FALSE(client_->Connect());
    EXPECT_FALSE(client_->connected());
  }
  bool cancel_ = false;
  std::unique_ptr<Client> client_;
};

TEST_F(ConnectLookupTest, AServerNameThatDoesNotResolveInTimeFailsTheConnectionAtItsLimit) {
  Connect(Held(gate_), 200);
  EXPECT_FALSE(gate_->HasAnswered()) << "the attempt ended before the lookup did";
  EXPECT_FALSE(client_->cancelled());
}

TEST_F(ConnectLookupTest, ACancelDuringTheLookupEndsTheConnectionAsCancelled) {
  cancel_ = true;
  Connect(Held(gate_), 120000);
  EXPECT_FALSE(gate_->HasAnswered());
  EXPECT_TRUE(client_->cancelled());
}

TEST_F(ConnectLookupTest, TheSystemsLookupEndsOnACancelToo) {
  cancel_ = true;
  Connect(SystemNameLookup, 120000);
  EXPECT_TRUE(client_->cancelled());
}

}  // namespace
}  // namespace tuvora::ftp
