// Mail bases through Zarnkit4.dll with its readers thebat.api, oe.api and oe4.api, on the bases
// tools/mailbase makes at build time: the messages a client is told about, their names and
// files, the refused Outlook Express files, the test file found by the mail-file category in
// a message of each base, and every generated base walked to its end.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/win_text.h"
#include "engine/archives/tests/member_notifier.h"
#include "engine/tests/engine_harness.h"

namespace zarnkit {
namespace {

using test::EngineCopy;
using test::ModuleFolder;
using test::MemberNotifier;
using test::Narrow;
using test::PathOf;

struct Kind {
  const char* extension;
  bool extra_byte;  // Outlook Express 5/6: the file holds one byte more than the message
};
const Kind kKinds[] = {{"tbb", false}, {"dbx", true}, {"mbx", false}};

class MailBaseScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scan.Start();
    settings->SetScanMail(kTrue);
  }
  void TearDown() override { scan.Stop(); }
  // A generated base copied into the scratch folder as `as`; its ANSI path there.
  std::string Place(const std::string& generated, const std::string& as) {
    const std::wstring from = ModuleFolder() + L"testdata\\mailbase\\" + AnsiToWide(generated);
    const std::wstring to = copy.Path(AnsiToWide(as));
    EXPECT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE)) << generated;
    return Narrow(to);
  }
  // A scan's calls, with the size of each member and of its file.
  struct Sizes {
    std::map<std::string, std::int64_t> file_sizes, member_sizes;
  };
  struct Result {
    Ref<MemberNotifier> notifier;
    std::shared_ptr<Sizes> sizes;
    MemberNotifier* operator->() const { return notifier.Get(); }
  };
  Result Scan(const std::string& path, bool allow_extract = true) {
    Result r{MakeCounted<MemberNotifier>(), std::make_shared<Sizes>()};
    r->allow_extract = allow_extract;
    r->on_member_scan = [sizes = r.sizes](IFileInfo* o) {
      WIN32_FILE_ATTRIBUTE_DATA data;
      if (GetFileAttributesExW(AnsiToWide(PathOf(o)).c_str(), GetFileExInfoStandard, &data))
        sizes->file_sizes[o->GetName()] = data.nFileSizeLow;
    };
    r->on_after_extract = [sizes = r.sizes](IFileInfo* o) { sizes->member_sizes[o->GetName()] = o->GetSize(); };
    EXPECT_EQ(engine->ScanFile(path.c_str(), r.notifier.Get()), answer::kDone);
    return r;
  }
  bool TempEmpty() const { return scan.TempEmpty(); }

  test::ScanEngine scan{L"mailbases", {L"kernel40.dll", L"asc4.dll", L"pl.dll", L"thebat.api", L"oe.api", L"oe4.api"}};
  test::EngineCopy& copy = scan.copy;
  Ref<IZarnkit>& engine = scan.engine;
  Ref<IZarnSettings>& settings = scan.settings;
};

