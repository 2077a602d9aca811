// Loading signature bases and base lists into the categories, with a
// scripted signature check.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <new>

#include "engine/api/engine_paths.h"
#include "engine/api/win_text.h"
#include "engine/bases/base_container.h"
#include "engine/pipeline/file_facts.h"
#include "engine/pipeline/scan_pipeline.h"
#include "engine/pipeline/tests/pipeline_fakes.h"
#include "engine/testing/allocation_probe.h"
#include "tools/mkbase/base_writer.h"

namespace zarnkit {
namespace {

using testing::Kernel;

// The ANSI path is widened before opening, and the stream's state is never checked. A failed write
// therefore shows only later, as an unexpected LoadBase answer.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(AnsiToWide(path).c_str(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A base whose records have these type codes, and `extra` bytes of a cut record.
std::vector<uint8_t> BaseOf(const std::vector<uint8_t>& file_types, const std::string& version, size_t extra = 0) {
  std::vector<SignatureRecord> records;
  for (uint8_t code : file_types) {
    SignatureFields f;
    f.type_code = code;
    f.name = "Type" + std::to_string(code);
    f.page1 = 1;
    f.length1 = 20;
    records.push_back(MakeSignatureRecord(f));
  }
  std::vector<uint8_t> body = JoinRecords(records);
  // The `extra` bytes of 0x5A go after the last whole record, so the body ends in a record cut
  // short.
  body.resize(body.size() + extra, 0x5A);
  return MakeBaseFile("Zarn test base", {2025, 6, 7, 8, 9, 10}, version, tuvora::ByteView(body.data(), body.size()));
}

// A version 4.00 base of 270 bytes: banner, a size word declaring `declared` bytes, and 16
// zero bytes of stream. Zero bits decode to 1,000,010 bytes exactly, so a decoder that went on
// reading zero bits past the end would accept that declaration.
std::vector<uint8_t> ShortLzhufBase(uint32_t declared) {
  // A 4.00 base built with an empty body, then cut back to the banner so only the size word and
  // zero stream follow.
  std::vector<uint8_t> file = MakeBaseFile("Zarn test base", {2025, 6, 7, 8, 9, 10}, "4.00", tuvora::ByteView());
  file.resize(kBaseBannerSize);
  // The size word is stored low byte first. For example, 64u << 20 (0x04000000) is pushed as 00 00
  // 00 04.
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(declared >> (8 * i)));
  file.resize(270, 0);
  return file;
}

// Every test starts from a reset kernel script, a scratch folder under the system temp folder and
// a pipeline with the signature check on. The fake settings and bases are shared by every pipeline
// MakePipeline builds, so a second pipeline loads into the same bases list.
class BaseLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Kernel() = testing::KernelScript{};
    folder = WideToAnsi(GetSystemTempFolder()) + "zarn_base_loading\\";
    CreateDirectoryW(AnsiToWide(folder).c_str(), nullptr);
    CreateDirectoryW(AnsiToWide(folder + "Base").c_str(), nullptr);
    pipeline = MakePipeline(true);
  }
  void TearDown() override {
    // Only these file names are removed. If a test leaves any other file behind, RemoveDirectoryW
    // fails without notice and the folder stays.
    for (const char* f : {"a.AVB", "b.AVB", "bad.AVB", "big.AVB", "zarn.set", "Base\\a.AVB"})
      DeleteFileW(AnsiToWide(folder + f).c_str());
    RemoveDirectoryW(AnsiToWide(folder + "Base").c_str());
    RemoveDirectoryW(AnsiToWide(folder).c_str());
  }
  std::unique_ptr<ZarnPipeline> MakePipeline(bool with_signature_check) {
    EngineServices services;
    services.settings = settings.Get();
    services.bases = bases.Get();
    return std::make_unique<ZarnPipeline>(services,
                                          [with_signature_check] { return testing::ScriptedPlugins(with_signature_check); });
  }
  // This is a linear search by category name. It returns -1 when no category has that name, so a
  // misspelt name fails the comparison instead of passing as 0.
  int32_t CategoryRecords(const char* name) {
    IFileTypes* types = pipeline->FileTypes();
    for (int32_t i = 0; i < types->GetCount(); ++i) {
      Ref<IFileType> category;
      types->GetItem(i, category.Put());
      if (std::string(category->GetName()) == name) return category->GetRecordCount();
    }
    return -1;
  }
  int32_t AllRecords() {
    int32_t total = 0;
    IFileTypes* types = pipeline->FileTypes();
    for (int32_t i = 0; i < types->GetCount(); ++i) {
      Ref<IFileType> category;
      types->GetItem(i, category.Put());
      total += category->GetRecordCount();
    }
    return total;
  }

  std::string folder;
  Ref<testing::FakeSettings> settings = MakeCounted<testing::FakeSettings>();
  Ref<testing::FakeBases> bases = MakeCounted<testing::FakeBases>();
  std::unique_ptr<ZarnPipeline> pipeline;
};

