// The engine's side of ZarnHeldDestinations (engine/api/shared_destinations.h) in the readers'
// own tests: a file made empty with CREATE_NEW and held for writing, its handle offered for one
// destination name only, and the check that a reader writes a member through that handle and
// never opens the name, while a name offered nothing is opened and written as before.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/tests/win_test_support.h"
#include "common/win32/owned_handle.h"
#include "engine/api/shared_destinations.h"

namespace zarnkit::test {

class HeldOffer {
 public:
  // Offers a handle on a new file `held` for the destination name `offered`.
  HeldOffer(const std::wstring& held, const std::wstring& offered)
      : file_(CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr)),
        held_(held) {
    Current() = this;
    destination_ = Narrow(offered);
  }
  ~HeldOffer() {
    Current() = nullptr;
    file_.reset();
    DeleteFileW(held_.c_str());
  }
  HeldOffer(const HeldOffer&) = delete;
  HeldOffer& operator=(const HeldOffer&) = delete;

  bool valid() const { return file_.valid(); }
  // What the reader is handed as the engine's function.
  static void* Answer(const char* destination) {
    HeldOffer* offer = Current();
    if (!offer || !destination) return nullptr;
    offer->asked_.push_back(destination);
    return offer->destination_ == destination ? offer->file_.get() : nullptr;
  }
  const std::vector<std::string>& asked() const { return asked_; }
  // The bytes written through the handle.
  std::vector<std::uint8_t> HeldBytes() const {
    std::vector<std::uint8_t> bytes;
    if (SetFilePointer(file_.get(), 0, nullptr, FILE_BEGIN) != 0) return bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file_.get(), chunk, sizeof chunk, &got, nullptr) && got > 0)
      bytes.insert(bytes.end(), chunk, chunk + got);
    return bytes;
  }

 private:
  static HeldOffer*& Current() {
    static HeldOffer* current = nullptr;
    return current;
  }
  tuvora::win32::KernelHandle file_;
  std::wstring held_;
  std::string destination_;
  std::vector<std::string> asked_;
};

// Has `extract` write one member to a destination name and answer the reader's code (`ok` on
// success): by its name first, with nothing offered, for the bytes the member holds; then, once
// `take` (the reader's ZarnHeldDestinations) has the offer's function, to the offered name,
// which must go through the held handle with no file made at the name, and to another name,
// which is written by that name as before.
inline void ExpectWrittenThroughTheOffer(reader_abi::HeldDestinationsFn take, const std::wstring& folder,
                                         const std::function<std::int32_t(const std::string&)>& extract,
                                         std::int32_t ok) {
  const std::wstring offered = folder + L"offered.out", other = folder + L"other.out";
  DeleteFileW(other.c_str());
  ASSERT_EQ(extract(Narrow(other)), ok);
  const std::vector<std::uint8_t> expected = ReadBytes(other);
  ASSERT_FALSE(expected.empty());
  ASSERT_TRUE(DeleteFileW(other.c_str()));
  ASSERT_NE(take, nullptr) << "the reader takes no held destinations";
  HeldOffer offer(folder + L"held.out", offered);
  ASSERT_TRUE(offer.valid());
  EXPECT_NE(take(&HeldOffer::Answer), 0);
  EXPECT_EQ(extract(Narrow(offered)), ok);
  EXPECT_EQ(offer.HeldBytes(), expected);
  EXPECT_EQ(GetFileAttributesW(offered.c_str()), INVALID_FILE_ATTRIBUTES) << "the offered name was opened";
  EXPECT_EQ(extract(Narrow(other)), ok);
  EXPECT_EQ(ReadBytes(other), expected);
  EXPECT_EQ(offer.HeldBytes(), expected) << "the held file was written again";
  EXPECT_EQ(offer.asked(), (std::vector<std::string>{Narrow(offered), Narrow(other)}));
  DeleteFileW(other.c_str());
  take(nullptr);
}

}  // namespace zarnkit::test
