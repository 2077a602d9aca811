// kernel40.dll through its exports: typing files, the page area, kernel-data matching and
// the disinfection methods (only on the file typed or scanned, and into a quarantine that is
// no link), with every handle closed afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/tests/test_registry.h"
#include "common/win32/owned_handle.h"
#include "common/win32/proc_address.h"
#include "engine/api/plugin_abi.h"
#include "common/tests/win_test_support.h"
#include "plugins/kernel/tests/samples.h"

namespace zarnkit {
namespace {

using test::Narrow;
using test::ReadBytes;
using test::WriteBytes;
namespace samples = kernel::samples;

using RestoreFn = std::int32_t (*)(const char* record, std::uint16_t* status);

// Each test loads kernel40.dll afresh from the test module's folder and resolves eight exports.
// The quarantine folder is pointed into the scratch folder before the load.
class Kernel : public ::testing::Test {
 protected:
  // A failed ASSERT here only leaves SetUp, but gtest then skips the test body, so no test runs
  // with a null function pointer.
  void SetUp() override {
    SetEnvironmentVariableW(L"ZARNKIT_QUARANTINE_DIR", (scratch_.path() + L"quarantine").c_str());
    library_.reset(LoadLibraryW((test::ModuleFolder() + L"kernel40.dll").c_str()));
    ASSERT_TRUE(library_.valid());
    type_ = tuvora::ProcAddress<KernelGetFileType4Fn>(library_.get(), "_GetFileType4");
    pages_ = tuvora::ProcAddress<KernelPagesToAPI4Fn>(library_.get(), "_PagesToAPI4");
    seek_ = tuvora::ProcAddress<KernelGetSeekOnBaseFn>(library_.get(), "_GetSeekOnBase");
    disinfect_ = tuvora::ProcAddress<KernelExecDisinfectMethodFn>(library_.get(), "_ExecDisinfectMethod");
    restore_ = tuvora::ProcAddress<RestoreFn>(library_.get(), "_RestoreQuarantined4");
    identity_ = tuvora::ProcAddress<KernelGetFileIdentity4Fn>(library_.get(), "_GetFileIdentity4");
    disinfect_scanned_ = tuvora::ProcAddress<KernelExecDisinfectScanned4Fn>(library_.get(), "_ExecDisinfectScanned4");
    type_held_ = tuvora::ProcAddress<KernelGetFileTypeHeld4Fn>(library_.get(), "_GetFileTypeHeld4");
    ASSERT_TRUE(type_ && pages_ && seek_ && disinfect_ && restore_ && identity_ && disinfect_scanned_ && type_held_);
  }
  // Unloading first drops whatever the kernel remembers of the last file typed, so the next test
  // starts with nothing typed. A null value removes the variable.
  void TearDown() override {
    library_.reset();
    SetEnvironmentVariableW(L"ZARNKIT_QUARANTINE_DIR", nullptr);
  }

  std::wstring Write(const wchar_t* name, const samples::Bytes& bytes) {
    const std::wstring path = scratch_.path() + name;
    WriteBytes(path, bytes);
    return path;
  }
  // Types a file; answers (type code, status).
  std::pair<int, std::uint16_t> Type(const std::wstring& path) {
    // Sentinel values show whether the kernel wrote each output. The return value and the size are
    // ignored here.
    std::uint8_t code = 0xFF, reserved = 0xFF;
    std::uint32_t size = 0;
    std::uint16_t status = 0xFFFF;
    type_(Narrow(path).c_str(), 0, &code, &size, &reserved, &status);
    return {code, status};
  }
  std::vector<std::uint8_t> Pages() {
    // Filled with 0xCC, so any zero in the result was written by the kernel, not left over from
    // the vector's initial contents.
    std::vector<std::uint8_t> area(kPageAreaSize, 0xCC);
    pages_(area.data());
    return area;
  }
  // Types the file first, as the engine does right before a disinfection.
  std::uint16_t Disinfect(const std::wstring& path, const SignatureRecord& record) {
    Type(path);
    return DisinfectTyped(path, record);
  }
  // Skips the typing, so tests can disinfect after typing some other file, or after typing nothing
  // at all.
  std::uint16_t DisinfectTyped(const std::wstring& path, const SignatureRecord& record) {
    std::uint16_t status = 0xFFFF;
    disinfect_(Narrow(path).c_str(), &record, &status);
    return status;
  }
  std::uint16_t DisinfectScanned(const std::wstring& path, const SignatureRecord& record, const FileIdentity& scanned) {
    std::uint16_t status = 0xFFFF;
    disinfect_scanned_(Narrow(path).c_str(), &record, &scanned, &status);
    return status;
  }
  // DeleteFileW fails while a handle opened without delete sharing is still open, so success shows
  // the kernel closed its own. The file is gone afterwards.
  static bool Deletable(const std::wstring& path) { return DeleteFileW(path.c_str()) != 0; }

