// A base or base list swapped between a signed and an unsigned copy by a second thread, in a
// tight loop, while the engine loads it again and again. The file is checked and read under
// one handle that shuts writers out, so whatever the timing no load takes the unsigned copy.
//
// The checker in use is a genuine one, signed like asc4.dll, that waits 5 ms before it answers
// (slow_asc4.dll): the gap between a check and what comes after it is then wide enough for the
// swapper to get into it on most loads, as it would on a busy machine.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "engine/tests/engine_harness.h"

namespace zarnkit {
namespace {

using test::EngineCopy;
using test::ModuleFolder;
using test::Narrow;

constexpr std::size_t kTrailerBytes = 288;
constexpr int kLoads = 100;

enum class SwapBy { kRewriteInPlace, kRenameOver };

// Swaps `target` between two copies of one size, over and over: by rewriting in place the
// bytes where they differ, or by renaming over it a fresh hard link to a master file of the
// other copy. Attempts refused while a reader holds the file are not counted.
class Swapper {
 public:
  Swapper(SwapBy by, std::wstring target, std::vector<std::uint8_t> first, std::vector<std::uint8_t> second)
      : by_(by), target_(std::move(target)), staging_(target_ + L".staging"), copies_{std::move(first), std::move(second)} {
    EXPECT_EQ(copies_[0].size(), copies_[1].size());
    for (std::size_t i = 0; i < copies_[0].size(); ++i) {
      if (copies_[0][i] != copies_[1][i]) head_ = i + 1;
    }
    for (int i = 0; i < 2; ++i) {
      masters_[i] = target_ + L".master" + std::to_wstring(i);
      test::WriteBytes(masters_[i], copies_[i]);
    }
    test::WriteBytes(target_, copies_[0]);
    thread_ = std::thread([this] { Run(); });
  }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;
  ~Swapper() {
    stop_ = true;
    thread_.join();
  }
  int swaps() const { return swaps_; }

 private:
  void Run() {
    for (int holds = 0; !stop_;) {
      const int next = 1 - holds;
      if (by_ == SwapBy::kRewriteInPlace ? RewriteHead(copies_[next]) : RenameOver(masters_[next])) {
        holds = next;
        ++swaps_;
      }
      Sleep(1);  // a writer that never let go would only shut readers out
    }
  }
  bool RewriteHead(const std::vector<std::uint8_t>& bytes) const {
    const HANDLE file = CreateFileW(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(head_), &written, nullptr) && written == head_;
    CloseHandle(file);
    return ok;
  }
  bool RenameOver(const std::wstring& master) const {
    DeleteFileW(staging_.c_str());
    return CreateHardLinkW(staging_.c_str(), master.c_str(), nullptr) &&
           MoveFileExW(staging_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING);
  }

  const SwapBy by_;
  const std::wstring target_;
  const std::wstring staging_;
  const std::vector<std::uint8_t> copies_[2];
  std::wstring masters_[2];
  std::size_t head_ = 0;  // the bytes before this index hold every difference
  std::atomic<bool> stop_{false};
  std::atomic<int> swaps_{0};
  std::thread thread_;
};

// How many loads took the signed copy's records, and how many the unsigned copy's.
struct Tally {
  int signed_loads = 0;
  int unsigned_loads = 0;
};

enum class Swapped { kBase, kList };

struct SwapCase {
  const char* title;
  Swapped file;
  SwapBy by;
};

class BaseSwap : public ::testing::TestWithParam<SwapCase> {
 protected:
  void SetUp() override {
    copy.Copy(L"slow_asc4.dll", L"asc4.dll");
    CreateDirectoryW(copy.Path(L"Base").c_str(), nullptr);
    engine = copy.Load();
    ASSERT_TRUE(engine);
    ASSERT_EQ(test::ModuleState(engine.Get(), "Signature Check"), module_state::kLoaded);
    engine->GetBases(bases.Put());
  }
  void TearDown() override {
    bases.Reset();
    engine.Reset();
    copy.Unload();
  }
  // Loads kLoads times while the target is swapped; `from_signed` tells, after a load, whether
  // the newest base came from the signed copy (true) or the unsigned one (false).
  Tally Race(const std::wstring& target, const std::vector<std::uint8_t>& signed_copy,
             const std::vector<std::uint8_t>& unsigned_copy, const std::function<void()>& load,
             const std::function<bool(IZarnBase*)>& from_signed) {
    Tally tally;
    Swapper swapper(GetParam().by, target, signed_copy, unsigned_copy);
    for (int i = 0; i < kLoads; ++i) {
      load();
      if (bases->GetCount() > 0) {
        Ref<IZarnBase> newest;
        bases->GetItem(bases->GetCount() - 1, newest.Put());
        ++(from_signed(newest.Get()) ? tally.signed_loads : tally.unsigned_loads);
      }
      engine->ClearBases();
      Sleep(2);  // a moment with the file free, so that swaps also land between loads
    }
    EXPECT_GT(swapper.swaps(), 0);
    return tally;
  }
  Tally RaceBase();
  Tally RaceList();

