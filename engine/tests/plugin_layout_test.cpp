// The engine with plug-ins missing, unsigned or altered: module states, the engine's state,
// whether a refused plug-in was ever mapped, and what a scan then answers.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>

#include "engine/tests/engine_harness.h"

namespace zarnkit {
namespace {

using test::EngineCopy;
using test::Narrow;
using test::RecordingNotifier;

// Change::kUnsigned cuts this many bytes off the end of a file, the same count signcheck_test
// strips to make stripped.dll. Apply first asserts the file is longer, so the cut never empties
// it.
constexpr std::size_t kTrailerBytes = 288;

// kMissing deletes the file, kUnsigned drops its last kTrailerBytes bytes and kTampered flips one
// byte inside it. kNone leaves the file as copied.
enum class Change { kNone, kMissing, kUnsigned, kTampered };

// One parameter row. engine_state and module_states are the expected answers, and only the modules
// named in module_states are checked. never_loaded lists files that must not be mapped into this
// process after Load.
struct Layout {
  const char* title;
  std::map<std::wstring, Change> changes;  // by file; readers are absent unless listed
  std::vector<std::wstring> readers;       // reader files given a signed stand-in
  std::int32_t engine_state;
  std::map<std::string, std::int32_t> module_states;
  std::vector<std::wstring> never_loaded;
};

// Each name becomes a copy of the signed pl.dll when a layout lists it among its readers.
const std::vector<std::wstring> kAllReaders = {L"unzip.api", L"unrar.api", L"unarj.api", L"unmscab.api",
                                               L"thebat.api", L"oe.api", L"oe4.api"};

// Keeps the order of kAllReaders. For example, ReadersExcept(L"unrar.api") gives the other six
// names.
std::vector<std::wstring> ReadersExcept(const std::wstring& left_out) {
  std::vector<std::wstring> readers;
  for (const auto& r : kAllReaders) {
    if (r != left_out) readers.push_back(r);
  }
  return readers;
}

// The ASSERTs here are fatal only to this helper: they return from Apply, and the test goes on
// with a failure recorded. The file is read before the switch, so every case but kMissing writes
// back the read bytes, changed.
void Apply(EngineCopy& copy, const std::wstring& file, Change change) {
  const std::wstring path = copy.Path(file);
  auto bytes = test::ReadBytes(path);
  switch (change) {
    case Change::kNone:
      return;
    case Change::kMissing:
      ASSERT_TRUE(DeleteFileW(path.c_str()));
      return;
    case Change::kUnsigned:
      ASSERT_GT(bytes.size(), kTrailerBytes);
      bytes.resize(bytes.size() - kTrailerBytes);
      break;
    case Change::kTampered:
      // The byte at offset 1500 is XORed with 0x5A. Requiring more than 2000 bytes keeps that
      // offset well inside the file.
      ASSERT_GT(bytes.size(), 2000u);
      bytes[1500] ^= 0x5A;
      break;
  }
  test::WriteBytes(path, bytes);
}

class PlugInLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(PlugInLayout, GivesTheModuleAndEngineStatesAndLoadsNothingRefused) {
  const Layout& layout = GetParam();
  EngineCopy copy(L"layout");
  // Readers are copied before changes are applied, so a change can alter a reader. "a reader
  // tampered" flips a byte in unarj.api, which exists only as such a copy.
  for (const auto& reader : layout.readers) copy.Copy(L"pl.dll", reader);  // pl.dll is signed
  for (const auto& [file, change] : layout.changes) Apply(copy, file, change);
  // Gives ScanFile a small real file to scan.
  test::WriteText(copy.Path(L"sample.txt"), "text\r\n");

  {
    // The engine lives in an inner block so its Ref is released before copy.Unload runs.
    Ref<IZarnkit> engine = copy.Load();
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->GetState(), layout.engine_state);
    for (const auto& [name, state] : layout.module_states) {
      EXPECT_EQ(test::ModuleState(engine.Get(), name), state) << name;
    }
    // A refused plug-in must not be mapped at all, not merely reported as kNotInUse.
    for (const auto& file : layout.never_loaded) EXPECT_FALSE(copy.IsLoaded(file)) << Narrow(file);

    auto notifier = MakeCounted<RecordingNotifier>();
    const std::int32_t answer = engine->ScanFile(Narrow(copy.Path(L"sample.txt")).c_str(), notifier.Get());
    // With a required module missing, the scan answers kRefused and never calls the notifier. Any
    // other state answers kDone after at least one notifier call.
    if (layout.engine_state == engine_state::kRequiredMissing) {
      EXPECT_EQ(answer, answer::kRefused);
      EXPECT_TRUE(notifier->calls.empty());  // refused before any notifier call
    } else {
      EXPECT_EQ(answer, answer::kDone);
      EXPECT_FALSE(notifier->calls.empty());
    }
  }
  copy.Unload();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PlugInLayout,
    ::testing::Values(
        Layout{"kernel missing", {{L"kernel40.dll", Change::kMissing}}, {}, engine_state::kRequiredMissing,
               {{"Kernel", module_state::kMissing}, {"Signature Check", 0}, {"ProcessList", 0}}, {}},
        Layout{"kernel unsigned", {{L"kernel40.dll", Change::kUnsigned}}, {}, engine_state::kRequiredMissing,
               {{"Kernel", module_state::kNotInUse}}, {L"kernel40.dll"}},
        Layout{"kernel tampered", {{L"kernel40.dll", Change::kTampered}}, {}, engine_state::kRequiredMissing,
               {{"Kernel", module_state::kNotInUse}}, {L"kernel40.dll"}},
        Layout{"signature check missing",
               {{L"asc4.dll", Change::kMissing}},
               {L"unzip.api"},
               engine_state::kRequiredMissing,
               {{"Kernel", module_state::kNotInUse},
                {"Signature Check", module_state::kMissing},
                {"ProcessList", module_state::kNotInUse},
                {"UnZIP", module_state::kNotInUse},
                {"UnRAR", module_state::kNotInUse}},
               {L"kernel40.dll", L"pl.dll", L"unzip.api", L"unrar.api"}},
        Layout{"process list unsigned", {{L"pl.dll", Change::kUnsigned}}, {}, engine_state::kOptionalMissing,
               {{"Kernel", 0}, {"ProcessList", module_state::kNotInUse}}, {L"pl.dll"}},
        Layout{"only the RAR reader missing", {{L"unrar.api", Change::kMissing}}, ReadersExcept(L"unrar.api"),
               engine_state::kOptionalMissing,
               {{"UnZIP", 0}, {"UnRAR", module_state::kMissing}, {"Outlook Express v4", 0}}, {}},
        Layout{"every plug-in present", {}, kAllReaders, engine_state::kComplete,
               {{"Kernel", 0}, {"UnRAR", 0}, {"TheBAT", 0}}, {}},
        Layout{"a reader tampered", {{L"unarj.api", Change::kTampered}}, kAllReaders, engine_state::kOptionalMissing,
               {{"UnARJ", module_state::kNotInUse}, {"UnZIP", 0}}, {L"unarj.api"}}),
    [](const ::testing::TestParamInfo<Layout>& param_info) { return test::TestName(param_info.param.title); });

}  // namespace
}  // namespace zarnkit
