// The Win32 edge of the mail reader, run under Wine: files and attachment
// files on disk, the local time zone, charset conversion.
#include <gtest/gtest.h>

#include <windows.h>

#include "engine/api/limits.h"
#include "engine/mail/code_pages.h"
#include "engine/mail/mail_date.h"
#include "engine/mail/message.h"
#include "engine/mail/tests/mail_test_util.h"
#include "engine/mail/win32/win32_mail_services.h"

namespace tuvora::mail {
namespace {

// The folder name includes the process id and ends in a backslash, so parallel test runs do not
// share files and callers can append names directly.
std::string TempRoot() {
  wchar_t buffer[MAX_PATH + 2] = {};
  GetTempPathW(MAX_PATH + 1, buffer);
  return WideToUtf8(buffer) + "tuvora_mail_test_" + std::to_string(GetCurrentProcessId()) + "\\";
}

// Any earlier file at path is deleted first, because CreateNew refuses a name that exists; the
// folder is taken up to the last backslash, so path must contain one.
void WriteFile(const std::string& path, const std::string& bytes) {
  Win32TempFileService files;
  std::string full;
  DeleteFileW(Utf8ToWide(path).c_str());
  const std::size_t slash = path.rfind('\\');
  ASSERT_TRUE(files.EnsureFolder(path.substr(0, slash)));
  auto sink = files.CreateNew(path.substr(0, slash), path.substr(slash + 1), full);
  ASSERT_NE(sink, nullptr);
  Put(*sink, bytes);
  sink->Close();
}

// Removes the test's folder tree from the prefix's temp folder.
void RemoveTree(const std::wstring& folder) {
  // Contents go depth-first before RemoveDirectoryW, which removes only an empty folder.
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // Skipping "." and ".." keeps the walk from recursing into the folder itself or its parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path);
      else DeleteFileW(path.c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

class MailWin32Services : public ::testing::Test {
 protected:
  // pop_back drops the backslash that TempRoot appends, so the joins in RemoveTree make single
  // separators.
  void TearDown() override {
    std::wstring root = Utf8ToWide(TempRoot());
    root.pop_back();
    RemoveTree(root);
  }
};

TEST_F(MailWin32Services, CreatesFoldersAndRefusesToOverwriteAFile) {
  // Three missing levels under the test root exercise EnsureFolder's top-down creation.
  Win32TempFileService files(TempRoot() + "a\\b\\c");
  ASSERT_TRUE(files.EnsureFolder(files.MailTempFolder()));
  std::string path;
  auto first = files.CreateNew(files.MailTempFolder(), "zarnTEST.tmp", path);
  ASSERT_NE(first, nullptr);
  Put(*first, "one");
  first->Close();
  std::string again;
  // Create-new must fail on an existing name rather than truncate the first file.
  EXPECT_EQ(files.CreateNew(files.MailTempFolder(), "zarnTEST.tmp", again), nullptr);  // create-new
  EXPECT_TRUE(files.Exists(path));
  files.Remove(path);
  EXPECT_FALSE(files.Exists(path));
}

TEST_F(MailWin32Services, ReadsAMessageFileAndManagesItsAttachmentFilesOnDisk) {
  const std::string root = TempRoot();
  const std::string mail = root + "in\\m\xC3\xA4il.eml";  // a non-ASCII file name
  // The uuencoded part names "..\evil.exe"; the checks below require the stored path to begin with
  // the temp folder and the "zarn" prefix and to end "_evil.exe".
  WriteFile(mail, "Subject: uu\r\n\r\nbegin 644 ..\\evil.exe\r\n" + testing::UuLines(testing::SampleBytes(60)) + "end\r\n");
  Win32FileOpener opener;
  Win32TempFileService temp(root + "attachments");
  Win32TimeZone zone;
  TmIdMessage message(MailServices{&opener, &temp, &zone});
  ASSERT_EQ(message.LoadMessageFile(mail, 0), kMailReadLast);
  ASSERT_EQ(message.MessageParts.size(), 1u);
  const auto* attachment = dynamic_cast<const TmIdAttachment*>(message.MessageParts[0].get());
  ASSERT_NE(attachment, nullptr);
  const std::string stored = attachment->StoredPath;
  EXPECT_EQ(stored, temp.MailTempFolder() + stored.substr(temp.MailTempFolder().size()));
  EXPECT_EQ(stored.substr(temp.MailTempFolder().size(), 4), "zarn");
  EXPECT_EQ(stored.substr(stored.size() - 9), "_evil.exe");
  Win32FileOpener reader;
  auto file = reader.OpenRead(stored);
  ASSERT_NE(file, nullptr);
  std::string bytes(100, '\0');
  // ReadSome returns an optional count, and a failed read gives 0, leaving an empty string that
  // fails the comparison.
  bytes.resize(file->ReadSome(0, reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()).value_or(0));
  EXPECT_EQ(bytes, testing::SampleBytes(60));
  // Closing the reader first means no handle of the test is open on the file when the next load
  // removes it.
  file.reset();

  // A failed open leaves the earlier attachment file in place; only the successful load at 104
  // removes it.
  EXPECT_EQ(message.LoadMessageFile(root + "in\\missing.eml", 0), kMailOpenFailed);
  EXPECT_TRUE(temp.Exists(stored));
  WriteFile(mail, "Subject: plain\r\n\r\ntext\r\n");
  ASSERT_EQ(message.LoadMessageFile(mail, 0), kMailReadLast);
  EXPECT_FALSE(temp.Exists(stored));
}

TEST_F(MailWin32Services, SmallAttachmentsAreHeldInMemoryAndLargeOnesGoIntoTheirFiles) {
  HeldAttachmentFiles files(TempRoot() + "held");
  ASSERT_TRUE(files.EnsureFolder(files.MailTempFolder()));
  const auto on_disk = [](const std::string& path) {
    return GetFileAttributesW(Utf8ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  };
  std::string small_path, large_path, taken;
  auto small = files.CreateNew(files.MailTempFolder(), "zarn00000001.tmp", small_path);
  ASSERT_NE(small, nullptr);
  Put(*small, "a few ");
  Put(*small, "bytes");
  small->Close();
  // Eleven bytes stay within the per-attachment bound, so no file is made and the bytes are held
  // in memory.
  EXPECT_FALSE(on_disk(small_path)) << "no file for a small attachment";
  ASSERT_NE(files.HeldBytes(small_path), nullptr);
  EXPECT_EQ(*files.HeldBytes(small_path), "a few bytes");
  EXPECT_TRUE(files.Exists(small_path));
  EXPECT_EQ(files.CreateNew(files.MailTempFolder(), "zarn00000001.tmp", taken), nullptr) << "a held name is taken";

  const std::string chunk(64 * 1024, 'L');
  auto large = files.CreateNew(files.MailTempFolder(), "zarn00000002.tmp", large_path);
  ASSERT_NE(large, nullptr);
  // Chunks are written while the count is at or below the bound, so the total is
  // (bound/65536+1)*65536, the first multiple of 64 KiB past the bound. For example, a 1 MiB bound
  // gives 17 chunks.
  for (std::size_t written = 0; written <= zarnkit::limits::kMaxHeldAttachmentBytes; written += chunk.size())
    Put(*large, chunk);
  large->Close();
  large.reset();
  EXPECT_EQ(files.HeldBytes(large_path), nullptr);
  ASSERT_TRUE(on_disk(large_path));
  Win32FileOpener opener;
  EXPECT_EQ(opener.OpenRead(large_path)->Size(),
            static_cast<std::uint64_t>((zarnkit::limits::kMaxHeldAttachmentBytes / chunk.size() + 1) * chunk.size()));
  EXPECT_EQ(files.held_bytes(), 11u) << "only the small one is held";

  // A name a file of the folder already has is not taken either.
  WriteFile(TempRoot() + "held\\zarn00000003.tmp", "there");
  EXPECT_EQ(files.CreateNew(files.MailTempFolder(), "zarn00000003.tmp", taken), nullptr);

  files.Remove(small_path);
  files.Remove(large_path);
  EXPECT_FALSE(files.Exists(small_path));
  EXPECT_FALSE(on_disk(large_path));
  EXPECT_EQ(files.held_bytes(), 0u);
}

TEST_F(MailWin32Services, AttachmentsHeldTogetherStayWithinTheirBoundAndTheRestGoIntoFiles) {
  HeldAttachmentFiles files(TempRoot() + "bound");
  ASSERT_TRUE(files.EnsureFolder(files.MailTempFolder()));
  // Each attachment is half the per-attachment bound, so any one fits alone, and count is three
  // more than the shared bound can hold together.
  const std::string bytes(zarnkit::limits::kMaxHeldAttachmentBytes / 2, 'x');
  const std::size_t count = zarnkit::limits::kMaxHeldAttachmentsBytes / bytes.size() + 3;
  std::vector<std::string> paths(count);
  std::size_t held = 0;
  for (std::size_t i = 0; i < count; ++i) {
    auto sink = files.CreateNew(files.MailTempFolder(), "zarn" + std::to_string(i) + ".tmp", paths[i]);
    ASSERT_NE(sink, nullptr);
    Put(*sink, bytes);
    sink->Close();
    // The bool adds 1 for each attachment still held in memory.
    held += files.HeldBytes(paths[i]) != nullptr;
    EXPECT_LE(files.held_bytes(), zarnkit::limits::kMaxHeldAttachmentsBytes);
  }
  // For example, a shared bound four times the per-attachment bound holds 8 of the 11 written; the
  // other 3 go into files.
  EXPECT_EQ(held, zarnkit::limits::kMaxHeldAttachmentsBytes / bytes.size());
  for (const std::string& path : paths) files.Remove(path);
  EXPECT_EQ(files.held_bytes(), 0u);
}

TEST_F(MailWin32Services, LocalOffsetMatchesTheSystemClocks) {
  Win32TimeZone zone;
  SYSTEMTIME utc, local;
  GetSystemTime(&utc);
  GetLocalTime(&local);
  FILETIME u, l;
  SystemTimeToFileTime(&utc, &u);
  SystemTimeToFileTime(&local, &l);
  // FILETIME counts 100 ns ticks and a day has 864e9 of them, so difference is the local offset in
  // days.
  const double difference =
      (static_cast<double>((static_cast<ULONGLONG>(l.dwHighDateTime) << 32) | l.dwLowDateTime) -
       static_cast<double>((static_cast<ULONGLONG>(u.dwHighDateTime) << 32) | u.dwLowDateTime)) /
      (864e9);
  // The tolerance is one minute, since the two clock reads may fall on either side of a tick.
  EXPECT_NEAR(LocalUtcOffset(zone), difference, 1.0 / 1440);
}

TEST_F(MailWin32Services, SystemCharsetConversionAgreesWithTheBuiltinTables) {
  Win32CodePages system;
  BuiltinCodePages builtin;
  std::string high;
  // All 128 bytes from 0x80 to 0xFF cover the part where these single-byte charsets differ.
  for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
  for (const char* charset : {"koi8-r", "cp866", "windows-1251", "iso-8859-5", "iso-8859-1"}) {
    SCOPED_TRACE(charset);
    std::string from_system, from_builtin;
    ASSERT_TRUE(system.ToUtf8(charset, high, from_system));
    ASSERT_TRUE(builtin.ToUtf8(charset, high, from_builtin));
    // 0x98 has no character in Windows-1251; the builtin table gives U+FFFD there.
    if (std::string(charset) != "windows-1251") {
      EXPECT_EQ(from_system, from_builtin);
    }
  }
  std::string utf8;
  // Shift_JIS goes through the system conversion only; the builtin tables are not compared here.
  EXPECT_TRUE(system.ToUtf8("shift_jis", "\x88\x9F", utf8));
  EXPECT_EQ(utf8, "\xE4\xBA\x9C");  // 亜
  // An unknown charset name has no code page, so the conversion reports failure.
  EXPECT_FALSE(system.ToUtf8("x-none", "a", utf8));
}

}  // namespace
}  // namespace tuvora::mail