  EngineCopy copy{L"base_swap"};
  Ref<IZarnkit> engine;
  Ref<IZarnBases> bases;
};

// Signed: the install's base (version 4.40). Unsigned: the same file with another valid base
// (version 4.00, its signature cut off) written over its start.
Tally BaseSwap::RaceBase() {
  const auto signed_copy = test::ReadBytes(ModuleFolder() + L"default-base\\Base\\zarn-default.AVB");
  auto other = test::ReadBytes(ModuleFolder() + L"testdata\\pattern.AVB");
  EXPECT_GT(other.size(), kTrailerBytes);
  other.resize(other.size() - kTrailerBytes);
  auto unsigned_copy = signed_copy;
  EXPECT_LT(other.size(), unsigned_copy.size());
  std::copy(other.begin(), other.end(), unsigned_copy.begin());
  const std::wstring target = copy.Path(L"Base\\swapped.AVB");
  return Race(
      target, signed_copy, unsigned_copy, [&] { engine->LoadBase(Narrow(target).c_str()); },
      [](IZarnBase* base) { return std::string(base->GetDescription()) == "4.40"; });
}

// Signed: the install's list (Base/zarn-default.AVB). Unsigned: the same list naming another
// base, itself signed, so that only the list's own check can keep it out.
Tally BaseSwap::RaceList() {
  EXPECT_TRUE(CopyFileW((ModuleFolder() + L"default-base\\Base\\zarn-default.AVB").c_str(),
                        copy.Path(L"Base\\zarn-default.AVB").c_str(), FALSE));
  EXPECT_TRUE(CopyFileW((ModuleFolder() + L"testdata\\pattern.AVB").c_str(),
                        copy.Path(L"Base\\other-base-1.AVB").c_str(), FALSE));
  const auto signed_copy = test::ReadBytes(ModuleFolder() + L"default-base\\zarn.set");
  const std::string listed = "Base/zarn-default.AVB";
  const std::string other = "Base/other-base-1.AVB";  // as long as the line it replaces
  std::string text(signed_copy.begin(), signed_copy.end());
  const std::size_t at = text.find(listed);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) text.replace(at, listed.size(), other);
  const std::wstring target = copy.Path(L"swapped.set");
  return Race(
      target, signed_copy, std::vector<std::uint8_t>(text.begin(), text.end()),
      [&] { engine->LoadBaseList(Narrow(target).c_str()); },
      [](IZarnBase* base) { return std::string(base->GetFileName()).ends_with("zarn-default.AVB"); });
}

TEST_P(BaseSwap, NoLoadEverTakesTheUnsignedCopy) {
  const Tally tally = GetParam().file == Swapped::kBase ? RaceBase() : RaceList();
  EXPECT_EQ(tally.unsigned_loads, 0);
  EXPECT_GT(tally.signed_loads, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, BaseSwap,
    ::testing::Values(SwapCase{"base rewritten in place", Swapped::kBase, SwapBy::kRewriteInPlace},
                      SwapCase{"base renamed over", Swapped::kBase, SwapBy::kRenameOver},
                      SwapCase{"list rewritten in place", Swapped::kList, SwapBy::kRewriteInPlace},
                      SwapCase{"list renamed over", Swapped::kList, SwapBy::kRenameOver}),
    [](const ::testing::TestParamInfo<SwapCase>& param_info) { return test::TestName(param_info.param.title); });

}  // namespace
}  // namespace zarnkit
