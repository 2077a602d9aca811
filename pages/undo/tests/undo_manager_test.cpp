// The undo manager's file operations over a scratch undo folder.
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/tests/test_registry.h"
#include "common/win32/files/text_file.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "common/win32/registry/regedit.h"
#include "pages/undo/undo_list.h"
#include "pages/undo/undo_manager.h"

namespace tuvora::undo {
namespace {

// The key that every test file writes to. The fixture deletes its whole tree before and after each
// test.
const std::wstring kKey = L"\\Software\\TuvoraTestUndo";

// Writes an ANSI REGEDIT4 file that sets Order to order and a value named Seen plus order, both
// under kKey. Order shows which import ran last; the Seen value shows that a given file ran at
// all. The wide order is narrowed one character at a time, so it must be ASCII.
void WriteRegedit4(const std::wstring& path, const std::wstring& order) {
  const std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\TuvoraTestUndo]\r\n\"Order\"=\"" +
                           std::string(order.begin(), order.end()) + "\"\r\n\"Seen" +
                           std::string(order.begin(), order.end()) + "\"=\"1\"\r\n\r\n";
  ASSERT_EQ(WriteFileBytes(path, text, WriteMode::Replace), static_cast<DWORD>(ERROR_SUCCESS));
}

class UndoFolder : public testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, RegApiPath(kKey).c_str());
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, RegApiPath(kKey).c_str()); }

  test::ScratchFolder folder_{L"Undo"};
  std::wstring path(const std::wstring& name) const { return folder_.path() + L"\\" + name; }
};

// Five .reg files are written out of order. The listing keeps the three undo files, sorted, and
// drops the fix script and the lower-case export.
TEST_F(UndoFolder, ApplyImportsTheTickedFilesInListOrderAndNeverTheFixScript) {
  WriteRegedit4(path(L"Undo 26-12-15-02.reg"), L"2");
  WriteRegedit4(path(L"Undo 26-12-15-01.reg"), L"1");
  WriteRegedit4(path(L"Undo 26-12-15-03.reg"), L"3");
  WriteRegedit4(path(L"Tuvora.reg"), L"fix");
  WriteRegedit4(path(L"tmp.reg"), L"export");

  UndoList list;
  list.Fill(ListUndoFolder(folder_.path()));
  ASSERT_EQ(list.names(), (std::vector<std::wstring>{L"Undo 26-12-15-01.reg", L"Undo 26-12-15-02.reg",
                                                      L"Undo 26-12-15-03.reg"}));
  list.TickAll(true);
  EXPECT_EQ(list.TickSelectedIfNone(), 3);
  // FoldersWithUndo gives ApplyUndoFiles folders whose undo folder is the scratch one.
  EXPECT_EQ(ApplyUndoFiles(test::FoldersWithUndo(folder_.path()), list.TickedNames()), 3);
  // The last one imported wins; the fix script and the export were not imported.
  EXPECT_EQ(RegReadStr(HKEY_CURRENT_USER, kKey, L"Order"), L"3");
  for (const wchar_t* seen : {L"Seen1", L"Seen2", L"Seen3"}) EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kKey, seen));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kKey, L"Seenfix"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kKey, L"Seenexport"));
  // The applied files stay.
  EXPECT_EQ(ListUndoFolder(folder_.path()).size(), 3u);
}

// Nothing is ticked and row 1 is selected, so only that file is imported: Order ends as 2 and
// Seen1 never appears.
TEST_F(UndoFolder, ApplyWithoutTicksImportsOnlyTheSelectedFile) {
  WriteRegedit4(path(L"Undo 26-12-15-01.reg"), L"1");
  WriteRegedit4(path(L"Undo 26-12-15-02.reg"), L"2");
  UndoList list;
  list.Fill(ListUndoFolder(folder_.path()));
  list.Select(1);
  EXPECT_EQ(list.TickSelectedIfNone(), 1);
  EXPECT_EQ(ApplyUndoFiles(test::FoldersWithUndo(folder_.path()), list.TickedNames()), 1);
  EXPECT_EQ(RegReadStr(HKEY_CURRENT_USER, kKey, L"Order"), L"2");
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kKey, L"Seen1"));
}

