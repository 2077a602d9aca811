// Deleting found files in a scratch folder: plain files go, links and what
// they lead to stay.
#include "common/win32/file_removal.h"

#include <gtest/gtest.h>

#include "common/tests/test_registry.h"
#include "common/win32/text_file.h"

namespace tuvora {
namespace {

using test::FileLink;
using test::ScratchFolder;

void Write(const std::wstring& path, const std::string& bytes) {
  ASSERT_EQ(WriteFileBytes(path, bytes, WriteMode::Replace), static_cast<DWORD>(ERROR_SUCCESS)) << "fixture";
}

std::string Bytes(const std::wstring& path) { return ReadFileBytes(path, 1 << 16).value_or("(gone)"); }

class FileRemovalTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(inside().c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(outside().c_str(), nullptr));
    Write(outside() + L"\\precious.txt", "keep me");
  }
  std::wstring inside() const { return root_.path() + L"\\inside"; }
  std::wstring outside() const { return root_.path() + L"\\outside"; }

  ScratchFolder root_{L"FileRemoval"};
};

TEST_F(FileRemovalTest, APlainFileIsDeletedByAnyOfItsNamesAndAMissingOneIsMissing) {
  const std::wstring file = inside() + L"\\Plain File.txt";
  Write(file, "x");
  EXPECT_EQ(DeleteFoundFile(file), FileRemoval::Deleted);
  EXPECT_FALSE(FileExists(file));
  EXPECT_EQ(DeleteFoundFile(file), FileRemoval::Missing);
  EXPECT_EQ(DeleteFoundFile(inside() + L"\\no folder\\x.txt"), FileRemoval::Missing);
  EXPECT_EQ(DeleteFoundFile(L""), FileRemoval::Missing);

  // Another spelling of the same file: letter case, a short name, "." and "..".
  for (const std::wstring& spelling :
       {inside() + L"\\PLAIN FILE.TXT", inside() + L"\\.\\..\\inside\\Plain File.txt", std::wstring()}) {
    Write(file, "x");
    std::wstring name = spelling;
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
  EXPECT_EQ(DeleteFoundFile(inside()), FileRemoval::Kept);
  EXPECT_TRUE(FolderExists(inside()));

  const std::wstring held = inside() + L"\\held.txt";
  Write(held, "x");
  HANDLE open = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  EXPECT_EQ(DeleteFoundFile(held), FileRemoval::Kept);
  CloseHandle(open);
  EXPECT_TRUE(FileExists(held));

  const std::wstring readOnly = inside() + L"\\read-only.txt";
  Write(readOnly, "x");
  ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(DeleteFoundFile(readOnly), FileRemoval::Kept);
  EXPECT_TRUE(FileExists(readOnly));
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileRemovalTest, ALinkToAFileAndAFileReachedThroughAFolderLinkAreKeptWithWhatTheyLeadTo) {
  const FileLink fileLink(inside() + L"\\linkfile.txt", outside() + L"\\precious.txt");
  const FileLink folderLink(inside() + L"\\folderlink", outside(), /*folder=*/true);
  if (!fileLink.made() || !folderLink.made()) GTEST_SKIP() << "the system makes no links here";
  // Seen by name, the link is the outside file (under Wine it is a plain file too).
  ASSERT_EQ(Bytes(inside() + L"\\linkfile.txt"), "keep me");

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

}  // namespace
}  // namespace tuvora
