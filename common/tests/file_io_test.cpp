// The one read and write loop over a file's handle and the file source over it, on files of
// a scratch folder: reads that meet the end, writes refused, copies, and a source read out
// of order, while its file grows and after it shrinks.
#include "common/win32/files/file_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tests/test_registry.h"
#include "common/win32/files/text_file.h"
#include "common/win32/owned_handle.h"

namespace tuvora {
namespace {

using test::ScratchFolder;
using win32::KernelHandle;

KernelHandle Open(const std::wstring& path, DWORD access, DWORD disposition = OPEN_EXISTING) {
  return KernelHandle(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::string Text(const std::vector<std::uint8_t>& bytes, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), size);
}

class FileIoTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(WriteFileBytes(file(), "0123456789", WriteMode::Replace), static_cast<DWORD>(ERROR_SUCCESS));
  }
  std::wstring file() const { return root_.path() + L"\\ten.bin"; }

  ScratchFolder root_{L"FileIo"};
};

TEST_F(FileIoTest, ReadsTakeWhatIsAskedOrWhatIsLeftAndOnlyAnExactReadFailsShort) {
  struct Row {
    const char* what;
    std::uint64_t offset;
    std::size_t size;
    std::optional<std::size_t> up_to;  // what ReadUpToAt gives
    const char* bytes;
  } rows[] = {
      {"inside", 2, 3, 3, "234"},
      {"to the end", 4, 6, 6, "456789"},
      {"past the end", 7, 8, 3, "789"},
      {"at the end", 10, 4, 0, ""},
      {"beyond the end", 12, 4, 0, ""},
      {"nothing asked", 3, 0, 0, ""},
  };
  const KernelHandle handle = Open(file(), GENERIC_READ);
  ASSERT_TRUE(handle.valid());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<std::uint8_t> out(16, 'x');
    const auto got = ReadUpToAt(handle.get(), row.offset, out.data(), row.size);
    ASSERT_EQ(got, row.up_to);
    EXPECT_EQ(Text(out, *got), row.bytes);
    EXPECT_EQ(ReadAllAt(handle.get(), row.offset, out.data(), row.size), *got == row.size);
  }
  // Reads go on at the file pointer.
  std::vector<std::uint8_t> out(4);
  ASSERT_TRUE(SeekTo(handle.get(), 1));
  ASSERT_TRUE(ReadAll(handle.get(), out.data(), 2));
  ASSERT_TRUE(ReadAll(handle.get(), out.data() + 2, 2));
  EXPECT_EQ(Text(out, 4), "1234");
  EXPECT_EQ(ReadUpTo(handle.get(), out.data(), 0), std::optional<std::size_t>(0));
  // A handle without read access: a failed read, not an end.
  const KernelHandle writer = Open(file(), GENERIC_WRITE);
  EXPECT_EQ(ReadUpTo(writer.get(), out.data(), out.size()), std::nullopt);
  EXPECT_FALSE(ReadAll(writer.get(), out.data(), out.size()));
}