// Both undo files are ticked, then one is deleted behind the list's back. Delete still counts it
// as gone, calls the pump once for each name and leaves the fix script alone.
TEST_F(UndoFolder, DeleteRemovesTheTickedFilesAndPassesOverVanishedOnes) {
  WriteRegedit4(path(L"Undo 26-12-15-01.reg"), L"1");
  WriteRegedit4(path(L"Undo 26-12-15-02.reg"), L"2");
  WriteRegedit4(path(L"Tuvora.reg"), L"fix");
  UndoList list;
  list.Fill(ListUndoFolder(folder_.path()));
  list.TickAll(true);
  DeleteFileW(path(L"Undo 26-12-15-02.reg").c_str());
  int pumps = 0;
  EXPECT_EQ(DeleteUndoFiles(folder_.path(), list.TickedNames(), [&] { ++pumps; }), 2);
  EXPECT_EQ(pumps, 2);
  EXPECT_TRUE(ListUndoFolder(folder_.path()).empty());
  EXPECT_TRUE(FileExists(path(L"Tuvora.reg")));
}

// Only files the system really removed are counted: 1 of the 2 here.
TEST_F(UndoFolder, DeleteCountsOnlyTheFilesThatAreGone) {
  WriteRegedit4(path(L"Undo 26-12-15-01.reg"), L"1");
  WriteRegedit4(path(L"Undo 26-12-15-02.reg"), L"2");
  // Open without delete sharing: the system refuses to delete it.
  HANDLE held = CreateFileW(path(L"Undo 26-12-15-02.reg").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(DeleteUndoFiles(folder_.path(), {L"Undo 26-12-15-01.reg", L"Undo 26-12-15-02.reg"}), 1);
  CloseHandle(held);
  EXPECT_EQ(ListUndoFolder(folder_.path()), std::vector<std::wstring>{L"Undo 26-12-15-02.reg"});
}

// Applying counts only the editor runs that ended by themselves: none when the
// editor cannot start, none when it hangs (the wait ends at its bound, the
// editor is ended and the lock let go).
TEST_F(UndoFolder, ApplyCountsNoFileTheEditorFailedOrHungOn) {
  WriteRegedit4(path(L"Undo 26-12-15-01.reg"), L"1");
  const struct {
    const char* name;
    std::wstring program;
  } editors[] = {{"cannot start", folder_.path() + L"\\no-such-editor.exe"}, {"hangs", test::HungRegeditPath()}};
  for (const auto& editor : editors) {
    SCOPED_TRACE(editor.name);
    const RegeditStandIn standIn(editor.program, 1500);
    int pumps = 0;
    EXPECT_EQ(ApplyUndoFiles(test::FoldersWithUndo(folder_.path()), {L"Undo 26-12-15-01.reg"}, [&] { ++pumps; }), 0);
    // The pump must run at least once, even though the import fails.
    EXPECT_GE(pumps, 1);
    EXPECT_FALSE(test::HungRegeditRuns());
    EXPECT_TRUE(test::AnotherThreadGetsRegFileLock());
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kKey, L"Seen1"));
  }
}

// A link in the undo folder to a file elsewhere is listed, but Delete neither removes it nor
// changes its target. The test is skipped where the system makes no link.
TEST_F(UndoFolder, DeleteNeverRemovesAnUndoFileThatIsALinkNorWhatItLeadsTo) {
  test::ScratchFolder elsewhere(L"UndoLinkTarget");
  const std::wstring precious = elsewhere.path() + L"\\precious.reg";
  WriteRegedit4(precious, L"precious");
  const std::optional<std::string> before = ReadFileBytes(precious, 4096);
  const test::FileLink link(path(L"Undo 26-12-15-09.reg"), precious);
  if (!link.made()) GTEST_SKIP() << "the system makes no file links here";
  WriteRegedit4(path(L"Undo 26-12-15-01.reg"), L"1");
  UndoList list;
  list.Fill(ListUndoFolder(folder_.path()));
  ASSERT_EQ(list.names().size(), 2u);
  list.TickAll(true);
  EXPECT_EQ(DeleteUndoFiles(folder_.path(), list.TickedNames()), 1);
  EXPECT_EQ(ReadFileBytes(precious, 4096), before);
  EXPECT_EQ(ListUndoFolder(folder_.path()), std::vector<std::wstring>{L"Undo 26-12-15-09.reg"});
}

