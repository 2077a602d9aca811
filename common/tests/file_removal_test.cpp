// Deleting and putting in place found files in a scratch folder: plain files
// go or are replaced whole, links and what they lead to stay.
#include "common/win32/files/file_removal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/tests/test_registry.h"
#include "common/win32/files/file_placement.h"
#include "common/win32/files/found_file.h"
#include "common/win32/files/text_file.h"
#include "common/win32/owned_handle.h"

namespace tuvora {
namespace {

using test::FileLink;
using test::ScratchFolder;

// ASSERT_EQ ends only this helper on failure; the failure is still recorded against the running
// test.
void Write(const std::wstring& path, const std::string& bytes) {
  ASSERT_EQ(WriteFileBytes(path, bytes, WriteMode::Replace), static_cast<DWORD>(ERROR_SUCCESS)) << "fixture";
}

// Reads at most 64 KiB. Whenever ReadFileBytes gives no value, the result is the marker "(gone)",
// so tests compare plain strings.
std::string Bytes(const std::wstring& path) { return ReadFileBytes(path, 1 << 16).value_or("(gone)"); }

// How many entries a folder holds besides "." and "..".
int EntriesIn(const std::wstring& folder) {
  int count = 0;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  // A folder that cannot be searched counts as 0, the same as an empty one.
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") ++count;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return count;
}

// Each test gets a fresh scratch folder holding the folders inside and outside. outside holds
// precious.txt with "keep me".
class FileRemovalTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(inside().c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(outside().c_str(), nullptr));
    // precious.txt is the target of every link below. Its bytes, and outside holding exactly one
    // entry, show that nothing reached through a link was touched.
    Write(outside() + L"\\precious.txt", "keep me");
  }
  std::wstring inside() const { return root_.path() + L"\\inside"; }
  std::wstring outside() const { return root_.path() + L"\\outside"; }

  ScratchFolder root_{L"FileRemoval"};
};

TEST_F(FileRemovalTest, APlainFileIsDeletedByAnyOfItsNamesAndAMissingOneIsMissing) {
  const std::wstring file = inside() + L"\\Plain File.txt";
  Write(file, "x");
  // A second delete of the same name reports Missing rather than failing, as do a missing parent
  // folder and an empty path.
  EXPECT_EQ(DeleteFoundFile(file), FileRemoval::Deleted);
  EXPECT_FALSE(FileExists(file));
  EXPECT_EQ(DeleteFoundFile(file), FileRemoval::Missing);
  EXPECT_EQ(DeleteFoundFile(inside() + L"\\no folder\\x.txt"), FileRemoval::Missing);
  EXPECT_EQ(DeleteFoundFile(L""), FileRemoval::Missing);

  // Another spelling of the same file: letter case, a short name, "." and "..".
  for (const std::wstring& spelling :
       {inside() + L"\\PLAIN FILE.TXT", inside() + L"\\.\\..\\inside\\Plain File.txt", std::wstring()}) {
    // Each pass writes the file again, because the pass before deleted it.
    Write(file, "x");
    std::wstring name = spelling;
    // An empty spelling means the system is asked for the file's short name, which exists only
    // once the file has been written. Where the system gives none, that spelling is skipped.
    if (name.empty()) {
      wchar_t shortName[MAX_PATH + 1] = {};
      if (GetShortPathNameW(file.c_str(), shortName, MAX_PATH) == 0) continue;
      name = shortName;
    }
    SCOPED_TRACE(testing::PrintToString(name));
    EXPECT_EQ(DeleteFoundFile(name), FileRemoval::Deleted);
    EXPECT_FALSE(FileExists(file));
  }
}

