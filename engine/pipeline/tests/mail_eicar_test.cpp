// Through Zarnkit4.dll with its real plug-ins and the default base: the standard anti-virus
// test file, made here from its standard text, is found inside message 3 of an mbox (a KOI8-R
// headed message: quoted-printable body, base64 attachment, UUE attachment) although message
// 2 fails to decode, and the failed message's raw text is reported as well; and in each mail
// form that mail programs write or accept (made by Python's email package at build time, see
// make_mail_forms.py), under the item name of the part that carries it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/mail/tests/mail_test_util.h"
#include "engine/tests/engine_harness.h"
#include "plugins/kernel/tests/samples.h"

namespace zarnkit {
namespace {

using kernel::samples::AntivirusTestFile;
using test::Narrow;
using tuvora::mail::testing::Base64;
using tuvora::mail::testing::UuLines;

// Quoted-printable with every character encoded and a soft line break in the middle.
std::string QuotedPrintable(const std::string& bytes) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    out += '=';
    out += kHex[c >> 4];
    out += kHex[c & 15];
    if (i == bytes.size() / 2) out += "=\n";
  }
  return out + "\n";
}

struct Seen {
  std::string name;
  std::int32_t status;
  std::string malware;
};

class MailEicarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryW(copy.Path(L"Base").c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((test::ModuleFolder() + L"default-base\\zarn.set").c_str(), copy.Path(L"zarn.set").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((test::ModuleFolder() + L"default-base\\Base\\zarn-default.AVB").c_str(),
                          copy.Path(L"Base\\zarn-default.AVB").c_str(), FALSE));
    engine = copy.Load();
    ASSERT_TRUE(engine);
    ASSERT_EQ(engine->LoadBaseList(Narrow(copy.Path(L"zarn.set")).c_str()), 1);
  }
  void TearDown() override {
    engine.Reset();
    copy.Unload();
  }

  std::vector<Seen> ScanFile(const std::wstring& path) {
    std::vector<Seen> seen;
    auto notifier = MakeCounted<test::RecordingNotifier>();
    notifier->on_after_scan = [&](IFileInfo* object) {
      seen.push_back({object->GetName(), object->GetStatus(), object->GetMalwareName()});
    };
    EXPECT_EQ(engine->ScanFile(Narrow(path).c_str(), notifier.Get()), answer::kDone);
    return seen;
  }

  test::EngineCopy copy{L"zarn_mail_eicar"};
  Ref<IZarnkit> engine;
};

TEST_F(MailEicarTest, TheTestFileIsFoundInEveryEncodingOfMessage3AfterAFailingMessage2) {
  const std::string eicar = AntivirusTestFile();
  const std::string date = "Date: Tue, 3 Jun 2003 12:00:00 +0000\n";
  const std::string first = "From a@example.com Tue Jun  3 12:00:00 2003\nFrom: a@example.com\nSubject: one\n" + date +
                            "\nfirst message\n\n";
  const std::string second = "From b@example.com Tue Jun  3 12:00:00 2003\nFrom: b@example.com\nSubject: two\n" + date +
                             "\nbefore\nbegin 644 short.bin\n#86)c\n`\nend\n\n";
  const std::string third =
      "From c@example.com Tue Jun  3 12:00:00 2003\nFrom: c@example.com\nSubject: =?koi8-r?B?8NLJ18XU?=\n" + date +
      "MIME-Version: 1.0\nContent-Type: multipart/mixed; charset=koi8-r; boundary=\"zz\"\n\n"
      "--zz\nContent-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: quoted-printable\n\n" +
      QuotedPrintable(eicar) +
      "--zz\nContent-Type: application/octet-stream; name=\"eicar.com\"\nContent-Transfer-Encoding: base64\n\n" +
      Base64(eicar) + "\n--zz\nContent-Type: application/octet-stream; name=\"eicar.uu\"\n"
      "Content-Transfer-Encoding: x-uue\n\nbegin 644 eicar.uu\n" + UuLines(eicar) + "`\nend\n--zz--\n";
  const std::wstring path = copy.Path(L"inbox.mbx");
  test::WriteText(path, first + second + third);

  const std::vector<Seen> seen = ScanFile(path);
  const std::string box = Narrow(path);
  const std::string message3 = box + "/[From: c@example.com, Subject: \xCF\xF0\xE8\xE2\xE5\xF2, Date: 2003-06-03]";
  const std::string message2 = box + "/[From: b@example.com, Subject: two, Date: 2003-06-03]";
  std::vector<std::string> found, reported;
  for (const Seen& s : seen) {
    reported.push_back(s.name + " = " + std::to_string(s.status));
    if (s.status == status::kFoundKind0) {
      EXPECT_EQ(s.malware, "EICAR-Test-File") << s.name;
      found.push_back(s.name);
    }
  }
  EXPECT_EQ(found, (std::vector<std::string>{message3 + "/part0", message3 + "/eicar.com", message3 + "/eicar.uu"}));
  EXPECT_NE(std::find(reported.begin(), reported.end(), message2 + "/undecoded message (read result 289) = 0"),
            reported.end());
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().name, box);  // the mail file itself last, holding no verdict of its own
  EXPECT_EQ(seen.back().status, status::kClean);
}

