// Disinfections through Zarnkit4.dll and its kernel act only on the file that was scanned. A
// client that puts another file at the name between the scan and the disinfection (here in the
// first Terminated of its Disinfect request) gets "not the file named", and the file it put
// there keeps its bytes and attributes: nothing is zeroed, nothing quarantined.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/plugin_abi.h"
#include "engine/tests/engine_harness.h"
#include "plugins/kernel/tests/samples.h"

namespace zarnkit {
namespace {

using test::EngineCopy;
using test::ModuleFolder;
using test::Narrow;
using test::RecordingNotifier;

struct Case {
  const char* what;
  const wchar_t* base;  // under the test data folder
  const wchar_t* name;
  std::string infected;
  std::string clean;  // what the client puts at the name, of the same type
};

std::string Text(const std::wstring& path) {
  const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(Disinfection, ActsOnlyOnTheFileScannedNeverOnOneAClientPutsAtItsNameMeanwhile) {
  const std::string padding(7000, '.');
  const Case cases[] = {
      {"a window zeroed", L"testdata\\rescan.AVB", L"swapped.bat", "ZARN-WINDOW-OVER-IT\r\nrem " + padding + "\r\n",
       "@echo off\r\nrem a clean batch file put here by the client\r\nrem " + padding + "\r\n"},
      {"the file quarantined", L"testdata\\startup-quarantine\\Base\\zarn-quarantine.AVB", L"swapped.com",
       kernel::samples::AntivirusTestFile(), "a clean program put here by the client"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineCopy copy(L"disinfection");
    const std::wstring quarantine = copy.Path(L"quarantine\\");
    SetEnvironmentVariableW(L"ZARNKIT_QUARANTINE_DIR", quarantine.c_str());
    {
      Ref<IZarnkit> engine = copy.Load();
      ASSERT_TRUE(engine);
      ASSERT_EQ(engine->LoadBase(Narrow(ModuleFolder() + c.base).c_str()), answer::kBaseLoaded);
      const std::wstring path = copy.Path(c.name);
      test::WriteText(path, c.infected);
      const std::wstring replacement = copy.Path(L"replacement");
      test::WriteText(replacement, c.clean);
      ASSERT_TRUE(SetFileAttributesW(replacement.c_str(), FILE_ATTRIBUTE_HIDDEN));
      const DWORD attributes = GetFileAttributesW(replacement.c_str());

      auto client = MakeCounted<RecordingNotifier>();
      bool disinfecting = false, swapped = false;
      std::int32_t found = 0, answer = -1, after = -1;
      client->on_terminated = [&] {
        if (!disinfecting || swapped) return;
        swapped = MoveFileExW(replacement.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
      };
      client->on_after_scan = [&](IFileInfo* object) {
        if (disinfecting) return;  // a rescan after the disinfection
        found = object->GetStatus();
        if (!status::IsVerdict(found)) return;
        disinfecting = true;
        answer = engine->Disinfect(object, client.Get());
        after = object->GetStatus();
      };
      ASSERT_EQ(engine->ScanFile(Narrow(path).c_str(), client.Get()), answer::kDone);
      ASSERT_EQ(found, status::kFoundKind0);
      ASSERT_TRUE(swapped);
      EXPECT_EQ(answer, answer::kDone);
      EXPECT_EQ(after, kernel_status::kNotTheFileNamed);
      EXPECT_EQ(Text(path), c.clean) << "the client's file is as it put it there";
      EXPECT_EQ(GetFileAttributesW(path.c_str()), attributes);
      EXPECT_TRUE(test::FilesIn(Narrow(quarantine)).empty()) << "nothing quarantined";

      // Scanned as it now is, the client's file is clean; the infected one, scanned, is disinfected.
      EXPECT_EQ(test::ScanStatus(engine.Get(), Narrow(path)), "0");
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      test::WriteText(path, c.infected);
      disinfecting = false;
      swapped = true;  // no swap this time
      ASSERT_EQ(engine->ScanFile(Narrow(path).c_str(), client.Get()), answer::kDone);
      EXPECT_EQ(after, status::kClean);
    }
    copy.Unload();
    SetEnvironmentVariableW(L"ZARNKIT_QUARANTINE_DIR", nullptr);
  }
}

}  // namespace
}  // namespace zarnkit
