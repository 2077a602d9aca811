// Disinfections through Zarnkit4.dll and its kernel act only on the file that was scanned. A
// client that puts another file at the name between the scan and the disinfection (here in the
// first Terminated of its Disinfect request) gets "not the file named", and the file it put
// there keeps its bytes and attributes: nothing is zeroed, nothing quarantined, no document
// loses its macros. Left alone, the file scanned is disinfected.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/tests/test_registry.h"
#include "engine/api/plugin_abi.h"
#include "engine/testing/ole_documents.h"
#include "engine/tests/engine_harness.h"
#include "plugins/kernel/tests/samples.h"

namespace zarnkit {
namespace {

using test::EngineCopy;
using test::ModuleFolder;
using test::Narrow;
using test::RecordingNotifier;
using testing::HasMacros;
using testing::MakeDocument;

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

// A client that asks for the disinfection of the first verdict it hears of, from its AfterScan
// (as the startup manager does): what the scan found, what Disinfect answered, the status after.
struct DisinfectingClient {
  explicit DisinfectingClient(IZarnkit* engine) {
    notifier->on_after_scan = [this, engine](IFileInfo* object) {
      if (disinfecting) return;  // a rescan after the disinfection
      found = object->GetStatus();
      if (!status::IsVerdict(found)) return;
      disinfecting = true;
      answer = engine->Disinfect(object, notifier.Get());
      after = object->GetStatus();
    };
  }
  DisinfectingClient(const DisinfectingClient&) = delete;
  DisinfectingClient& operator=(const DisinfectingClient&) = delete;

  Ref<RecordingNotifier> notifier = MakeCounted<RecordingNotifier>();
  bool disinfecting = false;
  std::int32_t found = 0, answer = -1, after = -1;
};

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

      DisinfectingClient client(engine.Get());
      bool swapped = false;
      client.notifier->on_terminated = [&] {
        if (!client.disinfecting || swapped) return;
        swapped = MoveFileExW(replacement.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
      };
      ASSERT_EQ(engine->ScanFile(Narrow(path).c_str(), client.notifier.Get()), answer::kDone);
      ASSERT_EQ(client.found, status::kFoundKind0);
      ASSERT_TRUE(swapped);
      EXPECT_EQ(client.answer, answer::kDone);
      EXPECT_EQ(client.after, kernel_status::kNotTheFileNamed);
      EXPECT_EQ(Text(path), c.clean) << "the client's file is as it put it there";
      EXPECT_EQ(GetFileAttributesW(path.c_str()), attributes);
      EXPECT_TRUE(test::FilesIn(Narrow(quarantine)).empty()) << "nothing quarantined";

      // Scanned as it now is, the client's file is clean; the infected one, scanned, is disinfected.
      EXPECT_EQ(test::ScanStatus(engine.Get(), Narrow(path)), "0");
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      test::WriteText(path, c.infected);
      client.disinfecting = false;
      swapped = true;  // no swap this time
      ASSERT_EQ(engine->ScanFile(Narrow(path).c_str(), client.notifier.Get()), answer::kDone);
      EXPECT_EQ(client.after, status::kClean);
    }
    copy.Unload();
    SetEnvironmentVariableW(L"ZARNKIT_QUARANTINE_DIR", nullptr);
  }
}

TEST(Disinfection, ADocumentLosesItsMacrosOnlyWhenItIsTheFileScanned) {
  // A macro stream (a _VBA_PROJECT stream's first bytes) that the test base's record of method
  // 12 matches. The client swaps nothing, puts another document at the name before the
  // disinfection begins (its first Terminated), or a link to that document while the storage
  // is open (the second, before the first stream).
  const std::string macro = std::string("\xCC\x61", 2) + " ZARN-MACRO-TEST code";
  struct Row {
    const char* what;
    int swap_at;  // the Terminated call of the Disinfect request; 0: none
    bool link;
    std::int32_t status;
  };
  const Row rows[] = {
      {"nothing swapped", 0, false, status::kClean},
      {"another document at the first Terminated", 1, false, kernel_status::kNotTheFileNamed},
      {"a link to another document at the second", 2, true, kernel_status::kNotTheFileNamed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EngineCopy copy(L"macro-disinfection");
    const test::ScratchFolder outside(L"macro-outside");
    {
      Ref<IZarnkit> engine = copy.Load();
      ASSERT_TRUE(engine);
      ASSERT_EQ(engine->LoadBase(Narrow(ModuleFolder() + L"testdata\\macro.AVB").c_str()), answer::kBaseLoaded);
      const std::wstring path = copy.Path(L"report.doc");
      MakeDocument(path, {{L"Module1", macro}});
      ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
      const DWORD attributes = GetFileAttributesW(path.c_str());
      // The other document, with macros of its own: a copy beside the name, or outside for a link.
      const std::wstring other = row.link ? outside.path() + L"other.doc" : copy.Path(L"other.doc");
      MakeDocument(other, {{L"Module1", macro + " of another document"}});
      ASSERT_TRUE(SetFileAttributesW(other.c_str(), FILE_ATTRIBUTE_READONLY));
      const std::vector<std::uint8_t> other_bytes = test::ReadBytes(other);
      const DWORD other_attributes = GetFileAttributesW(other.c_str());

      DisinfectingClient client(engine.Get());
      int terminated = 0;
      std::unique_ptr<tuvora::test::FileLink> link;
      client.notifier->on_terminated = [&] {
        if (!client.disinfecting || ++terminated != row.swap_at) return;
        if (row.link) {
          link = std::make_unique<tuvora::test::FileLink>(path, other, false, /*swap=*/true);
        } else {
          SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
          EXPECT_TRUE(MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
        }
      };
      ASSERT_EQ(engine->ScanFile(Narrow(path).c_str(), client.notifier.Get()), answer::kDone);
      ASSERT_EQ(client.found, status::kFoundKind0);
      EXPECT_EQ(client.answer, answer::kDone);
      ASSERT_GE(terminated, row.swap_at);
      if (row.link && !link->made()) GTEST_SKIP() << "the system makes no links here";
      EXPECT_EQ(client.after, row.status);
      if (row.swap_at == 0) {
        EXPECT_FALSE(HasMacros(path)) << "the document scanned lost its macros";
        EXPECT_EQ(GetFileAttributesW(path.c_str()), attributes);
      } else {
        const std::wstring& put = row.link ? other : path;
        EXPECT_EQ(test::ReadBytes(put), other_bytes) << "the other document is as it was";
        EXPECT_EQ(GetFileAttributesW(put.c_str()), other_attributes);
        EXPECT_TRUE(HasMacros(put));
      }
      link.reset();
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      SetFileAttributesW(other.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    copy.Unload();
  }
}

}  // namespace
}  // namespace zarnkit