TEST_F(MailEicarTest, TheTestFileIsFoundInEveryMailFormUnderTheNameOfItsPart) {
  struct Row {
    const char* file;
    std::string subject;
    std::vector<std::string> found;     // items with the verdict, after the message name
    std::vector<std::string> reported;  // further items reported clean
  };
  const Row rows[] = {
      {"params-charset-after.eml", "charset after", {"/eicar.com"}, {}},
      {"params-format-flowed.eml", "format after", {"/eicar.com"}, {}},
      {"params-charset-before.eml", "charset before", {"/eicar.com"}, {}},
      {"boundary-padding.eml", "padded boundaries", {"/eicar.com"}, {}},
      {"encoding-blanks.eml", "two blanks", {"/eicar.com"}, {}},
      {"header-no-blank.eml", "no blank after colon", {"/eicar.com"}, {}},
      {"nested-alternative.eml", "closing lines in a row", {"/eicar.com"}, {"/logo.png"}},
      {"x-uuencode.eml", "uu as x-uuencode", {"/eicar.com"}, {}},
      {"uuencode-upper.eml", "uu as UUENCODE", {"/eicar.com"}, {}},
      {"x-uue.eml", "uu as x-uue", {"/eicar.com"}, {}},
      {"failed-uu-first.eml", "a failed part first", {"/eicar.com"}, {"/undecoded message (read result 289)"}},
      {"uu-short-lines.eml", "short uu lines", {"/eicar.com"}, {""}},
      {"uu-in-text-part.eml", "uu in a text part", {"/eicar.com"}, {"/part0", "/part2"}},
      {"body-beside-uu.eml", "body beside uu", {""}, {"/notes.txt"}},
      {"failed-uu-plain.eml", "failed uu block first", {"/eicar.com"}, {"/undecoded message (read result 289)"}},
      {"nested-20.eml", "twenty levels", {"/deep.com", "/after.com"}, {}},
      {"arc-headers.eml", "relay signatures", {"/eicar.com"}, {}},
      {"stray-header-line.eml", "stray line", {"/eicar.com"}, {}},
      {"mbox-nul-end.mbx", "second", {"/eicar.com"}, {}},
      {"mbox-crlf.mbx", "second", {"/eicar.com"}, {}},
      {"q-word-non-hex.eml", "bad=ZZpair", {"/eicar.com"}, {"/undecoded message (read result 256)"}},
      // A first field longer than the kernel's detection head.
      {"long-to.eml", "long to", {"/eicar.com"}, {}},
      {"long-subject.eml", "long-" + std::string(70000, 's'), {"/eicar.com"}, {}},
      {"long-references.eml", "folded references", {"/eicar.com"}, {}},
      {"long-x-fields.eml", "service fields", {"/eicar.com"}, {}},
      // First lines mail programs read.
      {"first-line-folded.eml", "fold first", {"/eicar.com"}, {}},
      {"two-stray-lines.eml", "two strays", {"/eicar.com"}, {}},
      {"mbox-lower-envelope.mbx", "lower-case envelope", {"/eicar.com"}, {}},
      {"byte-order-mark.eml", "byte-order mark", {"/eicar.com"}, {}},
      {"blank-before-colon.eml", "blank before colon", {"/eicar.com"}, {}},
      {"part-blank-before-colon.eml", "blank in part fields", {"/eicar.com"}, {}},
      {"cr-line-ends.eml", "carriage returns", {"/eicar.com"}, {}},
      // A quoted "From:" after an empty line stays in its message.
      {"mbox-quoted-from.mbx", "quoted reply", {"/eicar.com"}, {"/part0"}},
      // Base64 without its final fill.
      {"base64-no-fill.eml", "no fill", {"/eicar.com"}, {}},
      {"base64-last-group-alone.eml", "last group alone", {"/eicar.com"}, {}},
      // Its last two characters give the forwarded message's last byte, the test file's last.
      {"base64-two-characters-left.eml", "two characters left",
       {"/forwarded.eml/[From: carl@example.com, Subject: forwarded!, Date: 2003-06-03]"}, {}},
      // Transfer encodings with comments.
      {"encoding-comment.eml", "encoding comment", {"/eicar.com"}, {}},
      {"encoding-comment-single.eml", "single part comment", {"/eicar.com"}, {}},
  };
  const std::wstring forms = test::ModuleFolder() + L"testdata\\mail-forms\\";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const std::wstring name(row.file, row.file + std::string(row.file).size());
    const std::wstring path = copy.Path(name);
    ASSERT_TRUE(CopyFileW((forms + name).c_str(), path.c_str(), FALSE)) << "run the build: it makes the forms";
    const std::vector<Seen> seen = ScanFile(path);
    const std::string message =
        Narrow(path) + "/[From: ann@example.com, Subject: " + row.subject + ", Date: 2003-06-03]";
    std::vector<std::string> found, clean;
    for (const Seen& s : seen) {
      if (s.status == status::kFoundKind0) {
        EXPECT_EQ(s.malware, "EICAR-Test-File") << s.name;
        found.push_back(s.name);
      } else if (s.status == status::kClean) {
        clean.push_back(s.name);
      }
    }
    std::vector<std::string> want;
    for (const std::string& item : row.found) want.push_back(message + item);
    EXPECT_EQ(found, want);
    for (const std::string& item : row.reported) {
      EXPECT_NE(std::find(clean.begin(), clean.end(), message + item), clean.end()) << item;
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().name, Narrow(path));  // the mail file itself, read as mail
    EXPECT_EQ(seen.back().status, status::kClean);
  }
}

}  // namespace
}  // namespace zarnkit
