// Cabinets through Zarnkit4.dll with its cabinet reader (unmscab.api over the system's FDI):
// the members a client is told about, their dates, the missing next cabinet, the test file in
// a cabinet made by gcab, and every shared cabinet fixture read to the bytes the independent
// readers (bsdtar in MANIFEST.tsv, cabextract at build time) read.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/api/win_text.h"
#include "engine/archives/tests/member_notifier.h"
#include "engine/archives/tests/reference_extractions.h"
#include "engine/tests/engine_harness.h"
#include "plugins/unrar/tests/sha256.h"

namespace zarnkit {
namespace {

using test::EngineCopy;
using test::ModuleFolder;
using test::MemberNotifier;
using test::Narrow;
using test::PathOf;

// "size sha256" of one member's bytes.
using Content = std::pair<std::uint64_t, std::string>;

// What a cabinet scan saw besides the calls.
struct Seen {
  std::vector<Content> contents;               // of every member scanned
  std::vector<std::string> names;              // of every member scanned, inside its cabinet, with '/'
  std::map<std::string, std::uint32_t> dates;  // DOS date and time by member name
  std::vector<std::string> leftover_paths;     // member paths, to check they are gone
};

std::string FixturesDir() { return TUVORA_FIXTURES_DIR "/archives/"; }

// The five tab-separated cells of a table line (missing ones empty).
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream ss(line);
  std::string cell;
  while (std::getline(ss, cell, '\t')) cells.push_back(cell);
  cells.resize(5);
  return cells;
}

// bsdtar's member names (MANIFEST.tsv) of members with bytes, by archive, for the cabinets
// whose names are all plain ASCII (the others are written there in an escaped form).
std::map<std::string, std::vector<std::string>> ManifestNames() {
  std::map<std::string, std::vector<std::string>> names;
  std::map<std::string, bool> plain;
  std::ifstream in(FixturesDir() + "MANIFEST.tsv", std::ios::binary);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> cells = Cells(line);
    if (cells[0].rfind("cab_", 0) != 0 || !cells[4].empty() || cells[2] == "-" || cells[2] == "0") continue;
    const bool ascii = std::all_of(cells[1].begin(), cells[1].end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
    plain.emplace(cells[0], true).first->second &= ascii;
    names[cells[0]].push_back(cells[1]);
  }
  for (auto it = names.begin(); it != names.end();) {
    std::sort(it->second.begin(), it->second.end());
    it = plain[it->first] ? std::next(it) : names.erase(it);
  }
  return names;
}

// The contents of members with bytes, by archive, from a table of "archive member? size sha256".
std::map<std::string, std::vector<Content>> ReadTable(const std::string& path, bool manifest) {
  std::map<std::string, std::vector<Content>> rows;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (manifest) std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::vector<std::string> cells = Cells(line);
    if (manifest) {
      // bsdtar's rows: only where it read the member without a note.
      if (!cells[4].empty() || cells[2] == "-") continue;
      cells.erase(cells.begin() + 1);
    }
    if (cells[0].rfind("cab_", 0) != 0 || cells[1] == "0") continue;  // empty members are not extracted
    rows[cells[0]].emplace_back(std::stoull(cells[1]), cells[2]);
  }
  for (auto& [name, list] : rows) std::sort(list.begin(), list.end());
  return rows;
}

class CabinetScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scan.Start();
  }
  void TearDown() override { scan.Stop(); }
  // A fixture copied into the scratch folder under its own name; its ANSI path there.
  std::string Place(const std::string& from, const std::string& name) {
    const std::wstring to = copy.Path(AnsiToWide(name));
    EXPECT_TRUE(CopyFileW(AnsiToWide(from).c_str(), to.c_str(), FALSE)) << from;
    return Narrow(to);
  }
  struct Result {
    Ref<MemberNotifier> notifier;
    std::shared_ptr<Seen> seen;
    MemberNotifier* operator->() const { return notifier.Get(); }
  };
  Result Scan(const std::string& path, bool allow_extract = true) {
    Result r{MakeCounted<MemberNotifier>(), std::make_shared<Seen>()};
    r->allow_extract = allow_extract;
    r->on_member_scan = [seen = r.seen](IFileInfo* o) {
      const std::vector<std::uint8_t> bytes = test::ReadSharedBytes(AnsiToWide(PathOf(o)));
      seen->contents.emplace_back(bytes.size(), rar::test::Sha256Hex(bytes));
      std::string name = o->GetName();
      name = name.substr(name.find(".cab/") + 5);
      std::replace(name.begin(), name.end(), '\\', '/');
      seen->names.push_back(name);
    };
    r->on_after_extract = [seen = r.seen](IFileInfo* o) {
      seen->dates[o->GetName()] = o->GetDateTime();
      if (const std::string p = PathOf(o); !p.empty()) seen->leftover_paths.push_back(p);
    };
    EXPECT_EQ(engine->ScanFile(path.c_str(), r.notifier.Get()), answer::kDone);
    return r;
  }
  bool TempEmpty() const { return scan.TempEmpty(); }

  test::ScanEngine scan{L"cabinets", {L"kernel40.dll", L"asc4.dll", L"pl.dll", L"unmscab.api"}};
  test::EngineCopy& copy = scan.copy;
  Ref<IZarnkit>& engine = scan.engine;
  Ref<IZarnSettings>& settings = scan.settings;
};

TEST_F(CabinetScanTest, ACabinetReportsEveryMemberWithBytesAndPassesEmptyOnesOver) {
  const std::string cab = Place(FixturesDir() + "cab_1.cab", "cab_1.cab");
  const auto n = Scan(cab);
  const std::vector<std::string> expected = {
      "BeforeScan:" + cab + ":0",
      "ContainerOpened:" + cab + ":0",
      "BeforeExtract:" + cab + "/empty:0",  // size 0: status 7, and a cabinet reports a skip no further
      "BeforeExtract:" + cab + "/dir1\\file1:0",
      "AfterExtract:" + cab + "/dir1\\file1:0",
      "BeforeScan:" + cab + "/dir1\\file1:0",
      "AfterScan:" + cab + "/dir1\\file1:0",
      "BeforeExtract:" + cab + "/dir2\\file2:0",
      "AfterExtract:" + cab + "/dir2\\file2:0",
      "BeforeScan:" + cab + "/dir2\\file2:0",
      "AfterScan:" + cab + "/dir2\\file2:0",
      "AfterScan:" + cab + ":0",
  };
  EXPECT_EQ(n->calls, expected);
  EXPECT_TRUE(TempEmpty());
}

// A fault inside the walk (here the client's own, in a member's callbacks) must not unwind
// through the system's decompressor: the copy stops at it, and once FDI has returned the fault
// goes on to the entry point, which answers -11 as for every other container; no member file
// is left.
TEST_F(CabinetScanTest, AFaultDuringTheCopyReachesTheEntryPointAndLeavesNoFile) {
  const std::string cab = Place(FixturesDir() + "cab_1.cab", "fault.cab");
  const auto fault = [](IFileInfo*) { throw std::runtime_error("client fault"); };
  struct Case {
    const char* what;
    bool in_before_extract;
  };
  for (const Case& c : {Case{"BeforeExtract of the first member throws", true},
                        Case{"the scan of the first member with bytes throws", false}}) {
    SCOPED_TRACE(c.what);
    auto n = MakeCounted<MemberNotifier>();
    (c.in_before_extract ? n->on_before_extract : n->on_member_scan) = fault;
    EXPECT_EQ(engine->ScanFile(cab.c_str(), n.Get()), answer::kException);
    ASSERT_FALSE(n->calls.empty());
    EXPECT_EQ(n->calls.back().rfind("AfterScan:" + cab + ":", 0), 0u);  // the container's report still ends it
    EXPECT_TRUE(TempEmpty());
  }
}