  test::ScratchFolder scratch_{L"kernel"};
  tuvora::win32::Module library_;
  KernelGetFileType4Fn type_ = nullptr;
  KernelPagesToAPI4Fn pages_ = nullptr;
  KernelGetSeekOnBaseFn seek_ = nullptr;
  KernelExecDisinfectMethodFn disinfect_ = nullptr;
  RestoreFn restore_ = nullptr;
  KernelGetFileIdentity4Fn identity_ = nullptr;
  KernelExecDisinfectScanned4Fn disinfect_scanned_ = nullptr;
  KernelGetFileTypeHeld4Fn type_held_ = nullptr;
};

// Page n starts (n - 1) * kPageSize bytes into the area. For example, page(2) is area + kPageSize.
// Page 1 holds the whole file from offset 0. Pages 2 and 6 both show "ENTRY", page 6 at offset
// 0x10. Page 5 holds 100 'O' bytes and then zeros.
TEST_F(Kernel, TypesAFileAndFillsItsPagesByThePageMapWithZerosBeyondTheFile) {
  const auto file = samples::Pe(0x1010, 100);
  const std::wstring path = Write(L"app.exe", file);
  EXPECT_EQ(Type(path), std::make_pair(static_cast<int>(type_code::kWin32Exe), kernel_status::kOk));
  const auto area = Pages();
  auto page = [&](int n) { return area.data() + (n - 1) * kPageSize; };
  EXPECT_EQ(std::memcmp(page(1), file.data(), file.size()), 0);
  EXPECT_EQ(page(1)[file.size()], 0);  // zero-filled after the end of the file
  EXPECT_EQ(std::memcmp(page(2), "ENTRY", 5), 0);
  EXPECT_EQ(std::memcmp(page(6) + 0x10, "ENTRY", 5), 0);
  EXPECT_EQ(page(5)[0], 'O');
  EXPECT_EQ(page(5)[99], 'O');
  EXPECT_EQ(page(5)[100], 0);
  EXPECT_TRUE(Deletable(path)) << "the kernel kept a handle open";
}

// First types by name to get the reference pages and identity. Typing through the handle must give
// the same code, size, pages and identity, whichever name is passed with it.
TEST_F(Kernel, ATypingThroughAHeldHandleReadsThatFileLeavesTheHandleOpenAndRecordsItsIdentityWhenAsked) {
  const auto file = samples::Pe(0x1010, 100);
  const std::wstring path = Write(L"held.exe", file);
  ASSERT_EQ(Type(path).second, kernel_status::kOk);
  const auto by_name = Pages();
  FileIdentity named{};
  ASSERT_EQ(identity_(&named), kernel_status::kOk);
  // Another file stands at the name passed with the handle: the handle's file is typed.
  const std::wstring other = Write(L"other.exe", samples::Pe(0x1010, 300));
  // Read, write and delete are all shared, so this handle blocks no other open of the file.
  tuvora::win32::KernelHandle held(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held.valid());
  LARGE_INTEGER end{};
  ASSERT_TRUE(SetFilePointerEx(held.get(), end, nullptr, FILE_END));  // wherever the caller left it
  // The second name belongs to a different, larger file. Every result must still come from the
  // handle's file.
  for (const std::wstring& named_path : {path, other}) {
    std::uint8_t code = 0xFF, reserved = 0xFF;
    std::uint32_t size = 0;
    std::uint16_t status = 0xFFFF;
    EXPECT_EQ(type_held_(held.get(), Narrow(named_path).c_str(), held_typing::kRecordIdentity, &code, &size, &reserved,
                         &status),
              kernel_status::kOk);
    EXPECT_EQ(status, kernel_status::kOk);
    EXPECT_EQ(code, type_code::kWin32Exe);
    EXPECT_EQ(size, file.size());
    EXPECT_EQ(Pages(), by_name);
    FileIdentity typed{};
    ASSERT_EQ(identity_(&typed), kernel_status::kOk);
    EXPECT_EQ(typed, named) << "the handle's file, whatever the name";
  }
  // Last typed through the handle with the other name: a disinfection there finds another file.
  SignatureRecord cut{};
  cut.method = disinfect_method::kCutAppended;
  // The kernel remembers the handle's file under the name other.exe, so the file really at that
  // name is refused and keeps its 300-byte tail.
  EXPECT_EQ(DisinfectTyped(other, cut), kernel_status::kNotTheFileNamed);
  EXPECT_EQ(ReadBytes(other).size(), samples::Pe(0x1010, 300).size());
  // Not asked to, the typing records no identity: no disinfection follows it.
  {
    std::uint8_t code = 0xFF;
    std::uint16_t status = 0xFFFF;
    // With flags 0, the size and reserved outputs may be null.
    EXPECT_EQ(type_held_(held.get(), Narrow(path).c_str(), 0, &code, nullptr, nullptr, &status), kernel_status::kOk);
    EXPECT_EQ(code, type_code::kWin32Exe);
    EXPECT_EQ(Pages(), by_name);
    FileIdentity none{};
    EXPECT_EQ(identity_(&none), kernel_status::kNoFileTyped);
    EXPECT_EQ(DisinfectTyped(path, cut), kernel_status::kNoFileTyped);
    EXPECT_EQ(ReadBytes(path), file);
  }
  // The handle is the caller's, still open and readable.
  char head[2] = {};
  DWORD got = 0;
  LARGE_INTEGER start{};
  // The test rewinds the handle itself before reading. That "MZ" comes back shows the handle still
  // works after the kernel used it.
  ASSERT_TRUE(SetFilePointerEx(held.get(), start, nullptr, FILE_BEGIN));
  EXPECT_TRUE(ReadFile(held.get(), head, 2, &got, nullptr) && got == 2 && head[0] == 'M' && head[1] == 'Z');
  // Closing the only remaining handle. The delete succeeding shows the kernel holds none of its
  // own.
  held.reset();
  EXPECT_TRUE(Deletable(path));
  // Null and INVALID_HANDLE_VALUE are both refused, with kBadArgument as the return value and as
  // the status.
  for (HANDLE wrong : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    std::uint8_t code = 0;
    std::uint16_t status = 0;
    EXPECT_EQ(type_held_(wrong, Narrow(other).c_str(), 0, &code, nullptr, nullptr, &status), kernel_status::kBadArgument);
    EXPECT_EQ(status, kernel_status::kBadArgument);
  }
}

// A typing that fails counts as no file typed. The pages come back all zero and the seek reports
// kNoFileTyped.
TEST_F(Kernel, AnswersStatusesOutsideTheVerdictRangeForUnreadableFiles) {
  const auto [code, status] = Type(scratch_.path() + L"missing.exe");
  EXPECT_EQ(status, kernel_status::kFileNotFound);
  // Both checks must hold, so a failed typing can never be mistaken for a scan verdict.
  EXPECT_TRUE(status > 7 && status != 0xEEEE);
  // The code is still written: kBinary, not the 0xFF sentinel.
  EXPECT_EQ(code, type_code::kBinary);
  const auto area = Pages();  // nothing typed: all zero
  EXPECT_TRUE(std::all_of(area.begin(), area.end(), [](std::uint8_t b) { return b == 0; }));
  SignatureRecord record{};
  record.kernel_data[0] = 2;
  std::uint16_t seek_status = 0;
  seek_(&record, nullptr, &seek_status);
  EXPECT_EQ(seek_status, kernel_status::kNoFileTyped);
}

TEST_F(Kernel, MatchesKernelDataPatternsInTheChosenPage) {
  Write(L"app.exe", samples::Pe(0x1010));
  ASSERT_EQ(Type(scratch_.path() + L"app.exe").second, kernel_status::kOk);
  // Builds kernel_data with the offset in two bytes, low byte first. For example, 10238 = 0x27FE
  // is stored as 0xFE then 0x27.
  auto record_for = [](std::uint8_t mode, std::uint8_t page, std::uint16_t offset, const char* pattern, std::uint8_t kind) {
    SignatureRecord r{};
    r.kind = kind;
    r.kernel_data[kernel_match::kModeByte] = mode;
    r.kernel_data[kernel_match::kPageByte] = page;
    r.kernel_data[kernel_match::kOffsetBytes] = static_cast<std::uint8_t>(offset);
    r.kernel_data[kernel_match::kOffsetBytes + 1] = static_cast<std::uint8_t>(offset >> 8);
    r.kernel_data[kernel_match::kLengthByte] = static_cast<std::uint8_t>(std::strlen(pattern));
    std::memcpy(r.kernel_data + kernel_match::kPatternBytes, pattern, std::strlen(pattern));
    return r;
  };
  struct Case {
    SignatureRecord record;
    std::uint16_t status;
  };
  // In the two matching cases the status is kind + 1: kind 0 gives 1 and kind 1 gives 2. A miss,
  // an overrun past the page and an unknown mode all give 0 rather than an error.
  const Case cases[] = {
      {record_for(kernel_match::kPatternAtOffset, 2, 0, "ENTRY", 0), 1},
      {record_for(kernel_match::kPatternAtOffset, 2, 1, "ENTRY", 0), 0},
      {record_for(kernel_match::kPatternInPage, 1, 0, "ENTRY", 1), 2},
      {record_for(kernel_match::kPatternInPage, 3, 0, "NOWHERE", 0), 0},
      {record_for(kernel_match::kPatternAtOffset, 2, 10238, "ENTRY", 0), 0},  // would pass the page
      {record_for(9, 2, 0, "ENTRY", 0), 0},                                   // unknown mode
  };
  for (const auto& c : cases) {
    std::uint16_t status = 0xFFFF;
    seek_(&c.record, nullptr, &status);
    EXPECT_EQ(status, c.status);
  }
}

// Pe(0x1010, 300) is cut back to its first 0x600 bytes. A second cut finds nothing appended and
// leaves the file alone. The zero window is given as a page and offset: page 2, offset 0, maps to
// file offset 0x410.
TEST_F(Kernel, CutsAnAppendedBodyAndZeroesAWindowInPlace) {
  const auto file = samples::Pe(0x1010, 300);
  const std::wstring path = Write(L"infected.exe", file);
  SignatureRecord cut{};
  cut.method = disinfect_method::kCutAppended;
  EXPECT_EQ(Disinfect(path, cut), kernel_status::kOk);
  const auto after_cut = ReadBytes(path);
  EXPECT_EQ(after_cut, samples::Bytes(file.begin(), file.begin() + 0x600));
  // Nothing appended any more: the method no longer applies, the file stays as it is.
  EXPECT_EQ(Disinfect(path, cut), kernel_status::kMethodNotApplicable);
  EXPECT_EQ(ReadBytes(path), after_cut);

  SignatureRecord zero{};
  zero.method = disinfect_method::kZeroWindow;
  zero.page1 = 2;  // the entry point page: "ENTRY" at file offset 0x410
  zero.offset1 = 0;
  zero.length1 = 5;
  EXPECT_EQ(Disinfect(path, zero), kernel_status::kOk);
  const auto after_zero = ReadBytes(path);
  ASSERT_EQ(after_zero.size(), 0x600u);
  EXPECT_EQ(std::memcmp(after_zero.data() + 0x410, "\0\0\0\0\0", 5), 0);
  // Everything before the window is unchanged.
  EXPECT_EQ(std::memcmp(after_zero.data(), after_cut.data(), 0x410), 0);

  SignatureRecord unknown{};
  unknown.method = 77;
  EXPECT_EQ(Disinfect(path, unknown), kernel_status::kUnknownMethod);
  // Disinfect types first. The typing fails, and its kFileNotFound is what comes back.
  EXPECT_EQ(Disinfect(scratch_.path() + L"gone.exe", cut), kernel_status::kFileNotFound);
  // No temporary copies are left beside the file, and no handle holds it.
  WIN32_FIND_DATAW data;
  // With no match for zk*, the search returns INVALID_HANDLE_VALUE. A stray handle is closed so
  // that it cannot block the delete.
  HANDLE find = FindFirstFileW((scratch_.path() + L"zk*").c_str(), &data);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE);
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
  EXPECT_TRUE(Deletable(path));
}

// Making a link can fail without the needed rights, and then the test is skipped. Typing through
// the link succeeds, but every method refuses it as not the file named.
TEST_F(Kernel, NoDisinfectionActsOnALinkOrWhatItLeadsTo) {
  const auto file = samples::Pe(0x1010, 300);
  const std::wstring outside = scratch_.path() + L"outside\\";
  ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
  WriteBytes(outside + L"target.exe", file);
  const std::wstring link = scratch_.path() + L"link.exe";
  const tuvora::test::FileLink made(link, outside + L"target.exe");
  if (!made.made()) GTEST_SKIP() << "the system makes no links here";
  SignatureRecord quarantine{};
  quarantine.method = disinfect_method::kQuarantine;
  SignatureRecord cut{};
  cut.method = disinfect_method::kCutAppended;
  SignatureRecord zero{};
  zero.method = disinfect_method::kZeroWindow;
  zero.page1 = 2;
  zero.length1 = 5;
  for (const SignatureRecord& record : {quarantine, cut, zero}) {
    SCOPED_TRACE(static_cast<int>(record.method));
    ASSERT_EQ(Type(link).second, kernel_status::kOk);
    // All three methods share the refusal: quarantine, cutting and zeroing.
    EXPECT_EQ(DisinfectTyped(link, record), kernel_status::kNotTheFileNamed);
    EXPECT_EQ(ReadBytes(outside + L"target.exe"), file) << "the target is untouched";
    EXPECT_EQ(ReadBytes(link), file) << "the link is still there, leading to it";
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((scratch_.path() + L"quarantine\\*.*").c_str(), &data);
    bool quarantined = false;
    if (find != INVALID_HANDLE_VALUE) {
      // Only non-directory entries count, so "." and ".." never mark the quarantine as used.
      do quarantined |= !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
      while (FindNextFileW(find, &data));
      FindClose(find);
    }
    EXPECT_FALSE(quarantined) << "nothing moved into the quarantine";
  }
  // The target by its own name is a plain file the kernel acts on.
  EXPECT_EQ(Disinfect(outside + L"target.exe", cut), kernel_status::kOk);
}

// The replacement has the same bytes and is hidden. Any change in content or attributes would then
// show a disinfection that touched it.
TEST_F(Kernel, OnlyTheFileTypedOrScannedIsDisinfectedNeverAnotherPutAtItsName) {
  const auto file = samples::Pe(0x1010, 300);
  const std::wstring path = Write(L"scanned.exe", file);
  SignatureRecord cut{};
  cut.method = disinfect_method::kCutAppended;
  SignatureRecord quarantine{};
  quarantine.method = disinfect_method::kQuarantine;
  EXPECT_EQ(DisinfectTyped(path, cut), kernel_status::kNoFileTyped) << "nothing typed yet";
  ASSERT_EQ(Type(path).second, kernel_status::kOk);
  FileIdentity scanned{};
  ASSERT_EQ(identity_(&scanned), kernel_status::kOk);
  // A null output is refused with kBadArgument rather than written through.
  EXPECT_EQ(identity_(nullptr), kernel_status::kBadArgument);

  // Another file of the same bytes now stands at the name: neither call touches it.
  const std::wstring other = Write(L"other.exe", file);
  // Moving the other file over the name puts a different file with identical bytes at the scanned
  // file's name.
  ASSERT_TRUE(MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
  const DWORD attributes = GetFileAttributesW(path.c_str());
  for (const SignatureRecord& record : {cut, quarantine}) {
    SCOPED_TRACE(static_cast<int>(record.method));
    EXPECT_EQ(DisinfectScanned(path, record, scanned), kernel_status::kNotTheFileNamed);
    EXPECT_EQ(DisinfectTyped(path, record), kernel_status::kNotTheFileNamed) << "not the file last typed";
    EXPECT_EQ(ReadBytes(path), file);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), attributes);
    EXPECT_TRUE(test::FilesIn(Narrow(scratch_.path() + L"quarantine\\")).empty());
  }
  // Typed again, it is the file scanned, with its own identity.
  ASSERT_EQ(Type(path).second, kernel_status::kOk);
  FileIdentity now{};
  ASSERT_EQ(identity_(&now), kernel_status::kOk);
  // Same name and same bytes, yet a new identity: the identity tells files apart, not contents.
  EXPECT_NE(now, scanned);
  EXPECT_EQ(DisinfectScanned(path, cut, now), kernel_status::kOk);
  EXPECT_EQ(ReadBytes(path).size(), 0x600u);
  // The cut changed the file, so the identity taken before it no longer matches.
  EXPECT_EQ(DisinfectScanned(path, cut, now), kernel_status::kNotTheFileNamed) << "cut since: no longer that file";
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Two rows: in one the quarantine folder is itself a folder link, in the other its parent is.
// Either way the quarantine must fail, keep the file, and create nothing in the folder the link
// leads to.
TEST_F(Kernel, AQuarantineFolderThatIsALinkOrIsReachedThroughOneIsNeverWrittenAndTheFileStays) {
  const tuvora::test::ScratchFolder outside(L"KernelQuarantineOutside");
  const std::wstring target = outside.path() + L"\\";
  struct Row {
    const char* what;
    const wchar_t* linked;       // the link made in the scratch folder, to the outside folder
    const wchar_t* quarantine;   // the quarantine folder, under the scratch folder
  };
  const Row rows[] = {
      {"the quarantine folder is a link", L"qlink", L"qlink\\"},
      {"the folder above it is a link", L"Zarnkit4", L"Zarnkit4\\Quarantine\\"},
  };
  SignatureRecord quarantine{};
  quarantine.method = disinfect_method::kQuarantine;
  const auto file = samples::Pe(0x1010, 10);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each link lasts only for its own iteration.
    const tuvora::test::FileLink link(scratch_.path() + row.linked, outside.path(), /*folder=*/true);
    // GTEST_SKIP inside the loop ends the whole test, including any rows not yet run.
    if (!link.made()) GTEST_SKIP() << "the system makes no links here";
    // Points the kernel at a quarantine path that runs through this row's link.
    SetEnvironmentVariableW(L"ZARNKIT_QUARANTINE_DIR", (scratch_.path() + row.quarantine).c_str());
    const std::wstring path = Write(L"detected.exe", file);
    EXPECT_EQ(Disinfect(path, quarantine), kernel_status::kQuarantineFailed);
    EXPECT_EQ(ReadBytes(path), file) << "the file is kept";
    EXPECT_TRUE(test::FilesIn(Narrow(target)).empty()) << "nothing written outside";
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((target + L"*").c_str(), &data);
    int entries = 0;
    if (find != INVALID_HANDLE_VALUE) {
      // Names starting with '.' are skipped so "." and ".." don't count. This also skips any other
      // dot-named entry.
      do entries += data.cFileName[0] != L'.' ? 1 : 0;
      while (FindNextFileW(find, &data));
      FindClose(find);
    }
    EXPECT_EQ(entries, 0) << "no folder made outside either";
  }
}

