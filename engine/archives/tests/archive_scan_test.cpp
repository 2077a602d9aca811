// Archives through Zarnkit4.dll with its real plug-ins, the ZIP and ARJ readers and, for RAR,
// a scripted stand-in reader: the members a client is told about, in order, with their names,
// flags and statuses; the bounds; and the temporary folder left empty. ZIPs the independent
// writers made at build time are scanned byte for byte. RealRarScanTest runs the shipped RAR
// reader on archives of the test-side writer and on the fixture RARs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/api/limits.h"
#include "engine/api/win_text.h"
#include "common/tests/test_registry.h"
#include "common/win32/proc_address.h"
#include "engine/archives/tests/member_notifier.h"
#include "engine/archives/tests/rar_writer.h"
#include "engine/archives/tests/reference_extractions.h"
#include "engine/mail/tests/mail_test_util.h"
#include "engine/tests/engine_harness.h"
#include "plugins/kernel/tests/samples.h"
#include "plugins/unarj/tests/arj_writer.h"
#include "plugins/unrar/tests/sha256.h"
#include "plugins/unzip/tests/writer_contents.h"
#include "plugins/unzip/tests/zip_writer.h"

namespace zarnkit {
namespace {

using kernel::samples::AntivirusTestFile;
using test::EngineCopy;
using test::ModuleFolder;
using test::Narrow;
using test::ArjMember;
using test::ArjWriter;
using test::ZipMember;
using test::ZipWriter;
using test::RarMember;
using test::RarVersion;
using test::RarWriter;

// Records "Call:name:status" (ContainerOpened: "ContainerOpened:name:flags"); BeforeExtract
// answers as told; Terminated turns true once `terminate_after` members were extracted.
class ArchiveNotifier final : public Counted<IZarnNotifier> {
 public:
  std::vector<std::string> calls;
  bool allow_extract = true;
  int terminate_after = -1;
  int after_extracts = 0;

  Bool8 STDMETHODCALLTYPE Terminated() override {
    return terminate_after >= 0 && after_extracts >= terminate_after ? kTrue : kFalse;
  }
  Bool8 STDMETHODCALLTYPE BeforeScan(IFileInfo* o) override {
    Record("BeforeScan", o);
    if (!throw_on_scan_of.empty() && throw_on_scan_of == o->GetName()) throw std::runtime_error("client fault");
    if ((o->GetContainerFlags() & 4) && on_member_scan) on_member_scan(o);
    return kTrue;
  }
  std::function<void(IFileInfo*)> on_member_scan;  // BeforeScan of a member (its file exists)
  std::string throw_on_scan_of;  // BeforeScan of this object throws
  void STDMETHODCALLTYPE ContainerOpened(IFileInfo* o) override {
    calls.push_back(std::string("ContainerOpened:") + o->GetName() + ":" + std::to_string(o->GetContainerFlags()));
  }
  Bool8 STDMETHODCALLTYPE BeforeExtract(IFileInfo* o) override {
    Record("BeforeExtract", o);
    return allow_extract && !decline.count(o->GetName()) ? kTrue : kFalse;
  }
  std::set<std::string> decline;  // members (full names) BeforeExtract refuses
  // Set on every file in this folder (the member files written so far) after each extraction.
  DWORD attributes_after_extract = 0;
  std::wstring member_folder;
  void STDMETHODCALLTYPE AfterExtract(IFileInfo* o) override {
    ++after_extracts;
    if (attributes_after_extract) MarkMemberFiles();
    Record("AfterExtract", o);
    WIN32_FILE_ATTRIBUTE_DATA data;
    const Ref<IFileInfoInternal> member = Ref<IFileInfo>(o).As<IFileInfoInternal>();
    if (member && GetFileAttributesExW(AnsiToWide(member->GetPath()).c_str(), GetFileExInfoStandard, &data))
      bytes_written += static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  }
  std::uint64_t bytes_written = 0;  // the sizes of the member files as they were handed over
  void STDMETHODCALLTYPE AfterScan(IFileInfo* o) override {
    Record("AfterScan", o);
    sizes[o->GetName()] = o->GetSize();
    if (o->GetStatus() > 0 && o->GetStatus() < 4) found.push_back(o->GetName() + std::string(":") + o->GetMalwareName());
  }
  void STDMETHODCALLTYPE AfterDisinfect(IFileInfo* o) override { Record("AfterDisinfect", o); }

  std::vector<std::string> found;  // "name:detection" of every verdict
  std::map<std::string, std::int64_t> sizes;  // of every object, as AfterScan reports it
  // The calls that name `name` exactly.
  std::vector<std::string> About(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& c : calls) {
      const auto first = c.find(':'), last = c.rfind(':');
      if (c.substr(first + 1, last - first - 1) == name) out.push_back(c.substr(0, first) + ":" + c.substr(last + 1));
    }
    return out;
  }

 private:
  void MarkMemberFiles() const {
    WIN32_FIND_DATAW entry;
    tuvora::win32::FindHandle search(FindFirstFileW((member_folder + L"*").c_str(), &entry));
    if (!search.valid()) return;
    do {
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        SetFileAttributesW((member_folder + entry.cFileName).c_str(), attributes_after_extract);
    } while (FindNextFileW(search.get(), &entry));
  }
  void Record(const char* what, IFileInfo* o) {
    calls.push_back(std::string(what) + ":" + o->GetName() + ":" + std::to_string(o->GetStatus()));
  }
};

std::string Hex(const std::string& bytes) {
  if (bytes.empty()) return "-";
  std::string out;
  char two[3];
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof(two), "%02x", c);
    out += two;
  }
  return out;
}

// A stand-in reader's codes for an entry whose extraction faults (an access violation), and
// for one whose header faults as it is read.
constexpr std::int32_t kScriptFault = 999;
constexpr std::int32_t kScriptHeaderFault = 998;

struct RarLine {
  std::uint32_t flags = 0, attributes = 0x20, host = 2;
  std::string name, content;
  std::int32_t code = 0;
  std::int64_t size = -1;  // -1: the content's size
};

// A stand-in reader's script: `head` (the format's mark, its magic word and flags), then a line
// an entry.
std::string Script(std::string out, const std::vector<RarLine>& lines) {
  for (const RarLine& l : lines) {
    char fields[96];
    std::snprintf(fields, sizeof(fields), "%x %x %u %lld ", l.flags, l.attributes, l.host,
                  static_cast<long long>(l.size < 0 ? static_cast<std::int64_t>(l.content.size()) : l.size));
    out += fields + Hex(l.name) + " " + Hex(l.content) + " " + std::to_string(l.code) + "\n";
  }
  return out;
}

// `held`: the stand-in asks for the engine's held destinations while the script is open.
std::string RarScript(std::uint32_t archive_flags, const std::vector<RarLine>& lines, bool held = false) {
  char head[64];
  std::snprintf(head, sizeof(head), "RARSCRIPT %x%s\n", archive_flags, held ? " held" : "");
  return Script(std::string("Rar!\x1A\x07\x00", 7) + head, lines);
}

// The same script read through the ARJ reader's calls (the ARJ mark first).
std::string ArjScript(const std::vector<RarLine>& lines, bool held = false) {
  return Script(std::string("\x60\xEA") + (held ? "ARJSCRIPT 0 held\n" : "ARJSCRIPT 0\n"), lines);
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::wstring> ArchivePlugIns() {
  return {L"kernel40.dll", L"asc4.dll", L"pl.dll", L"unzip.api", L"unarj.api"};
}

class ArchiveScanTest : public ::testing::Test {
 protected:
  // The RAR reader the engine loads as unrar.api.
  virtual const wchar_t* RarReader() const { return L"scripted_unrar.api"; }
  // The ARJ reader the engine loads as unarj.api.
  virtual const wchar_t* ArjReader() const { return L"unarj.api"; }
  void SetUp() override {
    copy.Copy(RarReader(), L"unrar.api");
    copy.Copy(ArjReader(), L"unarj.api");
    CreateDirectoryW(copy.Path(L"tmp").c_str(), nullptr);
    engine = copy.Load();
    ASSERT_TRUE(engine);
    ASSERT_EQ(engine->LoadBaseList(Narrow(ModuleFolder() + L"default-base\\zarn.set").c_str()), 1);
    engine->GetSettings(settings.Put());
    settings->SetTempFolder(Narrow(copy.Path(L"tmp\\")).c_str());
  }
  void TearDown() override {
    // Every scan leaves the temporary folder as it found it.
    EXPECT_EQ(TempFiles(), temp_files_kept);
    settings.Reset();
    engine.Reset();
    copy.Unload();
  }
  std::vector<std::string> temp_files_kept;  // files a test put there itself

  std::string Write(const std::wstring& name, const std::string& bytes) {
    test::WriteText(copy.Path(name), bytes);
    return Narrow(copy.Path(name));
  }

 public:
  std::string WriteFile(const std::wstring& name, const std::string& bytes) { return Write(name, bytes); }
  EngineCopy copy{L"archives", ArchivePlugIns()};
  Ref<IZarnkit> engine;
  Ref<IZarnSettings> settings;

 protected:
  Ref<ArchiveNotifier> Scan(const std::string& path, bool allow_extract = true, int terminate_after = -1) {
    auto notifier = MakeCounted<ArchiveNotifier>();
    notifier->allow_extract = allow_extract;
    notifier->terminate_after = terminate_after;
    EXPECT_EQ(engine->ScanFile(path.c_str(), notifier.Get()), answer::kDone);
    return notifier;
  }
  // Files left in the temporary folder.
  std::vector<std::string> TempFiles() {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    tuvora::win32::FindHandle search(FindFirstFileW(copy.Path(L"tmp\\*").c_str(), &found));
    if (!search.valid()) return names;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(Narrow(found.cFileName));
    } while (FindNextFileW(search.get(), &found));
    return names;
  }
  static std::string Last(const ArchiveNotifier& n) { return n.calls.empty() ? "" : n.calls.back(); }
};