TEST_F(CabinetScanTest, AClientThatDeclinesEveryMemberHearsOfNoneAndNothingIsWritten) {
  const std::string cab = Place(FixturesDir() + "cab_2.cab", "cab_2.cab");
  const auto n = Scan(cab, false);
  const std::vector<std::string> expected = {
      "BeforeScan:" + cab + ":0",
      "ContainerOpened:" + cab + ":0",
      "BeforeExtract:" + cab + "/empty:0",
      "BeforeExtract:" + cab + "/zero:0",
      "BeforeExtract:" + cab + "/dir1\\file1:0",
      "BeforeExtract:" + cab + "/dir2\\file2:0",
      "AfterScan:" + cab + ":0",
  };
  EXPECT_EQ(n->calls, expected);
  EXPECT_TRUE(TempEmpty());
}

TEST_F(CabinetScanTest, AMemberDatedAfterFourInTheAfternoonKeepsItsDate) {
  // cab_1.cab's members are dated 17 December 2010, 20:42:12: a DOS time with its top bit set.
  const std::string cab = Place(FixturesDir() + "cab_1.cab", "late.cab");
  const auto n = Scan(cab);
  const std::uint32_t date = (2010 - 1980) << 9 | 12 << 5 | 17, time = 20 << 11 | 42 << 5 | 12 / 2;
  ASSERT_EQ(n.seen->dates.count(cab + "/dir1\\file1"), 1u);
  EXPECT_EQ(n.seen->dates[cab + "/dir1\\file1"], date << 16 | time);
  EXPECT_TRUE(TempEmpty());
}