// The detection name is length-prefixed: byte 0 holds 4, followed by the letters "Test". After
// quarantining, the original name is empty. A record .ini beside the quarantined copy names the
// detection.
TEST_F(Kernel, QuarantinesAFileSoThatItCanBeRestoredExactly) {
  const auto file = samples::Pe(0x1010, 10);
  const std::wstring path = Write(L"quarantined.exe", file);
  SignatureRecord record{};
  record.method = disinfect_method::kQuarantine;
  record.name[0] = 4;
  std::memcpy(record.name + 1, "Test", 4);
  ASSERT_EQ(Disinfect(path, record), kernel_status::kOk);
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);

  const std::wstring folder = scratch_.path() + L"quarantine\\";
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"*.ini").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  const std::wstring record_file = folder + data.cFileName;
  FindClose(find);
  wchar_t detection[64];
  // An empty default and a 64-character buffer: a missing key reads as "" and fails the
  // comparison.
  GetPrivateProfileStringW(L"Quarantine", L"Detection", L"", detection, 64, record_file.c_str());
  EXPECT_STREQ(detection, L"Test");

  // Restoring refuses to overwrite a file that took the original place.
  WriteBytes(path, {1, 2, 3});
  std::uint16_t status = 0;
  // Restoring refuses while a file stands at the original name. After that file is deleted,
  // restoring puts back the same bytes and removes the record .ini.
  restore_(Narrow(record_file).c_str(), &status);
  EXPECT_EQ(status, kernel_status::kWriteError);
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  restore_(Narrow(record_file).c_str(), &status);
  EXPECT_EQ(status, kernel_status::kOk);
  EXPECT_EQ(ReadBytes(path), file);
  EXPECT_EQ(GetFileAttributesW(record_file.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace zarnkit