TEST_F(FileRemovalTest, AFolderAFileInUseAndAReadOnlyFileAreKept) {
  // A folder is Kept, not Deleted or Missing, and it stays in place.
  EXPECT_EQ(DeleteFoundFile(inside()), FileRemoval::Kept);
  EXPECT_TRUE(FolderExists(inside()));

  const std::wstring held = inside() + L"\\held.txt";
  Write(held, "x");
  // The share mode leaves out FILE_SHARE_DELETE, so while this handle is open no one else can
  // delete the file.
  HANDLE open = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  EXPECT_EQ(DeleteFoundFile(held), FileRemoval::Kept);
  CloseHandle(open);
  EXPECT_TRUE(FileExists(held));

  const std::wstring readOnly = inside() + L"\\read-only.txt";
  Write(readOnly, "x");
  // A read-only file is not deleted either. The attribute is set back to normal afterwards.
  ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(DeleteFoundFile(readOnly), FileRemoval::Kept);
  EXPECT_TRUE(FileExists(readOnly));
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileRemovalTest, ALinkToAFileAndAFileReachedThroughAFolderLinkAreKeptWithWhatTheyLeadTo) {
  const FileLink fileLink(inside() + L"\\linkfile.txt", outside() + L"\\precious.txt");
  const FileLink folderLink(inside() + L"\\folderlink", outside(), /*folder=*/true);
  // Where no link can be made, the test is skipped rather than failed.
  if (!fileLink.made() || !folderLink.made()) GTEST_SKIP() << "the system makes no links here";
  // Seen by name, the link is the outside file (under Wine it is a plain file too).
  ASSERT_EQ(Bytes(inside() + L"\\linkfile.txt"), "keep me");

  // The link is Kept whether it is named in its own case or another. A file reached through the
  // folder link is Kept, and so is the folder link itself.
  EXPECT_EQ(DeleteFoundFile(inside() + L"\\linkfile.txt"), FileRemoval::Kept);
  EXPECT_EQ(DeleteFoundFile(inside() + L"\\LINKFILE.TXT"), FileRemoval::Kept);
  EXPECT_EQ(DeleteFoundFile(inside() + L"\\folderlink\\precious.txt"), FileRemoval::Kept);
  EXPECT_EQ(DeleteFoundFile(inside() + L"\\folderlink"), FileRemoval::Kept);
  EXPECT_EQ(Bytes(outside() + L"\\precious.txt"), "keep me");
  EXPECT_EQ(Bytes(inside() + L"\\linkfile.txt"), "keep me") << "the link itself stays";
  EXPECT_TRUE(FolderExists(inside() + L"\\folderlink"));

  // The outside file by its own name is an ordinary file.
  EXPECT_EQ(DeleteFoundFile(outside() + L"\\precious.txt"), FileRemoval::Deleted);
}

TEST_F(FileRemovalTest, APlainFileIsReplacedWholeAndNothingElseIsLeftBeside) {
  const std::wstring file = inside() + L"\\zarn.set";
  EXPECT_EQ(PlaceFile(file, "first"), Placement::kPlaced);
  EXPECT_EQ(Bytes(file), "first");
  // Writing longer content and then none shows that a placed file never keeps the tail of what
  // stood there before: the last result is 0 bytes.
  EXPECT_EQ(PlaceFile(file, "second, longer"), Placement::kPlaced);
  EXPECT_EQ(Bytes(file), "second, longer");
  EXPECT_EQ(PlaceFile(file, ""), Placement::kPlaced);
  EXPECT_EQ(Bytes(file), "");
  // A scratch name left by a program ended halfway is passed over.
  Write(file + L".~0", "left over");
  // An existing file at the name plus ".~0" neither blocks the placing nor is overwritten or
  // removed by it.
  EXPECT_EQ(PlaceFile(file, "third"), Placement::kPlaced);
  EXPECT_EQ(Bytes(file), "third");
  EXPECT_EQ(Bytes(file + L".~0"), "left over");
  // Only the placed file and the leftover are in the folder, so placing leaves no scratch file
  // behind.
  EXPECT_EQ(EntriesIn(inside()), 2);
  EXPECT_EQ(ReadFoundFile(file, 100), std::optional<std::string>("third"));
  // A file larger than the limit gives no value rather than a cut-off prefix: 5 bytes against a
  // limit of 4.
  EXPECT_EQ(ReadFoundFile(file, 4), std::nullopt) << "larger than asked for";
  EXPECT_EQ(ReadFoundFile(inside() + L"\\missing", 100), std::nullopt);
}

TEST_F(FileRemovalTest, AFolderOrAMissingFolderWhereTheFileGoesRefusesOrFails) {
  ASSERT_TRUE(CreateDirectoryW((inside() + L"\\Base").c_str(), nullptr));
  // A folder standing at the file's name is Refused, not replaced, and it is still a folder
  // afterwards.
  EXPECT_EQ(PlaceFile(inside() + L"\\Base", "x"), Placement::kRefused);
  EXPECT_TRUE(FolderExists(inside() + L"\\Base"));
  EXPECT_EQ(PlaceFile(inside() + L"\\no folder\\x.txt", "x"), Placement::kRefused);
  EXPECT_TRUE(IsPlainFolder(inside()));
  // A trailing backslash still names a plain folder. A file, a missing name and an empty path do
  // not.
  EXPECT_TRUE(IsPlainFolder(inside() + L"\\"));
  EXPECT_FALSE(IsPlainFolder(outside() + L"\\precious.txt"));
  EXPECT_FALSE(IsPlainFolder(inside() + L"\\missing"));
  EXPECT_FALSE(IsPlainFolder(L""));
}