TEST_F(MailBaseScanTest, EachMessageIsAMemberNamedByItsNumberAndTheTestFileIsFoundInOne) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.extension);
    const std::string base = Place(std::string("edge.") + k.extension, std::string("Inbox.") + k.extension);
    const auto n = Scan(base);
    const std::string m26 = base + "/0000001a.MSG", m27 = base + "/0000001b.MSG", m28 = base + "/0000001c.MSG";
    // Message 25 is extracted and scanned as a mail file (which reports its own parts between).
    const std::vector<std::string> m25 = n->About(base + "/00000019.MSG");
    ASSERT_GE(m25.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(m25.begin(), m25.begin() + 3),
              (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:0", "BeforeScan:0"}));
    EXPECT_EQ(m25.back(), "AfterScan:0");
    // Message 26 holds 1,000 bytes.
    EXPECT_EQ(n.sizes->member_sizes[m26], 1000);
    EXPECT_EQ(n.sizes->file_sizes[m26], k.extra_byte ? 1001 : 1000);
    // An empty message is reported with status 7 and never read.
    EXPECT_EQ(n->About(m27), (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:7", "AfterScan:7"}));
    ASSERT_FALSE(n->found.empty());
    EXPECT_EQ(n->found[0].rfind(m28 + "/", 0), 0u) << n->found[0];
    EXPECT_NE(n->found[0].find("EICAR-Test-File"), std::string::npos);
    EXPECT_EQ(n->calls.back(), "AfterScan:" + base + ":0");
    EXPECT_TRUE(TempEmpty());
  }
}

TEST_F(MailBaseScanTest, AClientThatDeclinesEveryMessageHearsOfEachAndNothingIsWritten) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.extension);
    const std::string base = Place(std::string("edge.") + k.extension, std::string("Declined.") + k.extension);
    const auto n = Scan(base, false);
    for (const char* name : {"00000019", "0000001a", "0000001b", "0000001c"})
      EXPECT_EQ(n->About(base + "/" + name + ".MSG"),
                (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:-21", "AfterScan:-21"}))
          << name;
    EXPECT_TRUE(n->found.empty());
    EXPECT_EQ(n->calls.back(), "AfterScan:" + base + ":0");
    EXPECT_TRUE(TempEmpty());
  }
}

TEST_F(MailBaseScanTest, OutlookExpressFilesThatAreNotMessageBasesAreRefusedUnopened) {
  // Each holds a whole message base: had the reader been asked, its messages would be reported.
  for (const char* name : {"folders.dbx", "FOLDERS.DBX", "Pop3uidl.dbx", "offline.dbx"}) {
    SCOPED_TRACE(name);
    const std::string path = Place("edge.dbx", name);
    const auto n = Scan(path);
    EXPECT_EQ(n->calls, (std::vector<std::string>{"BeforeScan:" + path + ":0", "ContainerOpened:" + path + ":0",
                                                  "AfterScan:" + path + ":-21"}));
    EXPECT_TRUE(TempEmpty());
  }
}

// Only a base read to its own end is clean: a truncated one is walked as far as it goes and
// says it was cut short.
TEST_F(MailBaseScanTest, EveryGeneratedBaseIsWalkedToItsEndAndLeavesNothingBehind) {
  for (const Kind& k : kKinds) {
    for (const char* form : {"many", "truncated"}) {
      const std::string file = std::string(form) + "." + k.extension;
      SCOPED_TRACE(file);
      const std::string base = Place(file, file);
      const auto n = Scan(base);
      if (std::string(form) == "many") {
        EXPECT_EQ(n->calls.back(), "AfterScan:" + base + ":0");
      } else {
        EXPECT_EQ(n->calls.back(), "AfterScan:" + base + ":" + std::to_string(status::kContainerReadError));
      }
      // The base's own members ("<base>/xxxxxxxx.MSG"), not the parts of each message.
      const std::string prefix = "AfterExtract:" + base + "/";
      const auto messages = std::count_if(n->calls.begin(), n->calls.end(), [&](const std::string& c) {
        return c.rfind(prefix, 0) == 0 && c.size() == prefix.size() + 14 && c.compare(prefix.size() + 8, 5, ".MSG:") == 0;
      });
      if (std::string(form) == "many") {
        EXPECT_EQ(messages, 400);
      } else {
        EXPECT_GT(messages, 100);
        EXPECT_LT(messages, 400);
      }
      EXPECT_TRUE(n->found.empty());
      EXPECT_TRUE(TempEmpty());
    }
  }
}

// A record marker broken in the middle of a base ends its walk there, and the base says so:
// the messages before it are reported, none after it.
TEST_F(MailBaseScanTest, ABadRecordMarkerInTheMiddleOfABaseEndsTheWalkAndTheBaseSaysSo) {
  struct Case {
    const char* file;
    std::string marker;
  };
  for (const Case& c : {Case{"many.tbb", std::string("TBM\x1A", 4)}, Case{"many.mbx", std::string("\x7F\0\x7F\0", 4)}}) {
    SCOPED_TRACE(c.file);
    const std::string base = Place(c.file, std::string("marker-") + c.file);
    std::vector<std::uint8_t> bytes = test::ReadBytes(AnsiToWide(base));
    const std::string text(bytes.begin(), bytes.end());
    std::size_t at = 0;
    for (int record = 0; record < 100; ++record) at = text.find(c.marker, at + 1);
    ASSERT_NE(at, std::string::npos);
    bytes[at] ^= 0x20;
    test::WriteBytes(AnsiToWide(base), bytes);
    const auto n = Scan(base);
    const std::string prefix = "AfterExtract:" + base + "/";
    const auto messages = std::count_if(n->calls.begin(), n->calls.end(), [&](const std::string& call) {
      return call.rfind(prefix, 0) == 0 && call.size() == prefix.size() + 14;
    });
    EXPECT_GE(messages, 99);
    EXPECT_LT(messages, 120);
    EXPECT_EQ(n->calls.back(), "AfterScan:" + base + ":" + std::to_string(status::kContainerDamaged));
    EXPECT_TRUE(TempEmpty());
  }
}

// Where no message file can be made (a temp folder that is not there), each message is
// reported as not written and the walk goes on, as in the archives.
TEST_F(MailBaseScanTest, WithoutItsTempFolderEveryMessageIsReportedAsNotWritten) {
  settings->SetTempFolder(Narrow(copy.Path(L"no such folder\\")).c_str());
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.extension);
    const std::string base = Place(std::string("edge.") + k.extension, std::string("NoTemp.") + k.extension);
    const std::vector<std::string> beside = test::FilesIn(Narrow(copy.Path(L"")));
    const auto n = Scan(base);
    EXPECT_EQ(test::FilesIn(Narrow(copy.Path(L""))), beside);  // nothing written beside the folder either
    for (const char* name : {"00000019", "0000001a", "0000001c"})
      EXPECT_EQ(n->About(base + "/" + name + ".MSG"),
                (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:-114", "AfterScan:-114"}))
          << name;
    EXPECT_EQ(n->calls.back(), "AfterScan:" + base + ":0");
  }
  EXPECT_EQ(GetFileAttributesW(copy.Path(L"no such folder").c_str()), INVALID_FILE_ATTRIBUTES);
}

std::string Le32(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// A TheBat record of the base layout that declares `size` bytes of text and holds none.
std::string TheBatRecord(std::uint32_t number, std::uint32_t size) {
  return std::string("TBM\x1A", 4) + Le32(0) + Le32(0) + Le32(0) + Le32(number) + Le32(0x20) + std::string(12, '\0') +
         Le32(size) + Le32(48) + Le32(0);
}
const std::string kTheBatHeader = std::string("TBB\x1A", 4) + Le32(8);

TEST_F(MailBaseScanTest, AMessageDeclaredPastTheSizeCapIsReportedAtTheBoundAndNeverRead) {
  // A TheBat base of two records: one declaring 2 GiB - 16 bytes, one declaring a negative size.
  const std::string bytes = kTheBatHeader + TheBatRecord(1, 0x7FFFFFF0u) + TheBatRecord(2, 0x80000010u);
  const std::string path = Narrow(copy.Path(L"huge.tbb"));
  test::WriteText(copy.Path(L"huge.tbb"), bytes);
  const auto n = Scan(path);
  for (const char* name : {"/00000001.MSG", "/00000002.MSG"})
    EXPECT_EQ(n->About(path + name), (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:-117", "AfterScan:-117"}))
        << name;
  EXPECT_EQ(n->calls.back(), "AfterScan:" + path + ":0");
  EXPECT_TRUE(TempEmpty());
}

TEST_F(MailBaseScanTest, ASmallBaseThatDeclaresLargeMessagesWritesNoMoreThanItHolds) {
  // Eight records of a few bytes, each declaring 64 MiB of text (within the size cap) that the
  // file does not hold: no message can be read whole, and no member file may outgrow the base.
  constexpr std::uint32_t kDeclared = 64u << 20;
  constexpr std::uint32_t kRecords = 8;
  std::string tbb = kTheBatHeader, mbx = "JMF6" + std::string(0x54 - 4, '\0');
  for (std::uint32_t n = 1; n <= kRecords; ++n) {
    tbb += TheBatRecord(n, kDeclared);
    mbx += Le32(0x007F007F) + Le32(n) + Le32(16) + Le32(kDeclared);  // marker, number, span, size
  }
  const std::pair<const wchar_t*, std::string> bases[] = {{L"declared.tbb", tbb}, {L"declared.mbx", mbx}};
  for (const auto& [name, bytes] : bases) {
    SCOPED_TRACE(Narrow(name));
    test::WriteText(copy.Path(name), bytes);
    const std::string path = Narrow(copy.Path(name));
    auto n = MakeCounted<MemberNotifier>();
    std::uint64_t written = 0;
    int reported = 0;
    n->on_after_extract = [&](IFileInfo* o) {
      ++reported;
      EXPECT_NE(o->GetStatus(), status::kClean) << o->GetName();
      WIN32_FILE_ATTRIBUTE_DATA data;
      if (GetFileAttributesExW(AnsiToWide(PathOf(o)).c_str(), GetFileExInfoStandard, &data))
        written += static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    };
    EXPECT_EQ(engine->ScanFile(path.c_str(), n.Get()), answer::kDone);
    EXPECT_EQ(reported, static_cast<int>(kRecords));
    EXPECT_LE(written, bytes.size());
    EXPECT_TRUE(TempEmpty());
  }
}

TEST(MailBaseReaders, WithoutTheirReaderPlugInsTheBasesAndCabinetsAreNotOpened) {
  EngineCopy copy(L"no-readers", {L"kernel40.dll", L"asc4.dll", L"pl.dll"});
  Ref<IZarnkit> engine = copy.Load();
  ASSERT_TRUE(engine);
  Ref<IZarnSettings> settings;
  engine->GetSettings(settings.Put());
  settings->SetScanMail(kTrue);
  settings->SetScanArchives(kTrue);
  const std::wstring data = ModuleFolder() + L"testdata\\";
  for (const wchar_t* file : {L"mailbase\\edge.tbb", L"mailbase\\edge.dbx", L"mailbase\\edge.mbx", L"cab\\eicar.cab"}) {
    SCOPED_TRACE(Narrow(file));
    const std::wstring name = std::wstring(file).substr(std::wstring(file).find(L'\\') + 1);
    ASSERT_TRUE(CopyFileW((data + file).c_str(), copy.Path(name).c_str(), FALSE));
    const std::string path = Narrow(copy.Path(name));
    auto n = MakeCounted<MemberNotifier>();
    EXPECT_EQ(engine->ScanFile(path.c_str(), n.Get()), answer::kDone);
    EXPECT_EQ(n->calls, (std::vector<std::string>{"BeforeScan:" + path + ":0", "ContainerOpened:" + path + ":0",
                                                  "AfterScan:" + path + ":-116"}));
  }
  settings.Reset();
  engine.Reset();
  copy.Unload();
}

}  // namespace
}  // namespace zarnkit