TEST_F(BaseLoadingTest, LoadBaseAnswersForMissingRefusedInvalidAndGoodFiles) {
  WriteFile(folder + "a.AVB", BaseOf({2}, "4.00"));
  WriteFile(folder + "b.AVB", BaseOf({2}, "4.40"));
  auto bad = BaseOf({2}, "4.40");
  // One bit is flipped inside the body of an otherwise good 4.40 base. The copy must be refused as
  // invalid.
  bad[280] ^= 1;
  WriteFile(folder + "bad.AVB", bad);
  EXPECT_EQ(pipeline->LoadBase((folder + "missing.AVB").c_str()), answer::kBaseMissing);
  // A folder path gives the same answer as a missing file.
  EXPECT_EQ(pipeline->LoadBase(folder.c_str()), answer::kBaseMissing) << "a folder is not a base";
  EXPECT_EQ(pipeline->LoadBase((folder + "bad.AVB").c_str()), answer::kBaseInvalid);
  // The scripted kernel rejects the signature of a well-formed base, so the answer is
  // kBaseSignatureFailed rather than kBaseInvalid.
  Kernel().signature_valid = false;
  EXPECT_EQ(pipeline->LoadBase((folder + "a.AVB").c_str()), answer::kBaseSignatureFailed);
  Kernel().signature_valid = true;
  EXPECT_EQ(MakePipeline(false)->LoadBase((folder + "a.AVB").c_str()), answer::kBaseSignatureFailed);
  // Neither refused load added an entry to the bases.
  EXPECT_EQ(bases->GetCount(), 0);
  EXPECT_EQ(pipeline->LoadBase((folder + "a.AVB").c_str()), answer::kBaseLoaded);
  EXPECT_EQ(pipeline->LoadBase((folder + "b.AVB").c_str()), answer::kBaseLoaded);
  ASSERT_EQ(bases->GetCount(), 2);
  EXPECT_EQ(std::string(bases->items[0]->GetDescription()), "4.00");
  EXPECT_EQ(std::string(bases->items[1]->GetDescription()), "4.40");
  EXPECT_EQ(std::string(bases->items[1]->GetFileName()), folder + "b.AVB");
  // Only the date part of the banner's time stamp is compared, converted to DOS form. The time
  // fields passed to MakeBaseFile are not checked.
  EXPECT_EQ(bases->items[1]->GetDate(), DateValueToDos(DateValue(2025, 6, 7)));
}