TEST_F(FileRemovalTest, ALinkWhereTheFileGoesOrItsFolderIsALinkIsLeftWithWhatItLeadsTo) {
  const FileLink fileLink(inside() + L"\\notes.TXT", outside() + L"\\precious.txt");
  const FileLink folderLink(inside() + L"\\Base", outside(), /*folder=*/true);
  if (!fileLink.made() || !folderLink.made()) GTEST_SKIP() << "the system makes no links here";

  // Each of the three is Refused: a link at the name, a file whose folder is a link, and a new
  // name under that folder. So nothing is written through a link.
  EXPECT_EQ(PlaceFile(inside() + L"\\notes.TXT", "the server's text"), Placement::kRefused);
  EXPECT_EQ(PlaceFile(inside() + L"\\Base\\precious.txt", "the server's text"), Placement::kRefused);
  EXPECT_EQ(PlaceFile(inside() + L"\\Base\\new.AVB", "a base"), Placement::kRefused);
  EXPECT_FALSE(IsPlainFolder(inside() + L"\\Base"));
  EXPECT_EQ(ReadFoundFile(inside() + L"\\notes.TXT", 100), std::nullopt) << "nothing read through a link";
  EXPECT_EQ(ReadFoundFile(inside() + L"\\Base\\precious.txt", 100), std::nullopt);

  win32::KernelHandle file;
  EXPECT_EQ(CreateFreshFile(inside() + L"\\notes.TXT", file), Placement::kRefused);
  // A refused creation leaves the out handle invalid.
  EXPECT_FALSE(file.valid());
  EXPECT_EQ(CreateFreshFile(inside() + L"\\Base\\part", file), Placement::kRefused);
  // fresh.part is a plain name in a plain folder, so it is made. Its handle is then used to try
  // renames onto the link and into the linked folder.
  ASSERT_EQ(CreateFreshFile(inside() + L"\\fresh.part", file), Placement::kPlaced);
  EXPECT_EQ(RenameHeldFile(file.get(), inside() + L"\\notes.TXT", /*replace=*/true), Placement::kRefused);
  EXPECT_EQ(RenameHeldFile(file.get(), inside() + L"\\Base\\fresh", /*replace=*/true), Placement::kRefused);
  // Closing the handle after two refused renames leaves fresh.part under its own name, neither
  // moved nor deleted.
  file.reset();
  EXPECT_TRUE(FileExists(inside() + L"\\fresh.part"));

  EXPECT_EQ(Bytes(outside() + L"\\precious.txt"), "keep me");
  // outside still holds only precious.txt.
  EXPECT_EQ(EntriesIn(outside()), 1) << "nothing written there";
  EXPECT_EQ(Bytes(inside() + L"\\notes.TXT"), "keep me") << "the link itself stays";
}

// A new file made relative to a held folder: made empty in that folder, written and read
// through its handle; a name already taken (a file in any letter case, a folder, a link) or
// one that is not a plain name makes nothing and writes nothing anywhere.
TEST_F(FileRemovalTest, ANewFileInAHeldFolderIsMadeOnlyWhereNothingStandsAtItsName) {
  Write(inside() + L"\\taken.txt", "already here");
  ASSERT_TRUE(CreateDirectoryW((inside() + L"\\sub").c_str(), nullptr));
  const FileLink link(inside() + L"\\link.txt", outside() + L"\\precious.txt");
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder. Sharing all access keeps
  // the files inside it open to other callers while the folder is held.
  const win32::KernelHandle folder(CreateFileW(inside().c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  ASSERT_TRUE(folder.valid());
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  {
    // The name is taken relative to the held folder handle, not to a path.
    const win32::KernelHandle made = CreateNewFileIn(folder.get(), L"new.txt", GENERIC_READ | GENERIC_WRITE, kShareAll);
    ASSERT_TRUE(made.valid());
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(made.get(), &size));
    EXPECT_EQ(size.QuadPart, 0);
    DWORD put = 0;
    EXPECT_TRUE(WriteFile(made.get(), "fresh", 5, &put, nullptr));
    // HandleIsAt confirms that the new handle's file is inside\new.txt and is not a folder.
    EXPECT_TRUE(HandleIsAt(made.get(), inside() + L"\\new.txt", /*folder=*/false));
  }
  EXPECT_EQ(Bytes(inside() + L"\\new.txt"), "fresh");
  struct Row {
    const wchar_t* name;
    DWORD error;  // the last error
  };
  // A name already taken gives ERROR_FILE_EXISTS, whatever its letter case and even when a folder
  // holds it. A name with a separator, a stream colon, "." or "..", or an empty name, gives
  // ERROR_INVALID_PARAMETER.
  std::vector<Row> rows = {{L"taken.txt", ERROR_FILE_EXISTS},
                           {L"TAKEN.TXT", ERROR_FILE_EXISTS},
                           {L"sub", ERROR_FILE_EXISTS},
                           {L"..\\outside\\precious.txt", ERROR_INVALID_PARAMETER},
                           {L"sub/x.txt", ERROR_INVALID_PARAMETER},
                           {L"new.txt:stream", ERROR_INVALID_PARAMETER},
                           {L"..", ERROR_INVALID_PARAMETER},
                           {L".", ERROR_INVALID_PARAMETER},
                           {L"", ERROR_INVALID_PARAMETER}};
  // The link row is checked only where the link could be made.
  if (link.made()) rows.push_back({L"link.txt", ERROR_FILE_EXISTS});
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name, row.name + wcslen(row.name)));
    // Clearing the last error first keeps a stale code from matching the expected one.
    SetLastError(0);
    EXPECT_FALSE(CreateNewFileIn(folder.get(), row.name, GENERIC_WRITE, kShareAll).valid());
    EXPECT_EQ(GetLastError(), row.error);
  }
  EXPECT_EQ(Bytes(inside() + L"\\taken.txt"), "already here");
  EXPECT_EQ(Bytes(outside() + L"\\precious.txt"), "keep me");
  // taken.txt, sub and new.txt, plus link.txt when it was made, make 3 or 4 entries. So no failed
  // call left anything behind.
  EXPECT_EQ(EntriesIn(inside()), link.made() ? 4 : 3);
  EXPECT_EQ(EntriesIn(outside()), 1);
}

