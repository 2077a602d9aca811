// The signature check asc4.dll replaced or altered. Zarnkit4.dll checks it with its own
// verifier before mapping it: a checker that fails never runs (not even its DllMain), its
// module is "not loaded", scans are refused, and no base, list or plug-in is accepted then,
// signed or not, because nothing is left to check them.
#include <windows.h>

#include <gtest/gtest.h>


#include "engine/tests/engine_harness.h"

namespace zarnkit {
namespace {

using test::EngineCopy;
using test::ModuleFolder;
using test::Narrow;
using test::RecordingNotifier;

constexpr std::size_t kTrailerBytes = 288;
constexpr wchar_t kFakeRanMarker[] = L"ZARN_FAKE_CHECK_RAN";  // set by fake_asc4.dll's DllMain

enum class Checker { kIntact, kAcceptsEverything, kStubByte, kSignatureByte, kUnsigned };

struct CheckerCase {
  const char* title;
  Checker checker;
};

void PutChecker(EngineCopy& copy, Checker checker) {
  if (checker == Checker::kAcceptsEverything) return copy.Copy(L"fake_asc4.dll", L"asc4.dll");
  auto bytes = test::ReadBytes(copy.Path(L"asc4.dll"));
  ASSERT_GT(bytes.size(), 4096u);
  switch (checker) {
    case Checker::kStubByte:
      bytes[0x60] ^= 0x01;  // inside the DOS stub's text: the system still loads such a file
      break;
    case Checker::kSignatureByte:
      bytes[bytes.size() - 40] ^= 0x80;
      break;
    case Checker::kUnsigned:
      bytes.resize(bytes.size() - kTrailerBytes);
      break;
    default:
      return;
  }
  test::WriteBytes(copy.Path(L"asc4.dll"), bytes);
}

bool FakeCheckerRan() { return GetEnvironmentVariableW(kFakeRanMarker, nullptr, 0) != 0; }

class CheckerTrust : public ::testing::TestWithParam<CheckerCase> {};

TEST_P(CheckerTrust, OnlyTheSignedCheckerIsEverMappedAndOnlyThenAreSignedFilesAccepted) {
  const bool trusted = GetParam().checker == Checker::kIntact;
  EngineCopy copy(L"checker_trust");
  PutChecker(copy, GetParam().checker);
  // A signed base and list (the install's), and the same base and list without signatures.
  CreateDirectoryW(copy.Path(L"Base").c_str(), nullptr);
  ASSERT_TRUE(CopyFileW((ModuleFolder() + L"default-base\\zarn.set").c_str(), copy.Path(L"signed.set").c_str(), FALSE));
  const auto base = test::ReadBytes(ModuleFolder() + L"default-base\\Base\\zarn-default.AVB");
  ASSERT_GT(base.size(), kTrailerBytes);
  test::WriteBytes(copy.Path(L"Base\\zarn-default.AVB"), base);
  test::WriteBytes(copy.Path(L"Base\\unsigned.AVB"), std::vector<std::uint8_t>(base.begin(), base.end() - kTrailerBytes));
  test::WriteText(copy.Path(L"unsigned.set"), "Base/zarn-default.AVB\r\nBase/unsigned.AVB\r\n");
  test::WriteText(copy.Path(L"sample.txt"), "text\r\n");
  SetEnvironmentVariableW(kFakeRanMarker, nullptr);

  {
    Ref<IZarnkit> engine = copy.Load();
    ASSERT_TRUE(engine);
    EXPECT_FALSE(FakeCheckerRan());
    EXPECT_EQ(copy.IsLoaded(L"asc4.dll"), trusted);
    EXPECT_EQ(test::ModuleState(engine.Get(), "Signature Check"), trusted ? module_state::kLoaded : module_state::kMissing);
    EXPECT_EQ(engine->GetState(), trusted ? engine_state::kComplete : engine_state::kRequiredMissing);
    // The plug-ins it would have checked stay unloaded.
    for (const auto& [name, file] : {std::pair{"Kernel", L"kernel40.dll"}, std::pair{"ProcessList", L"pl.dll"}}) {
      EXPECT_EQ(test::ModuleState(engine.Get(), name), trusted ? module_state::kLoaded : module_state::kNotInUse) << name;
      EXPECT_EQ(copy.IsLoaded(file), trusted) << name;
    }

    auto notifier = MakeCounted<RecordingNotifier>();
    EXPECT_EQ(engine->ScanFile(Narrow(copy.Path(L"sample.txt")).c_str(), notifier.Get()),
              trusted ? answer::kDone : answer::kRefused);
    EXPECT_EQ(notifier->calls.empty(), !trusted);

    EXPECT_EQ(engine->LoadBase(Narrow(copy.Path(L"Base\\unsigned.AVB")).c_str()), answer::kBaseSignatureFailed);
    EXPECT_EQ(engine->LoadBaseList(Narrow(copy.Path(L"unsigned.set")).c_str()), 0);
    EXPECT_EQ(engine->LoadBase(Narrow(copy.Path(L"Base\\zarn-default.AVB")).c_str()),
              trusted ? answer::kBaseLoaded : answer::kBaseSignatureFailed);
    EXPECT_EQ(engine->LoadBaseList(Narrow(copy.Path(L"signed.set")).c_str()), trusted ? 1 : 0);
    Ref<IZarnBases> bases;
    engine->GetBases(bases.Put());
    EXPECT_EQ(bases->GetCount(), trusted ? 2 : 0);
  }
  copy.Unload();
  EXPECT_FALSE(FakeCheckerRan());
}

INSTANTIATE_TEST_SUITE_P(
    Checkers, CheckerTrust,
    ::testing::Values(CheckerCase{"intact", Checker::kIntact},
                      CheckerCase{"replaced by one that accepts everything", Checker::kAcceptsEverything},
                      CheckerCase{"one byte of its DOS stub changed", Checker::kStubByte},
                      CheckerCase{"one byte of its signature changed", Checker::kSignatureByte},
                      CheckerCase{"its signature cut off", Checker::kUnsigned}),
    [](const ::testing::TestParamInfo<CheckerCase>& param_info) { return test::TestName(param_info.param.title); });

}  // namespace
}  // namespace zarnkit
