// The one handle owner: what it closes and when, with a counting kind for
// moves and resets, and real kinds whose closing the system can show.
#include "common/win32/owned_handle.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "common/tests/test_registry.h"
#include "common/win32/socket_handle.h"

namespace tuvora::win32 {
namespace {

// A kind whose "handles" are small numbers; closing one is written down.
std::vector<int> closed;
// Traits in the form Owned uses: None is the empty value, IsOpen decides whether there is anything
// to close, and Close reports whether closing worked. Zero is the empty handle, so an owner of 0
// never reaches Close.
struct CountedTraits {
  using Raw = int;
  static Raw None() { return 0; }
  static bool IsOpen(Raw raw) { return raw != 0; }
  // Every value handed to Close is recorded, negative ones too, so tests can check both the order
  // and the number of closes.
  static bool Close(Raw raw) {
    closed.push_back(raw);
    return raw > 0;  // a negative number stands for a close call that fails
  }
};
using Counted = Owned<CountedTraits>;

class OwnedHandleTest : public testing::Test {
 protected:
  // closed is shared by every test in the file; clearing it here keeps one test's closes out of
  // the next test's expectations.
  void SetUp() override { closed.clear(); }
};

// One owner per handle: copying is not allowed, and moves are noexcept, so handing a handle over
// never throws.
static_assert(!std::is_copy_constructible_v<KernelHandle> && !std::is_copy_assignable_v<KernelHandle>);
static_assert(std::is_nothrow_move_constructible_v<KernelHandle> && std::is_nothrow_move_assignable_v<KernelHandle>);

TEST_F(OwnedHandleTest, ClosesWhatItHoldsOnceWhenItGoes) {
  { const Counted owner(7); }
  { const Counted empty; }
  // The default owner holds None (0), which IsOpen rejects, so only 7 is recorded.
  EXPECT_EQ(closed, std::vector<int>{7});
}

TEST_F(OwnedHandleTest, MovingHandsTheHandleOverAndClosesTheTargetsOldOne) {
  {
    Counted first(1);
    Counted second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), 1);
    Counted third(3);
    third = std::move(second);
    // Move assignment closes the target's old handle (3) at once, not at the end of the scope.
    EXPECT_EQ(closed, std::vector<int>{3});
    EXPECT_EQ(third.get(), 1);
    Counted& alias = third;
    third = std::move(alias);  // a move onto itself keeps the handle
    EXPECT_EQ(third.get(), 1);
  }
  // At the end of the scope, first and second were emptied by the moves, so only third closes
  // anything: 1, recorded once and after 3.
  EXPECT_EQ(closed, (std::vector<int>{3, 1}));
}

TEST_F(OwnedHandleTest, ResetClosesTheOldHandleAndReleaseGivesItUpUnclosed) {
  Counted owner(1);
  owner.reset(2);
  EXPECT_EQ(closed, std::vector<int>{1});
  // release hands back the raw value and leaves the owner empty, so 2 never appears in closed.
  EXPECT_EQ(owner.release(), 2);
  EXPECT_FALSE(owner);
  owner.reset(4);
  *owner.put() = 5;  // an out-parameter slot: the held handle is closed first
  // 4 was closed when put was called; 5, written through the slot, is now owned and is closed by
  // the reset below.
  EXPECT_EQ(closed, (std::vector<int>{1, 4}));
  owner.reset();
  EXPECT_EQ(closed, (std::vector<int>{1, 4, 5}));
}

TEST_F(OwnedHandleTest, CloseAnswersWhetherTheCloseCallWorked) {
  Counted works(1), fails(-1), empty;
  EXPECT_TRUE(works.Close());
  // Close returns what the traits' Close returned, false for -1, yet the owner is emptied either
  // way, as the two valid checks below show.
  EXPECT_FALSE(fails.Close());
  EXPECT_TRUE(empty.Close());
  EXPECT_FALSE(works.valid());
  EXPECT_FALSE(fails.valid());
  EXPECT_TRUE(works.Close());  // nothing held any more: not closed twice
  // -1 appears once: a failed close is not tried again, and the empty owner never calls the traits
  // at all.
  EXPECT_EQ(closed, (std::vector<int>{1, -1}));
}