TEST_F(BaseLoadingTest, MalformedBasesAreInvalidAndLeaveNothingLoaded) {
  const auto lzh = BaseOf({2, 25}, "4.00");
  const auto apl = BaseOf({2, 25}, "4.40");
  struct Row {
    const char* what;
    std::vector<uint8_t> file;
  } rows[] = {
      {"cut inside the banner", std::vector<uint8_t>(lzh.begin(), lzh.begin() + 200)},
      {"banner only", std::vector<uint8_t>(lzh.begin(), lzh.begin() + 250)},
      {"huge declared LZHUF size", lzh},
      {"aPLib packed data with a wrong CRC", apl},
      {"aPLib block cut short", std::vector<uint8_t>(apl.begin(), apl.begin() + 280)},
      {"empty file", {}},
      {"270 bytes declaring 64 MiB", ShortLzhufBase(64u << 20)},
      {"270 bytes declaring what missing bits would decode to", ShortLzhufBase(1000010)},
  };
  // These edits are made after the rows are copied, so lzh and apl stay intact. Row 2 gets a huge
  // declared size and row 3 a corrupted packed byte, so its CRC no longer matches.
  rows[2].file[253] = 0x7F;
  rows[3].file[280] ^= 0x40;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    WriteFile(folder + "bad.AVB", row.file);
    EXPECT_EQ(pipeline->LoadBase((folder + "bad.AVB").c_str()), answer::kBaseInvalid);
  }
  EXPECT_EQ(bases->GetCount(), 0);
  EXPECT_EQ(AllRecords(), 0);
}

