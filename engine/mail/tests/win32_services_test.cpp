// The Win32 edge of the mail reader, run under Wine: files and attachment
// files on disk, the local time zone, charset conversion.
#include <gtest/gtest.h>

#include <windows.h>

#include "engine/mail/code_pages.h"
#include "engine/mail/mail_date.h"
#include "engine/mail/message.h"
#include "engine/mail/tests/mail_test_util.h"
#include "engine/mail/win32/win32_mail_services.h"

namespace tuvora::mail {
namespace {

std::string TempRoot() {
  wchar_t buffer[MAX_PATH + 2] = {};
  GetTempPathW(MAX_PATH + 1, buffer);
  return WideToUtf8(buffer) + "tuvora_mail_test_" + std::to_string(GetCurrentProcessId()) + "\\";
}

void WriteFile(const std::string& path, const std::string& bytes) {
  Win32TempFileService files;
  std::string full;
  DeleteFileW(Utf8ToWide(path).c_str());
  const std::size_t slash = path.rfind('\\');
  ASSERT_TRUE(files.EnsureFolder(path.substr(0, slash)));
  auto sink = files.CreateNew(path.substr(0, slash), path.substr(slash + 1), full);
  ASSERT_NE(sink, nullptr);
  sink->Write(bytes);
  sink->Close();
}

// Removes the test's folder tree from the prefix's temp folder.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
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
  void TearDown() override {
    std::wstring root = Utf8ToWide(TempRoot());
    root.pop_back();
    RemoveTree(root);
  }
};

TEST_F(MailWin32Services, CreatesFoldersAndRefusesToOverwriteAFile) {
  Win32TempFileService files(TempRoot() + "a\\b\\c");
  ASSERT_TRUE(files.EnsureFolder(files.MailTempFolder()));
  std::string path;
  auto first = files.CreateNew(files.MailTempFolder(), "zarnTEST.tmp", path);
  ASSERT_NE(first, nullptr);
  first->Write("one");
  first->Close();
  std::string again;
  EXPECT_EQ(files.CreateNew(files.MailTempFolder(), "zarnTEST.tmp", again), nullptr);  // create-new
  EXPECT_TRUE(files.Exists(path));
  files.Remove(path);
  EXPECT_FALSE(files.Exists(path));
}

TEST_F(MailWin32Services, ReadsAMessageFileAndManagesItsAttachmentFilesOnDisk) {
  const std::string root = TempRoot();
  const std::string mail = root + "in\\m\xC3\xA4il.eml";  // a non-ASCII file name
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
  bytes.resize(file->Read(bytes.data(), bytes.size()));
  EXPECT_EQ(bytes, testing::SampleBytes(60));
  file.reset();

  EXPECT_EQ(message.LoadMessageFile(root + "in\\missing.eml", 0), kMailOpenFailed);
  EXPECT_TRUE(temp.Exists(stored));
  WriteFile(mail, "Subject: plain\r\n\r\ntext\r\n");
  ASSERT_EQ(message.LoadMessageFile(mail, 0), kMailReadLast);
  EXPECT_FALSE(temp.Exists(stored));
}

TEST_F(MailWin32Services, LocalOffsetMatchesTheSystemClocks) {
  Win32TimeZone zone;
  SYSTEMTIME utc, local;
  GetSystemTime(&utc);
  GetLocalTime(&local);
  FILETIME u, l;
  SystemTimeToFileTime(&utc, &u);
  SystemTimeToFileTime(&local, &l);
  const double difference =
      (static_cast<double>((static_cast<ULONGLONG>(l.dwHighDateTime) << 32) | l.dwLowDateTime) -
       static_cast<double>((static_cast<ULONGLONG>(u.dwHighDateTime) << 32) | u.dwLowDateTime)) /
      (864e9);
  EXPECT_NEAR(LocalUtcOffset(zone), difference, 1.0 / 1440);
}

TEST_F(MailWin32Services, SystemCharsetConversionAgreesWithTheBuiltinTables) {
  Win32CodePages system;
  BuiltinCodePages builtin;
  std::string high;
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
  EXPECT_TRUE(system.ToUtf8("shift_jis", "\x88\x9F", utf8));
  EXPECT_EQ(utf8, "\xE4\xBA\x9C");  // 亜
  EXPECT_FALSE(system.ToUtf8("x-none", "a", utf8));
}

}  // namespace
}  // namespace tuvora::mail