TEST(OwnedHandleKinds, AKernelObjectIsGoneWhenItsOnlyOwnerGoes) {
  constexpr wchar_t kName[] = L"TuvoraTestOwnedHandleEvent";
  {
    const KernelHandle event(CreateEventW(nullptr, TRUE, FALSE, kName));
    ASSERT_TRUE(event.valid());
    const KernelHandle again(OpenEventW(SYNCHRONIZE, FALSE, kName));
    EXPECT_TRUE(again.valid());
  }
  const KernelHandle after(OpenEventW(SYNCHRONIZE, FALSE, kName));
  // Both owners closed their handles, so the named event no longer exists and opening it by name
  // fails; OpenEventW returns null on failure, which KernelHandle treats as empty.
  EXPECT_FALSE(after.valid());
}

TEST(OwnedHandleKinds, AFailedCreateFileHoldsNothing) {
  // CreateFileW fails with INVALID_HANDLE_VALUE rather than null, so KernelHandle must treat that
  // value as empty as well.
  const KernelHandle file(CreateFileW(L"C:\\no such folder\\no such file", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_FALSE(file.valid());
  WIN32_FIND_DATAW found;
  const FindHandle search(FindFirstFileW(L"C:\\no such folder\\*", &found));
  // FindFirstFileW likewise fails with INVALID_HANDLE_VALUE, which FindHandle treats as holding
  // nothing.
  EXPECT_FALSE(search.valid());
}

TEST(OwnedHandleKinds, AFileOpenedAloneCanBeOpenedAgainOnceItsOwnerCloses) {
  const test::ScratchFolder folder(L"OwnedHandle");
  const std::wstring path = folder.path() + L"\\alone.bin";
  auto openAlone = [&] {
    return KernelHandle(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  };
  KernelHandle first = openAlone();
  ASSERT_TRUE(first.valid());
  // Share mode 0 makes any second open fail while the first handle is open; the failed temporary
  // is discarded at the end of the statement.
  EXPECT_FALSE(openAlone().valid());  // shared with no one
  // Closing explicitly releases the file before the owner goes out of scope, which is why the next
  // open succeeds.
  EXPECT_TRUE(first.Close());
  EXPECT_TRUE(openAlone().valid());
}

TEST(OwnedHandleKinds, AMappedViewIsUnmappedWhenItsOwnerGoes) {
  // A 4096-byte section backed by the paging file. The section stays open after the view's owner
  // goes, so MEM_FREE shows the view itself was unmapped.
  const KernelHandle section(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr));
  ASSERT_TRUE(section.valid());
  void* address = nullptr;
  {
    const MappedView view(MapViewOfFile(section.get(), FILE_MAP_ALL_ACCESS, 0, 0, 4096));
    ASSERT_TRUE(view.valid());
    address = view.get();
  }
  MEMORY_BASIC_INFORMATION info{};
  ASSERT_NE(VirtualQuery(address, &info, sizeof info), 0u);
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE));
}

TEST(OwnedHandleKinds, ASocketIsClosedWhenItsOwnerGoesSoItsPortIsFreeAgain) {
  const WinsockUse winsock;
  ASSERT_TRUE(winsock.ready());
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto bindTo = [&address](const Socket& socket) {
    return bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  };
  {
    const Socket first(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    ASSERT_TRUE(first.valid());
    ASSERT_TRUE(bindTo(first));
    int length = sizeof(address);
    // The zeroed port lets the system choose one; getsockname writes the chosen port back into
    // address, so the later binds aim at the same port.
    ASSERT_EQ(getsockname(first.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    ASSERT_EQ(listen(first.get(), 1), 0);
    const Socket second(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    // No address-reuse option is set, so binding a second socket to the listening port must fail.
    EXPECT_FALSE(bindTo(second)) << "the port is the first socket's while it is open";
  }
  const Socket after(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  EXPECT_TRUE(bindTo(after)) << WSAGetLastError();
}

TEST(OwnedHandleKinds, ALibraryIsUnloadedWhenItsOwnerGoes) {
  constexpr wchar_t kLibrary[] = L"wintrust.dll";  // not one this test program links
  // If the library were already loaded, unloading ours would leave it loaded and the final check
  // would prove nothing, so the test stops here.
  ASSERT_EQ(GetModuleHandleW(kLibrary), nullptr) << "fixture: the library is loaded already";
  {
    const Module library(LoadLibraryW(kLibrary));
    ASSERT_TRUE(library.valid());
    EXPECT_EQ(GetModuleHandleW(kLibrary), library.get());
  }
  // The owner's unload dropped the only load, so the module is no longer found by name.
  EXPECT_EQ(GetModuleHandleW(kLibrary), nullptr);
}

}  // namespace
}  // namespace tuvora::win32