// The 2 MiB file cannot be read under a probe that fails allocations from 1 MiB, so LoadBase must
// let std::bad_alloc out. No bases entry may be left behind.
TEST_F(BaseLoadingTest, ABaseThatDoesNotFitInMemoryLeavesNoHandleOpen) {
  const std::string path = folder + "big.AVB";
  WriteFile(path, std::vector<uint8_t>(2u << 20, 0));
  {
    testing::AllocationProbe probe;
    // The probe ends with this block, so the CreateFileW and DeleteFileW checks below run with
    // normal allocation.
    probe.FailFrom(1u << 20);  // the file's bytes do not fit
    EXPECT_THROW(pipeline->LoadBase(path.c_str()), std::bad_alloc);
  }
  // Nothing holds the file: it opens with no sharing at all, and it can be deleted.
  const HANDLE alone = CreateFileW(AnsiToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(alone, INVALID_HANDLE_VALUE) << GetLastError();
  if (alone != INVALID_HANDLE_VALUE) CloseHandle(alone);
  EXPECT_TRUE(DeleteFileW(AnsiToWide(path).c_str()));
  EXPECT_EQ(bases->GetCount(), 0);
}

TEST_F(BaseLoadingTest, RecordsGoToTheCategoryOfTheirTypeAndUnownedOnesAreDropped) {
  // Five records of types 2, 2, 25, 19 and 200, plus 5 cut bytes. Only "Win32 Executable" (2
  // records) and "MSDOS COM" (1 record) take any of them, so 3 are placed while the entry still
  // reports all 5.
  WriteFile(folder + "a.AVB", BaseOf({2, 2, 25, 19, 200}, "4.40", 5));
  ASSERT_EQ(pipeline->LoadBase((folder + "a.AVB").c_str()), answer::kBaseLoaded);
  EXPECT_EQ(bases->items[0]->GetRecordCount(), 5) << "dropped records still count in the entry";
  EXPECT_EQ(CategoryRecords("Win32 Executable"), 2);
  EXPECT_EQ(CategoryRecords("MSDOS COM"), 1);
  EXPECT_EQ(AllRecords(), 3);
  Ref<IFileType> category;
  pipeline->FileTypes()->GetItem(0, category.Put());
  // Index 1 of the first category is a Type2 record. Index 7 is past the end and gives an empty
  // name rather than failing.
  EXPECT_EQ(std::string(category->GetRecordName(1)), "Type2");
  EXPECT_EQ(std::string(category->GetRecordName(7)), "");
  // Loading the same base again doubles its records; ClearBases drops everything.
  ASSERT_EQ(pipeline->LoadBase((folder + "a.AVB").c_str()), answer::kBaseLoaded);
  EXPECT_EQ(CategoryRecords("Win32 Executable"), 4);
  pipeline->ClearBases();
  EXPECT_EQ(AllRecords(), 0);
  EXPECT_EQ(bases->GetCount(), 0);
}

TEST_F(BaseLoadingTest, AListLoadsItsLinesBesideItselfOrWhereTheyPoint) {
  WriteFile(folder + "Base\\a.AVB", BaseOf({2}, "4.00"));
  WriteFile(folder + "b.AVB", BaseOf({25, 25}, "4.40"));
  // The list mixes a relative line with a forward slash, a ';' line, a ':' line, a blank line, an
  // absolute path and a file that does not exist. Only a.AVB and b.AVB load, so the count is 2 and
  // the records are 1 + 2 = 3.
  WriteText(folder + "zarn.set", "Base/a.AVB\r\n;comment\r\n:old.AVB\r\n\r\n" + folder + "b.AVB\r\nmissing.AVB\r\n");
  EXPECT_EQ(pipeline->LoadBaseList((folder + "zarn.set").c_str()), 2);
  // The relative line is joined to the list's own folder as written, forward slash included.
  EXPECT_EQ(std::string(bases->items[0]->GetFileName()), folder + "Base/a.AVB");
  EXPECT_EQ(AllRecords(), 3);
  pipeline->ClearBases();
  EXPECT_EQ(pipeline->LoadBaseList((folder + "zarn.set").c_str()), 2);
  EXPECT_EQ(AllRecords(), 3) << "the same records as the first load";

  pipeline->ClearBases();
  // With every signature rejected, the list loads nothing. A list that does not exist also answers
  // 0 rather than an error.
  Kernel().signature_valid = false;
  EXPECT_EQ(pipeline->LoadBaseList((folder + "zarn.set").c_str()), 0);
  EXPECT_EQ(pipeline->LoadBaseList((folder + "none.set").c_str()), 0);
  EXPECT_EQ(AllRecords(), 0);
}

TEST_F(BaseLoadingTest, DefaultBasesComeFromTheInstallFolderOrElseFromTheDriveRoot) {
  const wchar_t* key = L"Software\\Brivane Labs\\Zarn4";
  // The key is removed first so the no-key branch is taken even if an earlier run left it behind.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, key);
  WriteFile(folder + "a.AVB", BaseOf({2}, "4.40"));
  WriteText(folder + "zarn.set", "a.AVB\r\n");

  // No key: the list is "\zarn.set", at the root of the current drive.
  wchar_t previous[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(AnsiToWide(folder).c_str()));
  // The drive root is the first three characters of the folder, such as "C:\". This assumes the
  // system temp folder sits on a lettered drive.
  const std::wstring root_list = AnsiToWide(folder.substr(0, 3)) + L"zarn.set";
  DeleteFileW(root_list.c_str());
  EXPECT_EQ(pipeline->LoadDefaultBases(), 0) << "no list at the drive root";
  // The same absolute line appears twice and loads twice, so the answer and the bases count are
  // both 2.
  WriteText(WideToAnsi(root_list), folder + "a.AVB\r\n" + folder + "a.AVB\r\n");
  EXPECT_EQ(pipeline->LoadDefaultBases(), 2);
  EXPECT_EQ(bases->GetCount(), 2);
  if (bases->GetCount() > 0) {
    EXPECT_EQ(std::string(bases->items[0]->GetFileName()), folder + "a.AVB");
  }
  pipeline->ClearBases();
  SetCurrentDirectoryW(previous);
  DeleteFileW(root_list.c_str());

  // The installation's key: its folder's list, with or without a trailing backslash.
  HKEY opened = nullptr;
  // The key is written under HKEY_LOCAL_MACHINE, so the test needs rights to create it there.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr),
            ERROR_SUCCESS);
  auto set_path = [&](const std::string& path) {
    const std::wstring value = AnsiToWide(path);
    RegSetValueExW(opened, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  };
  set_path("relative\\folder");
  EXPECT_EQ(pipeline->LoadDefaultBases(), 0) << "a folder that is not an absolute local path is not followed";
  // The folder is given once without its trailing backslash and once with it. Both must lead to
  // the same list and load 1 base.
  set_path(folder.substr(0, folder.size() - 1));  // without its trailing backslash
  EXPECT_EQ(pipeline->LoadDefaultBases(), 1);
  set_path(folder);
  EXPECT_EQ(pipeline->LoadDefaultBases(), 1);
  RegCloseKey(opened);
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, key);
}

}  // namespace
}  // namespace zarnkit