TEST_F(FileRemovalTest, AFileWrittenIsRenamedThroughItsHandleAndNeverPlacesWhatALinkAtItsNameLeadsTo) {
  const std::wstring precious = outside() + L"\\precious.txt";
  // The attributes are read after read-only is set, so any change a rename makes to the outside
  // file shows up below.
  ASSERT_TRUE(SetFileAttributesW(precious.c_str(), FILE_ATTRIBUTE_READONLY));
  const DWORD attributes = GetFileAttributesW(precious.c_str());
  struct Row {
    const char* what;
    bool replace;
    bool occupied;  // a plain file already stands where the new one goes
    bool swap;      // the new file's own name is swapped for a link to the outside file before the rename
    Placement placed;
  };
  // Only a rename onto a free name, or one with replace onto a plain file, places the file.
  // Without replace an occupied name is Refused, and so is a rename after the held file's name has
  // become a link.
  const Row rows[] = {
      {"a new name", false, false, false, Placement::kPlaced},
      {"over a plain file", true, true, false, Placement::kPlaced},
      {"an occupied name without replacing", false, true, false, Placement::kRefused},
      {"its own name swapped for a link", true, true, true, Placement::kRefused},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::wstring part = inside() + L"\\new.part", target = inside() + L"\\new.AVB";
    // The old copy is written before the new file each pass, so after a refusal the target still
    // reads "old copy".
    if (row.occupied) Write(target, "old copy");
    win32::KernelHandle file;
    ASSERT_EQ(CreateFreshFile(part, file), Placement::kPlaced);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), "fetched", 7, &written, nullptr));
    std::unique_ptr<FileLink> swapped;
    if (row.swap) {
      // The swap happens while the handle stays open on the file first made at part. The rename
      // through that handle must then not carry precious.txt to the target.
      swapped = std::make_unique<FileLink>(part, precious, false, /*swap=*/true);
      if (!swapped->made()) GTEST_SKIP() << "the system makes no links here";
    }
    EXPECT_EQ(RenameHeldFile(file.get(), target, row.replace), row.placed);
    // The handle is closed before the checks, so they see the names as they stand once the file is
    // no longer held.
    file.reset();
    EXPECT_EQ(Bytes(precious), "keep me");
    EXPECT_EQ(GetFileAttributesW(precious.c_str()), attributes);
    EXPECT_EQ(EntriesIn(outside()), 1) << "nothing moved in or out there";
    if (row.placed == Placement::kPlaced) {
      EXPECT_EQ(Bytes(target), "fetched");
      EXPECT_FALSE(FileExists(part));
    } else {
      EXPECT_EQ(Bytes(target), "old copy");
    }
    // Whatever stands at either name now goes, the outside file never with it.
    test::RemoveLink(target);
    test::RemoveLink(part);
    swapped.reset();
    EXPECT_EQ(Bytes(precious), "keep me");
  }
  SetFileAttributesW(precious.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileRemovalTest, AFileHeldOpenIsDeletedThroughItsHandleNeverWhatALinkSwappedInAtItsNameLeadsTo) {
  const std::wstring precious = outside() + L"\\precious.txt";
  struct Row {
    const char* what;
    DWORD access;  // the held handle's
    FileRemoval (*remove)(HANDLE);
    bool swap;  // the held file's name is swapped for a link to the outside file first
  };
  // Two ways to remove a held file, each tried with and without its name swapped for a link.
  // DeleteHeldFile gets a handle with only attribute access, and DeleteThroughHandle gets one that
  // can delete.
  const Row rows[] = {
      {"held for its attributes, deleted through a handle opened again", FILE_READ_ATTRIBUTES, &DeleteHeldFile, false},
      {"held with delete access, deleted through that handle", DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
       &DeleteThroughHandle, false},
      {"held for its attributes, its name swapped for a link", FILE_READ_ATTRIBUTES, &DeleteHeldFile, true},
      {"held with delete access, its name swapped for a link", DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
       &DeleteThroughHandle, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::wstring held_path = inside() + L"\\held.tmp";
    // Full sharing, FILE_SHARE_DELETE included, lets the name be swapped for a link while this
    // handle is open.
    win32::KernelHandle held(CreateFileW(held_path.c_str(), row.access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held.valid());
    std::unique_ptr<FileLink> swapped;
    if (row.swap) {
      swapped = std::make_unique<FileLink>(held_path, precious, false, /*swap=*/true);
      if (!swapped->made()) GTEST_SKIP() << "the system makes no links here";
    }
    // Removal works on the held handle before it is closed, so it acts on the file that handle
    // holds, whatever stands at its name now.
    const FileRemoval removed = row.remove(held.get());
    held.reset();
    EXPECT_EQ(Bytes(precious), "keep me");
    EXPECT_EQ(EntriesIn(outside()), 1);
    if (row.swap) {
      // The held file is gone from the folder already; the link may stay, never its target.
      EXPECT_NE(removed, FileRemoval::Missing);
      test::RemoveLink(held_path);
    } else {
      EXPECT_EQ(removed, FileRemoval::Deleted);
      EXPECT_FALSE(FileExists(held_path));
    }
    // In every row inside ends empty, the link having been removed by hand where one was made.
    EXPECT_EQ(EntriesIn(inside()), 0);
  }
}

TEST_F(FileRemovalTest, AReadOnlyFileHeldWithDeleteAccessIsStillDeletedThroughItsHandle) {
  const std::wstring path = inside() + L"\\read-only.tmp";
  win32::KernelHandle held(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held.valid());
  // Read-only and hidden are set after the handle is opened with delete access. Deletion through
  // that handle still succeeds.
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(DeleteThroughHandle(held.get()), FileRemoval::Deleted);
  held.reset();
  EXPECT_FALSE(FileExists(path));
}

TEST_F(FileRemovalTest, SameFileTellsAHandleOpenedAgainFromOneOnAnotherFileOrOneChangedSince) {
  const std::wstring first = inside() + L"\\first.tmp", second = inside() + L"\\second.tmp";
  Write(first, "same bytes");
  Write(second, "same bytes");
  const auto open = [](const std::wstring& path) {
    return win32::KernelHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  };
  const win32::KernelHandle a = open(first), b = open(second);
  // ReOpenFile gives a second handle on the same file, which SameFile must match with the first.
  const win32::KernelHandle again(ReOpenFile(a.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
  ASSERT_TRUE(a.valid() && b.valid() && again.valid());
  EXPECT_TRUE(SameFile(a.get(), again.get()));
  EXPECT_TRUE(SameFile(a.get(), a.get()));
  // Two files of equal content differ, so SameFile compares which file a handle holds, not its
  // bytes.
  EXPECT_FALSE(SameFile(a.get(), b.get())) << "another file of the same bytes";
  const auto stamp = StampOf(a.get());
  ASSERT_TRUE(stamp.has_value());
  // "same bytes" is 10 characters long.
  EXPECT_EQ(stamp->size, 10u);
  // Two different files have different index values in their stamps.
  EXPECT_NE(stamp->index, StampOf(b.get())->index);
  // A change of the file's metadata is a change of the file: its stamp is not the one read before.
  Sleep(20);
  ASSERT_TRUE(SetFileAttributesW(first.c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_NE(StampOf(a.get()), stamp);
  SetFileAttributesW(first.c_str(), FILE_ATTRIBUTE_NORMAL);
  // A null handle matches no file, not even when set beside a valid one.
  EXPECT_FALSE(SameFile(nullptr, a.get()));
}

}  // namespace
}  // namespace tuvora