TEST_F(FileIoTest, AWriteTakesEveryByteOrSaysWhyNot) {
  {
    const KernelHandle writer = Open(file(), GENERIC_WRITE);
    ASSERT_TRUE(SeekTo(writer.get(), 8));
    EXPECT_TRUE(WriteAll(writer.get(), std::string_view("89AB")));
    EXPECT_TRUE(WriteAll(writer.get(), nullptr, 0));
  }
  EXPECT_EQ(ReadFileBytes(file(), 100), std::optional<std::string>("0123456789AB"));
  const KernelHandle reader = Open(file(), GENERIC_READ);
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(WriteAll(reader.get(), std::string_view("x")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "the caller's reason";
  EXPECT_EQ(ReadFileBytes(file(), 100), std::optional<std::string>("0123456789AB"));
}

TEST_F(FileIoTest, ACopyTakesUpToItsCountFromWhereTheSourceStands) {
  struct Row {
    const char* what;
    std::uint64_t from, count;
    std::optional<std::uint64_t> copied;
    std::string bytes;
  } rows[] = {
      {"a part", 3, 4, 4, "3456"},
      {"to the end and no more", 6, 100, 4, "6789"},
      {"the whole file", 0, UINT64_MAX, 10, "0123456789"},
      {"nothing", 5, 0, 0, ""},
  };
  const std::wstring copy = root_.path() + L"\\copy.bin";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    {
      const KernelHandle from = Open(file(), GENERIC_READ);
      const KernelHandle to = Open(copy, GENERIC_WRITE, CREATE_ALWAYS);
      ASSERT_TRUE(SeekTo(from.get(), row.from));
      EXPECT_EQ(CopyUpTo(from.get(), to.get(), row.count), row.copied);
    }
    EXPECT_EQ(ReadFileBytes(copy, 100), std::optional<std::string>(row.bytes));
  }
  // Neither a read nor a write refused is taken for an end.
  const KernelHandle reader = Open(file(), GENERIC_READ);
  const KernelHandle writer = Open(copy, GENERIC_WRITE);
  EXPECT_EQ(CopyUpTo(writer.get(), reader.get(), 4), std::nullopt) << "no read access";
  EXPECT_EQ(CopyUpTo(reader.get(), reader.get(), 4), std::nullopt) << "no write access";
}

TEST_F(FileIoTest, TheSizeIsGivenOnlyWithinItsBound) {
  const KernelHandle handle = Open(file(), GENERIC_READ);
  EXPECT_EQ(SizeWithin(handle.get(), 10), std::optional<std::size_t>(10));
  EXPECT_EQ(SizeWithin(handle.get(), 9), std::nullopt);
}

TEST_F(FileIoTest, ASourceReadsAnyOffsetInAnyOrderWithinItsSize) {
  FileSource source(file(), FILE_SHARE_READ);
  ASSERT_TRUE(source.valid());
  ASSERT_EQ(source.Size(), 10u);
  struct Row {
    std::uint64_t offset;
    std::size_t size;
    bool read;
    const char* bytes;
  } rows[] = {
      // The same offset again after a read: the file pointer has moved on since.
      {0, 4, true, "0123"}, {0, 4, true, "0123"}, {4, 2, true, "45"},  {0, 2, true, "01"},
      {8, 2, true, "89"},   {9, 2, false, ""},    {3, 3, true, "345"}, {10, 0, true, ""},
      {11, 0, false, ""},   {6, 4, true, "6789"}, {1, 1, true, "1"},   {UINT64_MAX, 1, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.offset) + " +" + std::to_string(row.size));
    std::vector<std::uint8_t> out(row.size + 1, 'x');
    ASSERT_EQ(source.ReadAt(row.offset, out.data(), row.size), row.read);
    if (row.read) {
      EXPECT_EQ(Text(out, row.size), row.bytes);
    }
  }
  std::vector<std::uint8_t> out(8, 'x');
  EXPECT_EQ(source.ReadSome(7, out.data(), 8), std::optional<std::size_t>(3));
  EXPECT_EQ(Text(out, 3), "789");
  EXPECT_EQ(source.ReadSome(10, out.data(), 8), std::optional<std::size_t>(0));
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(source.ReadSome(2, out.data(), 2), std::optional<std::size_t>(2));
    EXPECT_EQ(Text(out, 2), "23");
  }
  EXPECT_FALSE(FileSource(root_.path() + L"\\missing.bin", FILE_SHARE_READ).valid());
  EXPECT_FALSE(FileSource(root_.path(), FILE_SHARE_READ).valid()) << "a folder";
}

TEST_F(FileIoTest, ASourceSharedWithWritersReadsWhatItsFileHoldsNow) {
  FileSource source(file(), FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(source.valid());
  std::vector<std::uint8_t> out(8, 'x');
  ASSERT_TRUE(source.ReadAt(0, out.data(), 8));
  {
    const KernelHandle writer = Open(file(), GENERIC_WRITE);
    ASSERT_TRUE(SeekTo(writer.get(), 10));
    ASSERT_TRUE(WriteAll(writer.get(), std::string_view("AB")));
  }
  // Grown: an exact read stays within the size it had, a read that takes what comes reads on.
  EXPECT_EQ(source.Size(), 10u);
  EXPECT_FALSE(source.ReadAt(8, out.data(), 4));
  EXPECT_EQ(source.ReadSome(8, out.data(), 8), std::optional<std::size_t>(4));
  EXPECT_EQ(Text(out, 4), "89AB");
  {
    const KernelHandle writer = Open(file(), GENERIC_WRITE);
    ASSERT_TRUE(SeekTo(writer.get(), 5));
    ASSERT_TRUE(SetEndOfFile(writer.get()));
  }
  // Shrunk: what is left, and an exact read of more fails.
  EXPECT_EQ(source.ReadSome(3, out.data(), 8), std::optional<std::size_t>(2));
  EXPECT_EQ(Text(out, 2), "34");
  EXPECT_FALSE(source.ReadAt(3, out.data(), 4));
  // Where the failed read left the file pointer is not taken for where it began.
  EXPECT_TRUE(source.ReadAt(3, out.data(), 2));
  EXPECT_EQ(Text(out, 2), "34");
}

}  // namespace
}  // namespace tuvora