TEST_F(CabinetScanTest, AMissingNextCabinetEndsTheMemberWithBadDataAndTheWalkClean) {
  // cab_multi.p1.cab's member continues in a next cabinet under a name no file here has.
  const std::string cab = Place(FixturesDir() + "cab_multi.p1.cab", "first.cab");
  const auto n = Scan(cab);
  const std::vector<std::string> expected = {
      "BeforeScan:" + cab + ":0",
      "ContainerOpened:" + cab + ":0",
      "BeforeExtract:" + cab + "/ones:0",
      "AfterExtract:" + cab + "/ones:-111",
      "AfterScan:" + cab + "/ones:-111",
      "AfterScan:" + cab + ":0",
  };
  EXPECT_EQ(n->calls, expected);
  ASSERT_EQ(n.seen->leftover_paths.size(), 1u);
  EXPECT_EQ(GetFileAttributesW(AnsiToWide(n.seen->leftover_paths[0]).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(TempEmpty());
}

TEST_F(CabinetScanTest, TheTestFileInAnMsZipCabinetIsFound) {
  const std::string cab = Place(Narrow(ModuleFolder()) + "testdata\\cab\\eicar.cab", "made.cab");
  const auto n = Scan(cab);
  EXPECT_EQ(n->found, std::vector<std::string>{cab + "/eicar.com:EICAR-Test-File"});
  EXPECT_NE(std::find(n->calls.begin(), n->calls.end(), "AfterScan:" + cab + "/before.txt:0"), n->calls.end());
  EXPECT_EQ(n->calls.back(), "AfterScan:" + cab + ":0");
  EXPECT_TRUE(TempEmpty());
}

TEST_F(CabinetScanTest, ACabinetCutShortNeverPassesAShortMemberAsClean) {
  const std::vector<std::uint8_t> whole = test::ReadBytes(ModuleFolder() + L"testdata\\cab\\eicar.cab");
  ASSERT_GT(whole.size(), 200u);
  int short_members = 0;
  // Cut at every 16th byte past the headers: whatever FDI makes of it, a member is scanned
  // only with the bytes its entry declares, and one cut short says so.
  for (std::size_t cut = 100; cut < whole.size(); cut += 16) {
    SCOPED_TRACE(cut);
    const std::wstring file = copy.Path(L"cut.cab");
    test::WriteBytes(file, std::vector<std::uint8_t>(whole.begin(), whole.begin() + cut));
    auto n = MakeCounted<MemberNotifier>();
    n->on_member_scan = [](IFileInfo* o) {
      EXPECT_EQ(static_cast<std::int64_t>(test::ReadSharedBytes(AnsiToWide(PathOf(o))).size()), o->GetSize()) << o->GetName();
    };
    EXPECT_EQ(engine->ScanFile(Narrow(file).c_str(), n.Get()), answer::kDone);
    short_members += static_cast<int>(std::count_if(n->calls.begin(), n->calls.end(), [](const std::string& c) {
      return c.rfind("AfterExtract:", 0) == 0 && c.substr(c.size() - 5) == ":-111";
    }));
    EXPECT_TRUE(TempEmpty());
  }
  EXPECT_GT(short_members, 0);  // some cut lands inside a member's data
}

// The cabinets an outside client made: a member with the folder attribute that holds bytes,
// one bit of a data block's checksum flipped, and the same cabinet whole. Whatever cabextract,
// 7z or bsdtar hands its user from them is scanned as those very bytes, or reported unread.
TEST_F(CabinetScanTest, WhatTheReferenceExtractorsHandTheirUserIsReadOrReportedUnread) {
  const auto reference = test::ReferenceExtractions();
  ASSERT_FALSE(reference.empty()) << "extracted.tsv is missing";
  struct Case {
    const char* cabinet;
    bool damaged;
  };
  for (const Case& c : {Case{"folder-attr.cab", false}, Case{"checksum.cab", true}, Case{"three.cab", false}}) {
    SCOPED_TRACE(c.cabinet);
    const auto rows = reference.find(c.cabinet);
    ASSERT_NE(rows, reference.end());
    const std::string cab = Place(Narrow(test::ContainerFolder()) + c.cabinet, c.cabinet);
    const auto n = Scan(cab);
    test::MembersSeen seen;
    for (std::size_t i = 0; i < n.seen->names.size(); ++i) seen.scanned[n.seen->names[i]].insert(n.seen->contents[i].second);
    for (const std::string& call : n->calls) {
      const std::string prefix = "AfterScan:" + cab + "/";
      if (call.rfind(prefix, 0) != 0) continue;
      const std::size_t last = call.rfind(':');
      seen.last_status[call.substr(prefix.size(), last - prefix.size())] = std::stoi(call.substr(last + 1));
    }
    test::ExpectReadOrReportedUnread(c.cabinet, rows->second, seen);
    EXPECT_EQ(n->found, c.damaged ? std::vector<std::string>{} : std::vector<std::string>{cab + "/eicar.com:EICAR-Test-File"});
    // A cabinet whose data FDI could not read says so itself.
    EXPECT_EQ(n->calls.back() == "AfterScan:" + cab + ":0", !c.damaged) << n->calls.back();
    EXPECT_TRUE(TempEmpty());
  }
}

// Cut anywhere, a cabinet never loses a member without a word: every member FDI names is
// reported with its status, none is scanned short, and the cabinet itself says it is damaged.
TEST_F(CabinetScanTest, ACabinetCutAnywhereReportsEveryMemberItNamesAndSaysItIsDamaged) {
  const std::vector<std::uint8_t> whole = test::ReadBytes(ModuleFolder() + L"testdata\\cab\\eicar.cab");
  ASSERT_GT(whole.size(), 200u);
  const std::wstring file = copy.Path(L"cut.cab");
  const std::string cut_path = Narrow(file);
  int lost = 0;
  // From the eight bytes on that make it a cabinet to the kernel's type detection.
  for (std::size_t cut = 8; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    test::WriteBytes(file, std::vector<std::uint8_t>(whole.begin(), whole.begin() + cut));
    auto n = MakeCounted<MemberNotifier>();
    n->on_member_scan = [](IFileInfo* o) {
      EXPECT_EQ(static_cast<std::int64_t>(test::ReadSharedBytes(AnsiToWide(PathOf(o))).size()), o->GetSize()) << o->GetName();
    };
    EXPECT_EQ(engine->ScanFile(cut_path.c_str(), n.Get()), answer::kDone);
    for (const char* member : {"before.txt", "eicar.com"}) {
      const auto about = n->About(cut_path + "/" + member);
      if (about.empty()) continue;  // not named by what is left of the directory
      EXPECT_EQ(about.front(), "BeforeExtract:0") << member;
      EXPECT_EQ(about.back().rfind("AfterScan:", 0), 0u) << member << " " << about.back();
      if (about.back() != "AfterScan:0" && about.back() != "AfterScan:1") ++lost;
    }
    ASSERT_FALSE(n->calls.empty());
    EXPECT_NE(n->calls.back(), "AfterScan:" + cut_path + ":0");
    EXPECT_TRUE(TempEmpty());
  }
  EXPECT_GT(lost, 0);
}

// Where no member file can be made (a temp folder that is not there), each member is reported
// as not written, as ZIP, RAR and ARJ members are, and FDI goes on to the next.
TEST_F(CabinetScanTest, WithoutItsTempFolderEveryMemberIsReportedAsNotWritten) {
  settings->SetTempFolder(Narrow(copy.Path(L"no such folder\\")).c_str());
  const std::string cab = Place(Narrow(ModuleFolder()) + "testdata\\cab\\eicar.cab", "no-temp.cab");
  const std::vector<std::string> beside = test::FilesIn(Narrow(copy.Path(L"")));
  const auto n = Scan(cab);
  EXPECT_EQ(test::FilesIn(Narrow(copy.Path(L""))), beside);  // nothing written beside the folder either
  for (const char* member : {"before.txt", "eicar.com"})
    EXPECT_EQ(n->About(cab + "/" + member),
              (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:-114", "AfterScan:-114"}))
        << member;
  EXPECT_EQ(n->calls.back(), "AfterScan:" + cab + ":0");
  EXPECT_EQ(GetFileAttributesW(copy.Path(L"no such folder").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(CabinetScanTest, EveryCabinetFixtureEndsAndGivesTheMembersAndBytesTheOtherReadersRead) {
  const auto manifest = ReadTable(FixturesDir() + "MANIFEST.tsv", true);
  const auto cabextract = ReadTable(Narrow(ModuleFolder()) + "testdata\\cab\\cabextract.tsv", false);
  const auto names = ManifestNames();
  int named = 0;
  ASSERT_FALSE(cabextract.empty());
  WIN32_FIND_DATAW found;
  tuvora::win32::FindHandle search(FindFirstFileW(AnsiToWide(FixturesDir() + "cab_*.cab").c_str(), &found));
  ASSERT_TRUE(search.valid());
  int scanned = 0;
  do {
    const std::string name = Narrow(found.cFileName);
    SCOPED_TRACE(name);
    const std::string cab = Place(FixturesDir() + name, name);
    const auto n = Scan(cab);
    ++scanned;
    ASSERT_FALSE(n->calls.empty());
    EXPECT_EQ(n->calls.back().rfind("AfterScan:" + cab + ":", 0), 0u);  // the container's own report ends it
    std::vector<std::string> got_names = n.seen->names;
    std::sort(got_names.begin(), got_names.end());
    if (const auto row = names.find(name); row != names.end()) {
      EXPECT_EQ(got_names, row->second);
      ++named;
    }
    std::vector<Content> got = n.seen->contents;
    std::sort(got.begin(), got.end());
    for (const auto* reference : {&manifest, &cabextract}) {
      const auto row = reference->find(name);
      if (row != reference->end()) {
        EXPECT_EQ(got, row->second);
      }
    }
    EXPECT_TRUE(TempEmpty());
  } while (FindNextFileW(search.get(), &found));
  EXPECT_GE(scanned, 11);
  EXPECT_GE(named, 5);  // cab_1, cab_2, cab_3 and the two small LZX cabinets
}

}  // namespace
}  // namespace zarnkit