// A pump that throws ends the listing partway through. Once the files are deleted, the folder must
// still be removable, which fails while a search handle stays open on it.
TEST_F(UndoFolder, AListingCutShortByAnExceptionLeavesNoSearchOpenOnTheFolder) {
  const std::wstring inner = path(L"Listed");
  ASSERT_TRUE(CreateDirectoryW(inner.c_str(), nullptr));
  WriteRegedit4(inner + L"\\Undo 26-12-15-01.reg", L"1");
  WriteRegedit4(inner + L"\\Undo 26-12-15-02.reg", L"2");
  EXPECT_THROW(ListUndoFolder(inner, [] { throw std::runtime_error("window closed"); }), std::runtime_error);
  ASSERT_TRUE(DeleteFileW((inner + L"\\Undo 26-12-15-01.reg").c_str()));
  ASSERT_TRUE(DeleteFileW((inner + L"\\Undo 26-12-15-02.reg").c_str()));
  // A search still open on the folder keeps it (sharing violation).
  EXPECT_TRUE(RemoveDirectoryW(inner.c_str())) << GetLastError();
}

// A folder that does not exist and an empty path both give an empty list rather than a failure.
TEST_F(UndoFolder, AMissingFolderListsNothing) {
  EXPECT_TRUE(ListUndoFolder(folder_.path() + L"\\missing").empty());
  EXPECT_TRUE(ListUndoFolder(L"").empty());
}

// Each file is loaded and its lines joined with CRLF by PreviewText, whatever the encoding or byte
// order mark.
TEST_F(UndoFolder, ThePreviewDecodesEachByteOrderMarkAndHasNoLengthLimit) {
  const std::wstring cyrillic = L"\"\u0418\u043c\u044f\"=\"\u0434\u0430\u043d\u043d\u044b\u0435\"";
  ASSERT_EQ(SaveUtf16Lines(path(L"le.reg"), std::vector<std::wstring>{L"Windows Registry Editor Version 5.00", L"", cyrillic},
                           WriteMode::Replace),
            static_cast<DWORD>(ERROR_SUCCESS));
  const std::optional<std::vector<std::wstring>> le = LoadUndoFile(folder_.path(), L"le.reg");
  ASSERT_TRUE(le);
  EXPECT_EQ(PreviewText(*le), L"Windows Registry Editor Version 5.00\r\n\r\n" + cyrillic);

  // UTF-8 with its mark; UTF-16BE with its mark; ANSI without one.
  ASSERT_EQ(WriteFileBytes(path(L"u8.reg"), "\xEF\xBB\xBF" "a\r\n\xD0\x98", WriteMode::Replace),
            static_cast<DWORD>(ERROR_SUCCESS));
  // The UTF-8 file and the big-endian file must both give the same single non-ASCII letter.
  EXPECT_EQ(PreviewText(LoadUndoFile(folder_.path(), L"u8.reg").value()), L"a\r\n\u0418");
  ASSERT_EQ(WriteFileBytes(path(L"be.reg"), std::string("\xFE\xFF\x04\x18\x00\x0D\x00\x0A\x00x", 10),
                           WriteMode::Replace),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(PreviewText(LoadUndoFile(folder_.path(), L"be.reg").value()), L"\u0418\r\nx");
  ASSERT_EQ(WriteFileBytes(path(L"ansi.reg"), "REGEDIT4\r\n", WriteMode::Replace), static_cast<DWORD>(ERROR_SUCCESS));
  // The line break at the end of the ANSI file leaves no empty last line in the preview.
  EXPECT_EQ(PreviewText(LoadUndoFile(folder_.path(), L"ansi.reg").value()), L"REGEDIT4");

  // A journal far longer than a plain memo holds (64 KiB) is shown whole.
  std::vector<std::wstring> lines(20000, std::wstring(20, L'x'));
  ASSERT_EQ(SaveUtf16Lines(path(L"long.reg"), lines, WriteMode::Replace), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(LoadUndoFile(folder_.path(), L"long.reg").value().size(), 20000u);
  // A missing file gives no value at all, rather than an empty list of lines.
  EXPECT_FALSE(LoadUndoFile(folder_.path(), L"gone.reg"));
}

// The target already holds other bytes. Save as replaces them, starts the file with the UTF-16LE
// mark, and the file reads back as the same lines.
TEST_F(UndoFolder, SaveAsWritesTheShownTextAsUtf16WithAByteOrderMark) {
  const std::vector<std::wstring> lines = {L"Windows Registry Editor Version 5.00", L"", L"@=\"\u0434\""};
  ASSERT_EQ(WriteFileBytes(path(L"copy.txt"), "old", WriteMode::Replace), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_TRUE(SaveUndoText(path(L"copy.txt"), lines));
  const std::string bytes = ReadFileBytes(path(L"copy.txt"), 1 << 16).value();
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(LoadUndoFile(folder_.path(), L"copy.txt").value(), lines);
}

}  // namespace
}  // namespace tuvora::undo