TEST_F(ArchiveScanTest, AZipReportsItsMembersInOrderAndTheTestFileInside) {
  ZipWriter zip;
  zip.Add({"dir/", ""});
  zip.Add({"dir/eicar.com", AntivirusTestFile()});
  zip.Add({"notes.txt", "plain words\r\n", true});
  zip.Add({"zero.txt", ""});
  zip.Add({"folder", "", false, false, false, kAttributeDirectory});
  const std::string path = Write(L"outer.zip", zip.Finish());
  const auto n = Scan(path);
  const std::string outer = Narrow(copy.Path(L"outer.zip"));
  const std::vector<std::string> expected = {
      "BeforeScan:" + outer + ":0",
      "ContainerOpened:" + outer + ":1",
      "BeforeExtract:" + outer + "/dir/eicar.com:0",
      "AfterExtract:" + outer + "/dir/eicar.com:0",
      "BeforeScan:" + outer + "/dir/eicar.com:0",
      "AfterScan:" + outer + "/dir/eicar.com:1",
      "BeforeExtract:" + outer + "/notes.txt:0",
      "AfterExtract:" + outer + "/notes.txt:0",
      "BeforeScan:" + outer + "/notes.txt:0",
      "AfterScan:" + outer + "/notes.txt:0",
      "BeforeExtract:" + outer + "/zero.txt:0",
      "AfterExtract:" + outer + "/zero.txt:7",
      "AfterScan:" + outer + "/zero.txt:7",
      "AfterScan:" + outer + ":0",
  };
  EXPECT_EQ(n->calls, expected);
  EXPECT_EQ(n->found, std::vector<std::string>{outer + "/dir/eicar.com:EICAR-Test-File"});
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ArchiveScanTest, TheTestFileIsFoundInEveryArchiveForm) {
  const std::string eicar = AntivirusTestFile();
  struct Case {
    const wchar_t* file;
    std::string bytes;
  };
  auto zip = [&](bool zip64, ZipMember member) {
    ZipWriter w(zip64);
    w.Add({"before.txt", "before", true});
    w.Add(member);
    return w.Finish();
  };
  auto arj = [&](ArjMember member) {
    ArjWriter w;
    w.Add({"before.txt", "before"});
    w.Add(member);
    return w.Finish();
  };
  const Case cases[] = {
      {L"stored.arj", arj({"eicar.com", eicar})},
      {L"stored.zip", zip(false, {"eicar.com", eicar})},
      {L"deflated.zip", zip(false, {"eicar.com", eicar, true})},
      {L"descriptor.zip", zip(false, {"eicar.com", eicar, true, true})},
      {L"zip64.zip", zip(true, {"eicar.com", eicar, true})},
      {L"script.rar", RarScript(0, {{0, 0x20, 2, "before.txt", "before"}, {0, 0x20, 2, "eicar.com", eicar}})},
      {L"solid.rar", RarScript(0x08, {{0, 0x20, 2, "before.txt", "before"}, {0x10, 0x20, 2, "eicar.com", eicar}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.file));
    const std::string path = Write(c.file, c.bytes);
    const auto n = Scan(path);
    EXPECT_EQ(n->found, std::vector<std::string>{path + "/eicar.com:EICAR-Test-File"});
    EXPECT_EQ(n->About(path + "/before.txt"),
              (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:0", "BeforeScan:0", "AfterScan:0"}));
    EXPECT_EQ(Last(*n.Get()), "AfterScan:" + path + ":0");
  }
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ArchiveScanTest, AClientThatDeclinesEveryMemberHearsOfEachAndNothingIsWritten) {
  ZipWriter zip;
  zip.Add({"a.txt", "aaa"});
  zip.Add({"b.txt", "bbb", true});
  const std::vector<RarLine> rar = {{0, 0x20, 2, "a.txt", "aaa"}, {0, 0x20, 2, "b.txt", "bbb"}};
  struct Case {
    const wchar_t* file;
    std::string bytes;
    std::vector<std::string> a, b;
    std::int32_t container;
  };
  const std::vector<std::string> declined = {"BeforeExtract:0", "AfterExtract:-21", "AfterScan:-21"};
  const Case cases[] = {
      {L"declined.zip", zip.Finish(), declined, declined, 0},
      {L"declined.rar", RarScript(0, rar), declined, declined, 0},
      {L"declined.arj", [] {
         ArjWriter w;
         w.Add({"a.txt", "aaa"});
         w.Add({"b.txt", "bbb"});
         return w.Finish();
       }(), declined, declined, 0},
      // A solid archive passes a member over too (its reader unpacks it into nothing).
      {L"declined-solid.rar", RarScript(0x08, rar), declined, declined, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.file));
    const std::string path = Write(c.file, c.bytes);
    const auto n = Scan(path, false);
    EXPECT_EQ(n->About(path + "/a.txt"), c.a);
    EXPECT_EQ(n->About(path + "/b.txt"), c.b);
    EXPECT_EQ(Last(*n.Get()), "AfterScan:" + path + ":" + std::to_string(c.container));
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_F(ArchiveScanTest, MembersThatCannotBeUnpackedAreReportedWithTheirReason) {
  struct Case {
    const char* what;
    std::wstring file;
    std::string bytes;
    std::vector<std::string> member;
    std::int32_t container;
  };
  const std::vector<std::string> encrypted = {"BeforeExtract:0", "AfterExtract:-107", "AfterScan:-107"};
  ZipWriter zip_encrypted;
  zip_encrypted.Add({"m.txt", "secret", false, false, true});
  ZipWriter zip_method;
  zip_method.Add({"m.txt", "bzip2 data", false, false, false, 0, 12});
  ZipWriter zip_bomb;
  zip_bomb.Add({"kernel.bin", std::string(4096, 'k'), true});
  zip_bomb.AddAlias(0, "m.txt");
  auto arj = [](ArjMember member) {
    ArjWriter w;
    w.Add(member);
    return w.Finish();
  };
  ArjWriter arj_damaged;
  arj_damaged.Add({"m.txt", "damaged"});
  std::string arj_bad_crc = arj_damaged.Finish();
  arj_bad_crc[arj_bad_crc.find("damaged")] = 'D';
  const Case cases[] = {
      {"ARJ, encrypted", L"enc.arj", arj({"m.txt", "secret", 0x01}), encrypted, 0},
      {"ARJ, continued from the previous volume", L"cont.arj", arj({"m.txt", "tail", 0x08}),
       {"BeforeExtract:0", "AfterExtract:-109", "AfterScan:-109"}, 0},
      {"ARJ, another method", L"method.arj", arj({"m.txt", "packed?", 0, 0, 0, 0x20, 7}),
       {"BeforeExtract:0", "AfterExtract:-112", "AfterScan:-112"}, 0},
      {"ARJ, bad data", L"crc.arj", arj_bad_crc, {"BeforeExtract:0", "AfterExtract:-111", "AfterScan:-111"}, 0},
      // Continued into a volume that is missing: the callback refuses and the extraction fails.
      {"ARJ, next volume missing", L"vol.arj", arj({"m.txt", "head", 0x04}),
       {"BeforeExtract:0", "AfterExtract:-108", "AfterScan:-108"}, 0},
      {"ZIP, encrypted", L"enc.zip", zip_encrypted.Finish(), encrypted, 0},
      {"ZIP, another method", L"method.zip", zip_method.Finish(),
       {"BeforeExtract:0", "AfterExtract:-112", "AfterScan:-112"}, 0},
      // Two entries of one local header: its bytes are scanned once, for the first entry.
      {"ZIP, entries sharing one local header", L"overlap.zip", zip_bomb.Finish(),
       {"BeforeExtract:0", "AfterExtract:-117", "AfterScan:-117"}, status::kContainerLimit},
      {"RAR, encrypted", L"enc.rar", RarScript(0, {{0x04, 0x20, 2, "m.txt", "secret"}}), encrypted, 0},
      {"RAR, continued from the previous volume", L"cont.rar", RarScript(0, {{0x01, 0x20, 2, "m.txt", "tail"}}),
       {"BeforeExtract:0", "AfterExtract:-109", "AfterScan:-109"}, 0},
      {"RAR, bad data", L"crc.rar", RarScript(0, {{0, 0x20, 2, "m.txt", "damaged", 12}}),
       {"BeforeExtract:0", "AfterExtract:-111", "AfterScan:-111"}, 0},
      // Continued into a volume that is missing: the callback refuses, extraction fails with
      // the reader's code (15) and the walk ends after that member, answering that code.
      {"RAR, next volume missing", L"vol.rar",
       RarScript(0x01, {{0x02, 0x20, 2, "m.txt", "head"}, {0, 0x20, 2, "later.txt", "never"}}),
       {"BeforeExtract:0", "AfterExtract:-108", "AfterScan:-108"}, -108},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write(c.file, c.bytes);
    const auto n = Scan(path);
    EXPECT_EQ(n->About(path + "/m.txt"), c.member);
    EXPECT_TRUE(n->About(path + "/later.txt").empty());
    EXPECT_EQ(Last(*n.Get()), "AfterScan:" + path + ":" + std::to_string(c.container));
  }
  EXPECT_TRUE(TempFiles().empty());
}

// How a ZIP container ends: clean only when its whole directory was read and nothing in it was
// refused as a whole. Members read before a damaged directory record stay reported, and the
// ones after it are read from their local headers; entries that share one local header are
// scanned once, the others reported at the bound.
TEST_F(ArchiveScanTest, AZipContainerEndsCleanOnlyWhenItsWholeDirectoryWasRead) {
  const std::string names = FileText(test::WriterZipFolder() + "names.zip");
  ASSERT_FALSE(names.empty()) << "zipfile's names.zip is missing";
  const std::size_t first = names.find("PK\x01\x02");
  std::string broken = names;  // the third record's signature broken
  broken[names.find("PK\x01\x02", names.find("PK\x01\x02", first + 1) + 1) + 3] = 0x7F;
  std::string short_directory = names;  // the end record names one entry more than there are
  short_directory[names.size() - 22 + 8] = 4;
  short_directory[names.size() - 22 + 10] = 4;
  ZipWriter shared;
  shared.Add({"kernel.bin", std::string(4096, 'k'), true});
  shared.AddAlias(0, "alias.bin");
  shared.Add({"last.txt", "last"});
  const std::vector<std::string> scanned = {"BeforeExtract:0", "AfterExtract:0", "BeforeScan:0", "AfterScan:0"};
  struct Case {
    const char* what;
    const wchar_t* file;
    std::string bytes;
    std::map<std::string, std::vector<std::string>> members;  // by name: the calls about it
    std::int32_t container;
  };
  const Case cases[] = {
      {"whole", L"whole.zip", names, {{"first.txt", scanned}, {"last.txt", scanned}}, 0},
      {"no members", L"empty.zip", ZipWriter().Finish(), {}, 0},
      {"third directory record damaged", L"broken.zip", broken, {{"first.txt", scanned}, {"last.txt", scanned}},
       status::kContainerDamaged},
      {"fewer records than the end record names", L"short.zip", short_directory,
       {{"first.txt", scanned}, {"last.txt", scanned}}, status::kContainerDamaged},
      {"two entries share one local header", L"shared.zip", shared.Finish(),
       {{"kernel.bin", scanned},
        {"alias.bin", {"BeforeExtract:0", "AfterExtract:-117", "AfterScan:-117"}},
        {"last.txt", scanned}},
       status::kContainerLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write(c.file, c.bytes);
    const auto n = Scan(path);
    EXPECT_NE(std::find(n->calls.begin(), n->calls.end(), "ContainerOpened:" + path + ":1"), n->calls.end());
    for (const auto& [name, calls] : c.members) EXPECT_EQ(n->About(path + "/" + name), calls) << name;
    EXPECT_EQ(Last(*n.Get()), "AfterScan:" + path + ":" + std::to_string(c.container));
    EXPECT_TRUE(TempFiles().empty());
  }
}

// Members of 2 to 4 GiB and past: their size is never read as negative or as empty.
TEST_F(ArchiveScanTest, AZipMemberDeclaredPast2GiBKeepsItsSizeAndMeetsTheBound) {
  ZipWriter zip;
  zip.Add({"large.bin", "tiny"});
  std::string bytes = zip.Finish();
  for (std::size_t at : {bytes.find("PK\x03\x04") + 22, bytes.find("PK\x01\x02") + 24}) bytes[at + 3] = '\xC0';
  const std::string path = Write(L"large.zip", bytes);
  const auto n = Scan(path);
  EXPECT_EQ(n->About(path + "/large.bin"), (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:-117",
                                                                     "AfterScan:-117"}));
  EXPECT_EQ(n->sizes[path + "/large.bin"], 0xC0000004ll);
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ArchiveScanTest, ZipNamesFlaggedUtf8ArriveInTheAnsiCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "needs ANSI 1252";
  // zipfile stores the name outside ASCII as UTF-8 and sets the entry's UTF-8 flag.
  const std::string names = FileText(test::WriterZipFolder() + "names.zip");
  ASSERT_FALSE(names.empty());
  const std::string path = Write(L"utf8.zip", names);
  const auto n = Scan(path);
  EXPECT_EQ(n->About(path + "/\xFC" "ber.txt"),
            (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:0", "BeforeScan:0", "AfterScan:0"}));
  EXPECT_TRUE(TempFiles().empty());
}

// Through the whole engine, a ZIP of each independent writer (each at another level): every
// member up to four 64 KiB steps long is written to the temporary folder with the bytes its
// writer was given and scanned clean, and each container ends clean. The longer ones and the
// random ones are declined here, where each byte costs a file write and a scan; the reader's
// and the plug-in's tests read them all.
TEST_F(ArchiveScanTest, TheMembersOfTheIndependentWritersZipsAreScannedAsTheyWereGiven) {
  const auto archives = test::WriterArchives();
  ASSERT_EQ(archives.size(), 12u) << test::WriterZipFolder();
  const std::set<std::string> chosen = {"python-1.zip", "zip-6.zip", "7z-9.zip", "bsdtar-6.zip"};
  constexpr std::size_t kLongest = 4 * 65536 + 1;
  int scanned_archives = 0;
  for (const auto& archive : archives) {
    if (!chosen.count(archive.name)) continue;
    SCOPED_TRACE(archive.name);
    const std::string path = Write(L"writer.zip", FileText(test::WriterZipFolder() + archive.name));
    auto n = MakeCounted<ArchiveNotifier>();
    for (const std::string& member : archive.members) {
      if (member.rfind("random-", 0) == 0 || test::GivenBytes(member)->size() > kLongest)
        n->decline.insert(path + "/" + member);
    }
    std::vector<std::string> wrong;
    std::size_t looked = 0;
    n->on_member_scan = [&](IFileInfo* o) {
      const std::string name = std::string(o->GetName()).substr(path.size() + 1);
      if (!test::AsGiven(name, test::ReadSharedBytes(AnsiToWide(test::PathOf(o))))) wrong.push_back(name);
      ++looked;
    };
    EXPECT_EQ(engine->ScanFile(path.c_str(), n.Get()), answer::kDone);
    for (const std::string& member : archive.members) {
      const auto about = n->About(path + "/" + member);
      ASSERT_FALSE(about.empty()) << member;
      const bool declined = n->decline.count(path + "/" + member) != 0;
      const bool empty = member == "zeros-0000000.bin";
      EXPECT_EQ(about.back(), declined ? "AfterScan:-21" : empty ? "AfterScan:7" : "AfterScan:0") << member;
    }
    EXPECT_EQ(wrong, std::vector<std::string>{});
    EXPECT_EQ(looked, archive.members.size() - n->decline.size() - 1);
    EXPECT_EQ(Last(*n.Get()), "AfterScan:" + path + ":0");
    EXPECT_TRUE(TempFiles().empty());
    ++scanned_archives;
  }
  EXPECT_EQ(scanned_archives, 4);
}

TEST_F(ArchiveScanTest, FoldersAreNeverReportedButAUnixModeIsNoFolder) {
  const std::string path = Write(
      L"folders.rar", RarScript(0, {{0x20, 0x10, 2, "dir", ""},
                                    {0x20, 0x41ED, 3, "unixdir", ""},
                                    {0, 0x10, 2, "attrdir", ""},
                                    {0, 0x1B4, 3, "group-writable.txt", "a file with mode 0664"}}));
  const auto n = Scan(path);
  for (const char* folder : {"/dir", "/unixdir", "/attrdir"}) EXPECT_TRUE(n->About(path + folder).empty()) << folder;
  EXPECT_EQ(n->About(path + "/group-writable.txt"),
            (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:0", "BeforeScan:0", "AfterScan:0"}));

  ArjWriter arj;
  arj.Add({"DIR", "", 0, 3});
  arj.Add({"file.txt", "in a folder"});
  const std::string arj_path = Write(L"folders.arj", arj.Finish());
  const auto a = Scan(arj_path);
  EXPECT_TRUE(a->About(arj_path + "/DIR").empty());
  EXPECT_EQ(a->About(arj_path + "/file.txt").size(), 4u);
}

// An entry marked as a folder that holds bytes is a member, in every format: an extractor
// writes its bytes out. (ZIP and cabinets: from the independent writers' archives, see the
// reference extractors' tests.)
TEST_F(ArchiveScanTest, AFolderEntryThatHoldsBytesIsAMember) {
  const std::string eicar = AntivirusTestFile();
  const std::string path = Write(L"folder-data.rar", RarScript(0, {{0x20, 0x10, 2, "flagged.com", eicar},
                                                                  {0, 0x10, 2, "attribute.com", eicar},
                                                                  {0x20, 0x10, 2, "dir", ""}}));
  const auto n = Scan(path);
  const std::vector<std::string> found = {path + "/flagged.com:EICAR-Test-File", path + "/attribute.com:EICAR-Test-File"};
  EXPECT_EQ(n->found, found);
  EXPECT_TRUE(n->About(path + "/dir").empty());

  ArjWriter arj;
  arj.Add({"FOLDER.COM", eicar, 0, 3});  // file type 3: a folder
  arj.Add({"DIR", "", 0, 3});
  const std::string arj_path = Write(L"folder-data.arj", arj.Finish());
  const auto a = Scan(arj_path);
  EXPECT_EQ(a->found, std::vector<std::string>{arj_path + "/FOLDER.COM:EICAR-Test-File"});
  EXPECT_TRUE(a->About(arj_path + "/DIR").empty());
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ArchiveScanTest, OemNamesArriveInTheAnsiCodePage) {
  if (GetOEMCP() != 437 || GetACP() != 1252) GTEST_SKIP() << "needs OEM 437 and ANSI 1252";
  ZipWriter zip;
  zip.Add({"\x81" "ber.txt", "u umlaut"});  // 0x81 is u-umlaut in 437; 0xFC in 1252
  const std::string zip_path = Write(L"oem.zip", zip.Finish());
  const auto n = Scan(zip_path);
  EXPECT_EQ(n->About(zip_path + "/\xFC" "ber.txt").size(), 4u);
  const std::string rar_path = Write(L"oem.rar", RarScript(0, {{0, 0x20, 2, "\x81" "ber.txt", "u umlaut"}}));
  const auto r = Scan(rar_path);
  EXPECT_EQ(r->About(rar_path + "/\xFC" "ber.txt").size(), 4u);
  ArjWriter arj;
  arj.Add({"\x81" "ber.txt", "u umlaut"});
  const std::string arj_path = Write(L"oem.arj", arj.Finish());
  const auto a = Scan(arj_path);
  EXPECT_EQ(a->About(arj_path + "/\xFC" "ber.txt").size(), 4u);
}

TEST_F(ArchiveScanTest, AnArchiveInsideAnArchiveJoinsThreeNamesAndTheOuterWalkGoesOn) {
  ZipWriter inner;
  inner.Add({"file.exe", AntivirusTestFile()});
  ZipWriter outer;
  outer.Add({"inner.zip", inner.Finish()});
  outer.Add({"after.txt", "after"});
  const std::string path = Write(L"outer.zip", outer.Finish());
  const auto n = Scan(path);
  const std::string in = path + "/inner.zip";
  EXPECT_NE(std::find(n->calls.begin(), n->calls.end(), "ContainerOpened:" + in + ":5"), n->calls.end());
  EXPECT_EQ(n->found, std::vector<std::string>{in + "/file.exe:EICAR-Test-File"});
  EXPECT_EQ(n->About(in), (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:0", "BeforeScan:0",
                                                     "ContainerOpened:5", "AfterScan:0"}));
  EXPECT_EQ(n->About(path + "/after.txt"),
            (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:0", "BeforeScan:0", "AfterScan:0"}));
  // The inner walk ends before the outer one goes on.
  const auto inner_end = std::find(n->calls.begin(), n->calls.end(), "AfterScan:" + in + ":0");
  const auto after = std::find(n->calls.begin(), n->calls.end(), "BeforeExtract:" + path + "/after.txt:0");
  EXPECT_LT(inner_end, after);
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ArchiveScanTest, TerminatedDuringTheWalkAbortsTheContainer) {
  ZipWriter zip;
  zip.Add({"one.txt", "1"});
  zip.Add({"two.txt", "2"});
  zip.Add({"three.txt", "3"});
  const std::string path = Write(L"stop.zip", zip.Finish());
  const auto n = Scan(path, true, 1);
  // The first member is written; its own scan already hears Terminated.
  EXPECT_EQ(n->About(path + "/one.txt"), (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:0", "AfterScan:-20"}));
  EXPECT_TRUE(n->About(path + "/two.txt").empty());
  EXPECT_TRUE(n->About(path + "/three.txt").empty());
  EXPECT_EQ(Last(*n.Get()), "AfterScan:" + path + ":-20");
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ArchiveScanTest, WithArchivesSwitchedOffTheContainerIsNotOpened) {
  ZipWriter zip;
  zip.Add({"eicar.com", AntivirusTestFile()});
  const std::string path = Write(L"off.zip", zip.Finish());
  settings->SetScanArchives(kFalse);
  const auto n = Scan(path);
  EXPECT_EQ(n->calls, (std::vector<std::string>{"BeforeScan:" + path + ":0", "AfterScan:" + path + ":-22"}));
}

TEST_F(ArchiveScanTest, TheContainersOwnVerdictStopsTheWalk) {
  ASSERT_EQ(engine->LoadBase(Narrow(ModuleFolder() + L"testdata\\archive.AVB").c_str()), answer::kBaseLoaded);
  ZipWriter zip;
  zip.Add({"pattern.txt", "ZARN-ARCHIVE-PATTERN"});
  zip.Add({"eicar.com", AntivirusTestFile()});
  const std::string path = Write(L"verdict.zip", zip.Finish());
  const auto n = Scan(path);
  EXPECT_EQ(n->calls, (std::vector<std::string>{"BeforeScan:" + path + ":0", "AfterScan:" + path + ":1"}));
  EXPECT_EQ(n->found, std::vector<std::string>{path + ":Zarn-Archive-Pattern"});
}

TEST_F(ArchiveScanTest, NestingIsFollowedDownToTheBoundAndTheRestIsReported) {
  // Level 1 is the file scanned; each level holds the test file and the next level.
  constexpr int kLevels = 12;
  std::string bytes;
  for (int level = kLevels; level >= 1; --level) {
    ZipWriter zip;
    zip.Add({"eicar.com", AntivirusTestFile()});
    if (!bytes.empty()) zip.Add({"level" + std::to_string(level + 1) + ".zip", bytes, true});
    bytes = zip.Finish();
  }
  const std::string path = Write(L"level1.zip", bytes);
  const auto n = Scan(path);
  std::string name = path;
  for (int level = 1; level <= kLevels; ++level) {
    SCOPED_TRACE(level);
    const bool opened = level <= limits::kMaxContainerDepth;
    if (level > 1) {
      // The container at the bound is reported with the bound's status, not passed as clean.
      EXPECT_EQ(n->About(name).back(), "AfterScan:" + std::to_string(opened ? 0 : status::kContainerLimit));
    }
    if (!opened) {
      EXPECT_TRUE(n->About(name + "/eicar.com").empty());
      break;
    }
    EXPECT_NE(std::find(n->found.begin(), n->found.end(), name + "/eicar.com:EICAR-Test-File"), n->found.end());
    name += "/level" + std::to_string(level + 1) + ".zip";
  }
  EXPECT_EQ(n->found.size(), static_cast<std::size_t>(limits::kMaxContainerDepth));
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ArchiveScanTest, AMemberThatSharesTheTempFolderNameNeverTouchesTheFileThere) {
  test::WriteText(copy.Path(L"tmp\\keep.txt"), "already here");
  temp_files_kept = {"keep.txt"};
  ZipWriter zip;
  zip.Add({"keep.txt", "from the archive"});
  const std::string path = Write(L"same-name.zip", zip.Finish());
  const auto n = Scan(path);
  EXPECT_EQ(n->About(path + "/keep.txt").back(), "AfterScan:0");
  const auto bytes = test::ReadBytes(copy.Path(L"tmp\\keep.txt"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "already here");
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"keep.txt"});
}

TEST_F(ArchiveScanTest, ALinkAtAMembersNameIsNeitherScannedAsTheMemberNorDeletedNorWrittenThrough) {
  // Outside the temp folder, a file that would be a verdict if it were read as the member.
  const std::wstring outside = copy.Path(L"outside.com");
  test::WriteText(outside, AntivirusTestFile());
  const std::wstring member_path = copy.Path(L"tmp\\harmless.txt");
  auto zip = [] {
    ZipWriter w;
    w.Add({"harmless.txt", "nothing to see", true});
    return w.Finish();
  };
  auto arj = [] {
    ArjWriter w;
    w.Add({"harmless.txt", "nothing to see"});
    return w.Finish();
  };
  struct Row {
    const char* what;
    const wchar_t* file;
    std::string bytes;
    bool before_scan;  // swapped in where the member was written, before its scan; else there from the start
  };
  const Row rows[] = {
      {"ZIP, swapped in before the member's scan", L"linked.zip", zip(), true},
      {"ARJ, swapped in before the member's scan", L"linked.arj", arj(), true},
      {"RAR (a reader that shares nothing), swapped in before the scan", L"linked.rar",
       RarScript(0, {{0, 0x20, 2, "harmless.txt", "nothing to see"}}), true},
      {"ZIP, a link already at the member's name", L"early.zip", zip(), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string path = Write(row.file, row.bytes);
    std::unique_ptr<tuvora::test::FileLink> link;
    if (!row.before_scan) {
      link = std::make_unique<tuvora::test::FileLink>(member_path, outside);
      if (!link->made()) GTEST_SKIP() << "the system makes no links here";
    }
    auto n = MakeCounted<ArchiveNotifier>();
    std::string scanned_at;
    n->on_member_scan = [&](IFileInfo* o) {
      scanned_at = test::PathOf(o);
      if (row.before_scan) link = std::make_unique<tuvora::test::FileLink>(AnsiToWide(scanned_at), outside, false, /*swap=*/true);
    };
    EXPECT_EQ(engine->ScanFile(path.c_str(), n.Get()), answer::kDone);
    if (!link || !link->made()) GTEST_SKIP() << "the system makes no links here";
    EXPECT_EQ(n->About(path + "/harmless.txt").back(), "AfterScan:0") << "the member's own bytes were scanned";
    EXPECT_EQ(n->found, std::vector<std::string>{});
    EXPECT_EQ(test::ReadSharedBytes(outside).size(), AntivirusTestFile().size()) << "what the link leads to stays";
    if (!row.before_scan) {
      EXPECT_NE(AnsiToWide(scanned_at), member_path) << "written under a name of its own";
    }
    // The link is all that is left; the member's file went.
    const std::wstring link_at = row.before_scan ? AnsiToWide(scanned_at) : member_path;
    EXPECT_EQ(TempFiles(), std::vector<std::string>{Narrow(link_at.substr(copy.Path(L"tmp\\").size()))});
    link.reset();
    tuvora::test::RemoveLink(link_at);
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_F(ArchiveScanTest, AMemberFileLeftReadOnlyHiddenOrSystemIsStillRemoved) {
  ZipWriter zip;
  zip.Add({"one.txt", "one"});
  zip.Add({"two.txt", "two", true});
  const std::string path = Write(L"attributes.zip", zip.Finish());
  for (const DWORD attributes : {DWORD{FILE_ATTRIBUTE_READONLY}, DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
                                 DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE}}) {
    SCOPED_TRACE(attributes);
    auto n = MakeCounted<ArchiveNotifier>();
    n->attributes_after_extract = attributes;
    n->member_folder = copy.Path(L"tmp\\");
    EXPECT_EQ(engine->ScanFile(path.c_str(), n.Get()), answer::kDone);
    EXPECT_EQ(n->About(path + "/two.txt").back(), "AfterScan:0");
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_F(ArchiveScanTest, AFaultInAMembersScanReachesTheEntryPointAfterEverythingIsPutBack) {
  ZipWriter inner;
  inner.Add({"deep.txt", "deep"});
  ZipWriter outer;
  outer.Add({"inner.zip", inner.Finish()});
  outer.Add({"after.txt", "after"});
  const std::string path = Write(L"fault.zip", outer.Finish());
  auto faulty = MakeCounted<ArchiveNotifier>();
  faulty->throw_on_scan_of = path + "/inner.zip/deep.txt";
  EXPECT_EQ(engine->ScanFile(path.c_str(), faulty.Get()), answer::kException);
  EXPECT_TRUE(faulty->About(path + "/after.txt").empty());  // the walk went no further
  EXPECT_TRUE(TempFiles().empty());
  // The next scan starts from a clean state: its own notifier hears every member.
  const auto n = Scan(path);
  EXPECT_EQ(n->About(path + "/inner.zip/deep.txt").back(), "AfterScan:0");
  EXPECT_EQ(n->About(path + "/after.txt").back(), "AfterScan:0");
  EXPECT_EQ(Last(*n.Get()), "AfterScan:" + path + ":0");
  EXPECT_TRUE(faulty->About(path + "/after.txt").empty());  // the faulty notifier is not kept
}

TEST_F(ArchiveScanTest, EveryFixtureArchiveIsScannedToItsEndWithoutACrash) {
  const std::string folder = test::FixtureFolder("archives");
  int files = 0;
  for (const std::string& name : test::FilesIn(folder)) {
    const std::string path = folder + name;
    SCOPED_TRACE(path);
    const auto n = Scan(path);
    // The container's own AfterScan closes its report, whatever its members gave.
    EXPECT_EQ(Last(*n.Get()).rfind("AfterScan:" + path + ":", 0), 0u) << Last(*n.Get());
    ++files;
  }
  EXPECT_GT(files, 100);
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ArchiveScanTest, ANestedZipBombStopsAtTheBytesOfOneScanAndSaysSo) {
  // 16 x 16 x 16 members of 64 MiB of zeros in 33 KB: 256 GiB if nothing stopped it.
  const std::string path = Narrow(ModuleFolder() + L"testdata\\bombs\\bomb.zip");
  const auto n = Scan(path);
  EXPECT_LE(n->bytes_written, limits::kMaxScanBytes);
  EXPECT_GE(n->bytes_written, limits::kMaxScanBytes / 2);  // it was read up to the bound
  const auto at_bound = std::count_if(n->calls.begin(), n->calls.end(), [](const std::string& c) {
    return c.rfind("AfterScan:", 0) == 0 && c.size() > 5 && c.substr(c.size() - 5) == ":-117";
  });
  EXPECT_GT(at_bound, 0);
  EXPECT_EQ(Last(*n.Get()), "AfterScan:" + path + ":-117");
}

TEST_F(ArchiveScanTest, MembersPastTheCountOfOneScanAreRefusedAndReported) {
  // Two inner ZIPs of 60,000 empty members each; the member with bytes comes last.
  const std::string path = Narrow(ModuleFolder() + L"testdata\\bombs\\many.zip");
  const auto n = Scan(path);
  const std::string late = path + "/second.zip/late.txt";
  EXPECT_EQ(n->About(late), (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:-117", "AfterScan:-117"}));
  EXPECT_EQ(n->About(path + "/first.zip").back(), "AfterScan:0");
  // The walk cut short says so; the outer one took each of its own members.
  EXPECT_EQ(n->About(path + "/second.zip").back(), "AfterScan:-117");
  EXPECT_EQ(Last(*n.Get()), "AfterScan:" + path + ":0");
}

TEST_F(ArchiveScanTest, ArchivesAndMailFilesNestTogetherDownToOneDepth) {
  // level1.zip holds m1.eml, whose attachment is level2.zip holding m2.eml, and so on: every
  // ZIP and every mail file is one level, each ZIP also holds the test file.
  settings->SetScanMail(kTrue);
  constexpr int kPairs = 8;  // 16 levels
  std::string bytes;
  for (int pair = kPairs; pair >= 1; --pair) {
    std::string mail = "From: a@b\r\nSubject: level " + std::to_string(pair) + "\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: multipart/mixed; boundary=xx\r\n\r\n--xx\r\nContent-Type: text/plain\r\n\r\n"
                       "words\r\n";
    if (!bytes.empty()) {
      mail += "--xx\r\nContent-Type: application/zip; name=level" + std::to_string(pair + 1) +
              ".zip\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
              tuvora::mail::testing::Base64(bytes) + "\r\n";
    }
    mail += "--xx--\r\n";
    ZipWriter zip;
    zip.Add({"eicar.com", AntivirusTestFile()});
    zip.Add({std::string("m").append(std::to_string(pair)).append(".eml"), mail});
    bytes = zip.Finish();
  }
  const std::string path = Write(L"level1.zip", bytes);
  const auto n = Scan(path);
  // The opened containers: the ZIPs and the mail files down to the bound, no deeper.
  const auto opened = std::count_if(n->calls.begin(), n->calls.end(),
                                    [](const std::string& c) { return c.rfind("ContainerOpened:", 0) == 0; });
  EXPECT_EQ(opened, limits::kMaxContainerDepth);
  // ZIPs are the odd levels: the test file is found in each ZIP opened.
  EXPECT_EQ(n->found.size(), static_cast<std::size_t>((limits::kMaxContainerDepth + 1) / 2));
  // The first container past the bound is reported with the bound's status.
  const auto refused = std::find_if(n->calls.begin(), n->calls.end(), [](const std::string& c) {
    return c.rfind("AfterScan:", 0) == 0 && c.substr(c.size() - 5) == ":-117";
  });
  ASSERT_NE(refused, n->calls.end());
}

// ---- What an extractor hands its user is read, or reported unread ----

// A scan of a container copied (with the parts beside it) from testdata/containers, with what
// it told of each member.
struct ContainerScan {
  Ref<ArchiveNotifier> notifier;
  std::string path;
  test::MembersSeen seen;
};

ContainerScan ScanContainer(ArchiveScanTest& t, const std::string& name, const std::vector<std::string>& parts = {}) {
  for (const std::string& part : parts)
    t.WriteFile(AnsiToWide(part), FileText(Narrow(test::ContainerFolder()) + part));
  ContainerScan scan;
  scan.path = t.WriteFile(AnsiToWide(name), FileText(Narrow(test::ContainerFolder()) + name));
  scan.notifier = MakeCounted<ArchiveNotifier>();
  auto* seen = &scan.seen;
  const std::string prefix = scan.path + "/";
  scan.notifier->on_member_scan = [seen, prefix](IFileInfo* o) {
    const std::string member = o->GetName();
    if (member.rfind(prefix, 0) == 0)
      seen->scanned[member.substr(prefix.size())].insert(rar::test::Sha256Hex(test::ReadSharedBytes(AnsiToWide(test::PathOf(o)))));
  };
  EXPECT_EQ(t.engine->ScanFile(scan.path.c_str(), scan.notifier.Get()), answer::kDone);
  for (const std::string& call : scan.notifier->calls) {
    if (call.rfind("AfterScan:" + prefix, 0) != 0) continue;
    const std::size_t last = call.rfind(':');
    const std::string member = call.substr(10 + prefix.size(), last - 10 - prefix.size());
    if (member.find('/') == std::string::npos) seen->last_status[member] = std::stoi(call.substr(last + 1));
  }
  return scan;
}

// The ZIPs and ARJ volumes an outside client made: a folder entry holding bytes, bytes before
// the archive (before ZIP64 end records too), a directory that says another method or no size,
// two archives back to back (the second one's directory where the first one's lies too), split
// archives (one whose directory starts on an earlier part) and a member continued over volumes.
// Whatever unzip, 7z, bsdtar or arj x hands its user from them is scanned as those very bytes,
// or reported unread.
TEST_F(ArchiveScanTest, WhatTheReferenceExtractorsHandTheirUserIsReadOrReportedUnread) {
  const auto reference = test::ReferenceExtractions();
  ASSERT_FALSE(reference.empty()) << "extracted.tsv is missing";
  struct Case {
    const char* archive;
    std::vector<std::string> parts;  // beside it
  };
  const Case cases[] = {
      {"folder-data.zip", {}}, {"byte-before.zip", {}}, {"text-before.zip", {}}, {"method.zip", {}},
      {"size0.zip", {}},       {"hidden.zip", {}},      {"twice.zip", {}},       {"same-offset.zip", {}},
      {"zip64-before.zip", {}}, {"split.zip", {"split.z01"}},
      {"many-split.zip", {"many-split.z01", "many-split.z02"}},
      {"vol.arj", {"vol.a01", "vol.a02"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    const auto rows = reference.find(c.archive);
    ASSERT_NE(rows, reference.end());
    const ContainerScan scan = ScanContainer(*this, c.archive, c.parts);
    // Every part is there: nothing an extractor hands its user may be left unread, the member
    // that runs over the parts and volumes of a split archive included.
    test::ExpectReadOrReportedUnread(c.archive, rows->second, scan.seen, /*every_member_read=*/true);
    // Each of them holds the test file, where an extractor sees it or only its local header names it.
    EXPECT_EQ(scan.notifier->found, std::vector<std::string>{scan.path + "/eicar.com:EICAR-Test-File"});
    EXPECT_EQ(Last(*scan.notifier.Get()), "AfterScan:" + scan.path + ":0");
    for (const std::string& part : c.parts) DeleteFileW(copy.Path(AnsiToWide(part)).c_str());
    EXPECT_TRUE(TempFiles().empty());
  }
}

// A ZIP after a program (a self-extractor) keeps the program's type: its record scan only.
TEST_F(ArchiveScanTest, AZipAfterAProgramKeepsTheProgramsType) {
  const ContainerScan scan = ScanContainer(*this, "program-before.zip");
  EXPECT_EQ(scan.notifier->calls,
            (std::vector<std::string>{"BeforeScan:" + scan.path + ":0", "AfterScan:" + scan.path + ":0"}));
}

// Without the parts before it, the last part of a split archive gives what it holds; the member
// that lies on a part that is not there says so.
TEST_F(ArchiveScanTest, ASplitZipsMemberOnAMissingPartIsReportedFromAPreviousVolume) {
  const ContainerScan scan = ScanContainer(*this, "split.zip");
  EXPECT_EQ(scan.notifier->About(scan.path + "/big.bin"),
            (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:-109", "AfterScan:-109"}));
  EXPECT_EQ(scan.notifier->found, std::vector<std::string>{scan.path + "/eicar.com:EICAR-Test-File"});
  EXPECT_EQ(scan.seen.last_status.at("after.txt"), 0);
  EXPECT_EQ(Last(*scan.notifier.Get()), "AfterScan:" + scan.path + ":0");
  EXPECT_TRUE(TempFiles().empty());
}

// The last part of a split archive whose directory starts on an earlier part: without that
// part no member can be named and the archive says so; with it, the members on the parts that
// are there are read and those on the first part say where they are.
TEST_F(ArchiveScanTest, ASplitZipWhoseDirectoryStartsOnAPartNotThereSaysSo) {
  const ContainerScan alone = ScanContainer(*this, "many-split.zip");
  EXPECT_EQ(alone.notifier->calls, (std::vector<std::string>{"BeforeScan:" + alone.path + ":0",
                                                             "ContainerOpened:" + alone.path + ":1",
                                                             "AfterScan:" + alone.path + ":-109"}));
  const ContainerScan directory = ScanContainer(*this, "many-split.zip", {"many-split.z02"});
  ASSERT_EQ(directory.seen.last_status.size(), 251u);
  int missing = 0;
  for (const auto& [member, status] : directory.seen.last_status) {
    if (status == status::kMemberInPreviousVolume) {
      ++missing;
    } else {
      EXPECT_EQ(status, member == "eicar.com" ? 1 : 0) << member;
    }
  }
  EXPECT_GT(missing, 200);  // the members of the first part
  EXPECT_EQ(directory.notifier->found, std::vector<std::string>{directory.path + "/eicar.com:EICAR-Test-File"});
  EXPECT_EQ(Last(*directory.notifier.Get()), "AfterScan:" + directory.path + ":0");
  DeleteFileW(copy.Path(L"many-split.z02").c_str());
  EXPECT_TRUE(TempFiles().empty());
}

// A temp folder named without its final separator still holds the member files: none is
// written beside it.
TEST_F(ArchiveScanTest, ATempFolderWithoutItsFinalSeparatorStillHoldsTheMemberFiles) {
  const std::string folder = Narrow(copy.Path(L"tmp"));
  settings->SetTempFolder(folder.c_str());
  ZipWriter zip;
  zip.Add({"eicar.com", AntivirusTestFile()});
  zip.Add({"notes.txt", "plain words\r\n", true});
  const std::string path = Write(L"separator.zip", zip.Finish());
  auto n = MakeCounted<ArchiveNotifier>();
  std::vector<std::string> paths;
  n->on_member_scan = [&](IFileInfo* o) { paths.push_back(test::PathOf(o)); };
  EXPECT_EQ(engine->ScanFile(path.c_str(), n.Get()), answer::kDone);
  ASSERT_EQ(paths.size(), 2u);
  for (const std::string& p : paths) EXPECT_EQ(p.rfind(folder + "\\", 0), 0u) << p;
  EXPECT_EQ(n->found, std::vector<std::string>{path + "/eicar.com:EICAR-Test-File"});
  for (const wchar_t* beside : {L"tmpeicar.com", L"tmpnotes.txt"})
    EXPECT_EQ(GetFileAttributesW(copy.Path(beside).c_str()), INVALID_FILE_ATTRIBUTES) << Narrow(beside);
  EXPECT_TRUE(TempFiles().empty());
}

// The temp folder is held open only while a walk makes its member files (nested walks
// inside members included), never past the scan, and a temp folder changed between scans
// is the one used.
TEST_F(ArchiveScanTest, TheTempFolderIsHeldOnlyWhileAWalkMakesItsMemberFiles) {
  // Opened without sharing, a folder opens only when nothing else holds it.
  const auto held = [](const std::wstring& folder) {
    const tuvora::win32::KernelHandle alone(CreateFileW(folder.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return !alone.valid();
  };
  ZipWriter inner;
  inner.Add({"inner.txt", "inner words"});
  ZipWriter outer;
  outer.Add({"inner.zip", inner.Finish()});
  outer.Add({"after.txt", "after words"});
  const std::string path = Write(L"held.zip", outer.Finish());
  ASSERT_TRUE(CreateDirectoryW(copy.Path(L"tmp2").c_str(), nullptr));
  for (const wchar_t* folder : {L"tmp", L"tmp2"}) {
    SCOPED_TRACE(Narrow(folder));
    settings->SetTempFolder(Narrow(copy.Path(folder) + L"\\").c_str());
    auto n = MakeCounted<ArchiveNotifier>();
    std::vector<std::string> paths;
    std::vector<bool> held_during;
    n->on_member_scan = [&](IFileInfo* o) {
      paths.push_back(test::PathOf(o));
      held_during.push_back(held(copy.Path(folder)));
    };
    EXPECT_EQ(engine->ScanFile(path.c_str(), n.Get()), answer::kDone);
    ASSERT_EQ(paths.size(), 3u);
    for (const std::string& p : paths) EXPECT_EQ(p.rfind(Narrow(copy.Path(folder) + L"\\"), 0), 0u) << p;
    EXPECT_EQ(held_during, std::vector<bool>(3, true)) << "held while its member files are made";
    EXPECT_FALSE(held(copy.Path(folder)));
    EXPECT_FALSE(held(copy.Path(L"tmp")));
  }
}

// A fault inside the reader for one member (here the RAR stand-in's access violation) costs
// that member, not the request: it is reported with -110 and the walk goes on.
TEST_F(ArchiveScanTest, AFaultInTheReaderForOneMemberIsThatMembersErrorAndTheWalkGoesOn) {
  const std::string path =
      Write(L"fault.rar", RarScript(0, {{0, 0x20, 2, "before.txt", "before"},
                                        {0, 0x20, 2, "faults.txt", "never written", kScriptFault},
                                        {0, 0x20, 2, "eicar.com", AntivirusTestFile()}}));
  const auto n = Scan(path);
  EXPECT_EQ(n->About(path + "/faults.txt"),
            (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:-110", "AfterScan:-110"}));
  EXPECT_EQ(n->found, std::vector<std::string>{path + "/eicar.com:EICAR-Test-File"});
  EXPECT_EQ(Last(*n.Get()), "AfterScan:" + path + ":0");
  EXPECT_TRUE(TempFiles().empty());
}

// The stand-in in place of the ARJ reader too.
class ScriptedArjScanTest : public ArchiveScanTest {
 protected:
  const wchar_t* ArjReader() const override { return L"scripted_unrar.api"; }
};

// A fault while the reader reads a header leaves the reader where no walk can go on from: the
// members before it stand as read, the container says it was not read to its end, and the
// request itself ends as usual.
TEST_F(ScriptedArjScanTest, AFaultWhileTheReaderReadsAHeaderEndsTheWalkAndTheContainerSaysSo) {
  const std::vector<RarLine> lines = {{0, 0x20, 2, "eicar.com", AntivirusTestFile()},
                                      {0, 0x20, 2, "faults.txt", "never read", kScriptHeaderFault},
                                      {0, 0x20, 2, "after.txt", "after"}};
  for (const auto& [file, bytes] : {std::pair<const wchar_t*, std::string>{L"header-fault.arj", ArjScript(lines)},
                                    {L"header-fault.rar", RarScript(0, lines)}}) {
    SCOPED_TRACE(Narrow(file));
    const std::string path = Write(file, bytes);
    const auto n = Scan(path);
    EXPECT_EQ(n->found, std::vector<std::string>{path + "/eicar.com:EICAR-Test-File"});
    EXPECT_TRUE(n->About(path + "/faults.txt").empty());
    EXPECT_TRUE(n->About(path + "/after.txt").empty());
    EXPECT_EQ(Last(*n.Get()), "AfterScan:" + path + ":" + std::to_string(status::kContainerDamaged));
  }
  EXPECT_TRUE(TempFiles().empty());
}

// A reader that asks for held destinations is handed, for each member it writes, the handle
// the engine holds on the very file it made for that member (empty, at the destination's name),
// and nothing for any other name; what it wrote through that handle is what is scanned.
TEST_F(ScriptedArjScanTest, AReaderThatAsksForHeldDestinationsWritesEachMemberThroughTheFileMadeForIt) {
  const std::vector<RarLine> lines = {{0, 0x20, 2, "eicar.com", AntivirusTestFile()},
                                      {0, 0x20, 2, "notes.txt", "plain words"}};
  using Offers = void (*)(std::int32_t*, std::int32_t*);
  struct Row {
    const wchar_t* file;
    std::string bytes;
    const wchar_t* reader;  // the module the stand-in was loaded as
  };
  const Row rows[] = {{L"held.rar", RarScript(0, lines, true), L"unrar.api"},
                      {L"held.arj", ArjScript(lines, true), L"unarj.api"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.file));
    const std::string path = Write(row.file, row.bytes);
    const auto n = Scan(path);
    EXPECT_EQ(n->found, std::vector<std::string>{path + "/eicar.com:EICAR-Test-File"});
    EXPECT_EQ(n->About(path + "/notes.txt").back(), "AfterScan:0");
    const HMODULE reader = GetModuleHandleW(row.reader);
    ASSERT_NE(reader, nullptr);
    const auto offers = tuvora::ProcAddress<Offers>(reader, "ScriptHeldOffers");
    ASSERT_NE(offers, nullptr);
    std::int32_t offered = -1, other_refused = -1;
    offers(&offered, &other_refused);
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(other_refused, 2);
  }
  EXPECT_TRUE(TempFiles().empty());
}

// The shipped RAR reader in place of the stand-in.
class RealRarScanTest : public ArchiveScanTest {
 protected:
  const wchar_t* RarReader() const override { return L"unrar.api"; }
};

std::string StoredRar(RarVersion version, const std::vector<RarMember>& members) {
  RarWriter writer(version);
  for (const RarMember& m : members) writer.Add(m);
  return writer.Finish();
}

TEST_F(RealRarScanTest, TheTestFileIsFoundInStoredRar4AndRar5Archives) {
  const std::vector<std::string> clean = {"BeforeExtract:0", "AfterExtract:0", "BeforeScan:0", "AfterScan:0"};
  for (const RarVersion version : {RarVersion::k4, RarVersion::k5}) {
    const std::wstring file = version == RarVersion::k4 ? L"stored4.rar" : L"stored5.rar";
    SCOPED_TRACE(Narrow(file));
    const std::string path =
        Write(file, StoredRar(version, {{"before.txt", "before"}, {"eicar.com", AntivirusTestFile()},
                                        {"after.txt", "after"}}));
    const auto n = Scan(path);
    EXPECT_EQ(n->found, std::vector<std::string>{path + "/eicar.com:EICAR-Test-File"});
    EXPECT_EQ(n->About(path + "/before.txt"), clean);
    EXPECT_EQ(n->About(path + "/after.txt"), clean);
    EXPECT_EQ(Last(*n.Get()), "AfterScan:" + path + ":0");
  }
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(RealRarScanTest, AMemberWithAnOemNameIsWrittenWhereItIsScanned) {
  if (GetOEMCP() != 437 || GetACP() != 1252) GTEST_SKIP() << "needs OEM 437 and ANSI 1252";
  // 0x8E is A-umlaut in 437 (0xC4 in 1252; 0x8E there is Z-caron, another file).
  const std::string path =
      Write(L"oem4.rar", StoredRar(RarVersion::k4, {{"\x8e" "icar.com", AntivirusTestFile()}, {"after.txt", "after"}}));
  const auto n = Scan(path);
  EXPECT_EQ(n->found, std::vector<std::string>{path + "/\xC4" "icar.com:EICAR-Test-File"});
  EXPECT_EQ(n->About(path + "/after.txt").back(), "AfterScan:0");
}

TEST_F(RealRarScanTest, TheUnicodeNamedFixtureGivesItsThreeMembersAndLeavesNoFileBehind) {
  // Names outside both code pages: each member is written where it is scanned, or says why not.
  const std::string path = test::FixtureFolder("archives") + "rar5_unicode.rar";
  const auto n = Scan(path);
  auto count = [&](const std::string& prefix, const std::string& suffix) {
    return std::count_if(n->calls.begin(), n->calls.end(), [&](const std::string& c) {
      return c.rfind(prefix + path + "/", 0) == 0 && c.size() >= suffix.size() &&
             c.compare(c.size() - suffix.size(), suffix.size(), suffix) == 0;
    });
  };
  EXPECT_EQ(count("BeforeExtract:", ""), 3);
  EXPECT_GE(count("AfterScan:", ":0"), 2);  // the two files of 13 bytes; the third is a link
  EXPECT_EQ(Last(*n.Get()), "AfterScan:" + path + ":0");
}

TEST_F(RealRarScanTest, AStoredMemberWhoseBytesDoNotMatchItsCrcIsReportedAsBadData) {
  for (const RarVersion version : {RarVersion::k4, RarVersion::k5}) {
    const std::wstring file = version == RarVersion::k4 ? L"changed4.rar" : L"changed5.rar";
    SCOPED_TRACE(Narrow(file));
    std::string bytes = StoredRar(version, {{"m.txt", "damaged"}});
    bytes[bytes.find("damaged")] = 'D';
    const std::string path = Write(file, bytes);
    const auto n = Scan(path);
    EXPECT_EQ(n->About(path + "/m.txt"),
              (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:-111", "AfterScan:-111"}));
  }
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(RealRarScanTest, ARar5InsideAZipJoinsThreeNames) {
  ZipWriter outer;
  outer.Add({"inner.rar", StoredRar(RarVersion::k5, {{"file.exe", AntivirusTestFile()}})});
  outer.Add({"after.txt", "after"});
  const std::string path = Write(L"rar-in.zip", outer.Finish());
  const auto n = Scan(path);
  const std::string in = path + "/inner.rar";
  EXPECT_EQ(n->found, std::vector<std::string>{in + "/file.exe:EICAR-Test-File"});
  const auto inner = n->About(in);
  ASSERT_EQ(inner.size(), 5u);
  EXPECT_EQ(inner[3].rfind("ContainerOpened:", 0), 0u);
  EXPECT_EQ(inner.back(), "AfterScan:0");
  EXPECT_EQ(n->About(path + "/after.txt").back(), "AfterScan:0");
  EXPECT_EQ(Last(*n.Get()), "AfterScan:" + path + ":0");
  EXPECT_TRUE(TempFiles().empty());
}

// The shipped reader writes out the bytes of an entry marked as a folder, RAR 4 and RAR 5.
TEST_F(RealRarScanTest, AFolderEntryThatHoldsBytesIsScanned) {
  for (const RarVersion version : {RarVersion::k4, RarVersion::k5}) {
    const std::wstring file = version == RarVersion::k4 ? L"folder4.rar" : L"folder5.rar";
    SCOPED_TRACE(Narrow(file));
    RarMember folder{"marked.com", AntivirusTestFile()};
    folder.folder = true;
    RarMember empty{"dir", ""};
    empty.folder = true;
    const std::string path = Write(file, StoredRar(version, {folder, empty, {"after.txt", "after"}}));
    const auto n = Scan(path);
    EXPECT_EQ(n->found, std::vector<std::string>{path + "/marked.com:EICAR-Test-File"});
    EXPECT_TRUE(n->About(path + "/dir").empty());
    EXPECT_EQ(n->About(path + "/after.txt").back(), "AfterScan:0");
    EXPECT_EQ(Last(*n.Get()), "AfterScan:" + path + ":0");
  }
  EXPECT_TRUE(TempFiles().empty());
}

// A volume set is walked across its volumes, as the reader follows them through the volume
// callback: the member that runs from the first volume into the next ones and the one that
// begins in a later volume are both read as their bytes. No tool here unpacks these volumes
// (bsdtar reads the first one alone and writes other bytes), so the bytes are held to the
// sizes and CRC-32s the archive's headers give, as `7z l -slt` lists them.
TEST_F(RealRarScanTest, AVolumeSetIsWalkedAcrossItsVolumes) {
  const std::string path = test::FixtureFolder("archives") + "rar5_multiarchive.part01.rar";
  auto n = MakeCounted<ArchiveNotifier>();
  std::map<std::string, std::pair<std::size_t, std::uint32_t>> scanned;  // size and CRC-32 by member name
  n->on_member_scan = [&](IFileInfo* o) {
    const std::vector<std::uint8_t> bytes = test::ReadSharedBytes(AnsiToWide(test::PathOf(o)));
    const auto crc = static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    scanned[o->GetName()] = {bytes.size(), crc};
  };
  EXPECT_EQ(engine->ScanFile(path.c_str(), n.Get()), answer::kDone);
  const std::string inside = path + "/home\\antek\\temp\\build\\unrar5\\libarchive\\bin\\";
  struct Listed {
    const char* member;
    std::size_t size;
    std::uint32_t crc;
  };
  for (const Listed& m : {Listed{"bsdcat_test", 144608, 0x35277473}, Listed{"bsdtar_test", 365672, 0xE59665F8}}) {
    SCOPED_TRACE(m.member);
    EXPECT_EQ(n->About(inside + m.member),
              (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:0", "BeforeScan:0", "AfterScan:0"}));
    EXPECT_EQ(scanned[inside + m.member], std::make_pair(m.size, m.crc));
  }
  EXPECT_EQ(Last(*n.Get()), "AfterScan:" + path + ":0");
  EXPECT_TRUE(TempFiles().empty());
}

// A member of a solid archive that the client declines is passed over (the reader unpacks it
// into nothing), and the members after it are still scanned.
TEST_F(RealRarScanTest, DecliningAMemberOfASolidArchiveStillScansTheRest) {
  const std::string path = Write(L"solid.rar", FileText(test::FixtureFolder("archives") + "rar5_solid.rar"));
  auto n = MakeCounted<ArchiveNotifier>();
  n->decline = {path + "/test3.bin"};
  EXPECT_EQ(engine->ScanFile(path.c_str(), n.Get()), answer::kDone);
  const std::vector<std::string> scanned = {"BeforeExtract:0", "AfterExtract:0", "BeforeScan:0", "AfterScan:0"};
  for (const char* member : {"test.bin", "test1.bin", "test2.bin", "test4.bin", "test5.bin", "test6.bin"})
    EXPECT_EQ(n->About(path + "/" + member), scanned) << member;
  EXPECT_EQ(n->About(path + "/test3.bin"),
            (std::vector<std::string>{"BeforeExtract:0", "AfterExtract:-21", "AfterScan:-21"}));
  EXPECT_EQ(Last(*n.Get()), "AfterScan:" + path + ":0");
  EXPECT_TRUE(TempFiles().empty());
}

// RAR 2.9's strongest setting packs text with PPMd: those members are read and scanned like
// any other, not reported as an unsupported method.
TEST_F(RealRarScanTest, PpmdCompressedMembersAreReadAndScanned) {
  const std::string path = test::FixtureFolder("archives") + "rar_compress_best.rar";
  auto n = Scan(path);
  for (std::string& call : n->calls) std::replace(call.begin(), call.end(), '\\', '/');
  const std::vector<std::string> scanned = {"BeforeExtract:0", "AfterExtract:0", "BeforeScan:0", "AfterScan:0"};
  for (const char* member : {"LibarchiveAddingTest.html", "testdir/LibarchiveAddingTest.html", "testdir/test.txt"}) {
    std::string key = path + "/" + member;
    std::replace(key.begin(), key.end(), '\\', '/');
    EXPECT_EQ(n->About(key), scanned) << member;
  }
  EXPECT_EQ(Last(*n.Get()).substr(Last(*n.Get()).rfind(':')), ":0");
  EXPECT_TRUE(TempFiles().empty());
}

// Every member bsdtar extracted cleanly from a fixture RAR (MANIFEST.tsv; ASCII names, no
// links) is reported by the walk and ends with its own AfterScan; every RAR ends its report.
// Where bsdtar names a member otherwise, the name the reader gives is used: bsdtar adds a
// file version as ";N", and it took the ZIP stored in one RAR for the archive itself.
TEST_F(RealRarScanTest, EveryFixtureRarIsWalkedToItsEndAndReportsItsMembers) {
  const std::string folder = test::FixtureFolder("archives");
  std::ifstream manifest(folder + "MANIFEST.tsv");
  ASSERT_TRUE(manifest) << folder;
  std::vector<std::pair<std::string, std::string>> expected;  // archive, member
  std::string line;
  std::getline(manifest, line);
  while (std::getline(manifest, line)) {
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
      const std::size_t tab = line.find('\t', at);
      fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    if (fields.size() < 5 || fields[0].size() < 4 || fields[0].substr(fields[0].size() - 4) != ".rar") continue;
    const bool ascii = std::all_of(fields[1].begin(), fields[1].end(),
                                   [](unsigned char c) { return c > 0x20 && c < 0x7F; });
    if (!fields[4].empty() || !ascii || fields[2] == "special" || fields[2] == "-") continue;
    std::string member = fields[1];
    if (const auto version = member.rfind(';'); version != std::string::npos) member.resize(version);
    if (fields[0] == "rar5_zip_in_rar.rar") member = "payload/inner.zip/" + member;
    expected.emplace_back(fields[0], member);
  }
  ASSERT_GT(expected.size(), 30u);
  int archives = 0;
  for (const std::string& name : test::FilesIn(folder)) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".rar") continue;
    const std::string path = folder + name;
    SCOPED_TRACE(path);
    auto n = Scan(path);
    EXPECT_EQ(Last(*n.Get()).rfind("AfterScan:" + path + ":", 0), 0u) << Last(*n.Get());
    for (std::string& call : n->calls) std::replace(call.begin(), call.end(), '\\', '/');
    for (const auto& [archive, member] : expected) {
      if (archive != name) continue;
      std::string key = path + "/" + member;
      std::replace(key.begin(), key.end(), '\\', '/');
      const auto about = n->About(key);
      EXPECT_FALSE(about.empty()) << member;
      if (!about.empty()) {
        EXPECT_EQ(about.back().rfind("AfterScan:", 0), 0u) << member << " " << about.back();
      }
    }
    ++archives;
  }
  EXPECT_GT(archives, 80);
  EXPECT_TRUE(TempFiles().empty());
}

}  // namespace
}  // namespace zarnkit
