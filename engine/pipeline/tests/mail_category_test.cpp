// The "e-Mail Messages" category with a kernel that types files by their bytes: the mail
// file's own statuses, the items of each message with their names and temp files, nested
// mail files, the cancel, and the sound forms: a failed message does not end the file and
// its raw text is scanned, content past a cap of the reader is scanned undecoded.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/api/file_info.h"
#include "engine/api/limits.h"
#include "engine/api/win_text.h"
#include "engine/filetypes/tests/page_area_fixture.h"
#include "engine/mail/tests/mail_test_util.h"
#include "engine/pipeline/scan_pipeline.h"
#include "engine/pipeline/tests/pipeline_fakes.h"
#include "common/tests/win_test_support.h"

namespace zarnkit {
namespace {

using testing::FakeBases;
using testing::FakeSettings;
using testing::Kernel;
using Log = std::vector<std::string>;
using tuvora::mail::testing::Base64;

// This is the code the content-typing kernel gives files that start with "ZARN-MARK", and the code
// AddMarkRecord files records under.
constexpr uint8_t kMarkType = type_code::kBatch;

// Mail text is type 28, a marked file type 9, anything else has no category.
uint8_t TypeOfContent(const std::string& bytes) {
  // rfind with position 0 is a prefix test. The mark is tested first, so a marked file that also
  // carries "Subject:" is still typed as marked.
  if (bytes.rfind("ZARN-MARK", 0) == 0) return kMarkType;
  // A file counts as mail when it starts with an mbox "From " line or has "Subject:" anywhere.
  if (bytes.rfind("From ", 0) == 0 || bytes.find("Subject:") != std::string::npos) return type_code::kMailMessage;
  return type_code::kNoCategory;
}

// Returns the item's temp-file path through the internal interface. If the object does not offer
// that interface, the result is empty.
std::string PathOf(IFileInfo* object) {
  const Ref<IFileInfoInternal> internal = Ref<IFileInfo>(object).As<IFileInfoInternal>();
  return internal ? internal->GetPath() : std::string();
}

// Counts plain files only. The folder must end in a separator, because "*" is appended directly. A
// folder that cannot be listed counts as 0.
std::size_t FilesIn(const std::wstring& folder) {
  std::size_t files = 0;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do files += !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  while (FindNextFileW(find, &data));
  FindClose(find);
  return files;
}

// Logs what a client sees: opened containers, extracted and scanned items with their statuses.
class MailNotifier final : public Counted<IZarnNotifier> {
 public:
  // Every call is counted. throw_from_call and true_from_call are 1-based call numbers, and 0
  // turns each off. For example, true_from_call 3 answers false twice and true from the third call
  // on.
  Bool8 STDMETHODCALLTYPE Terminated() override {
    ++terminated_calls;
    if (throw_from_call > 0 && terminated_calls >= throw_from_call) throw std::runtime_error("notifier fault");
    return true_from_call > 0 && terminated_calls >= true_from_call;
  }
  Bool8 STDMETHODCALLTYPE BeforeScan(IFileInfo*) override { return kTrue; }
  void STDMETHODCALLTYPE ContainerOpened(IFileInfo* object) override {
    log.push_back(std::string("opened ") + object->GetName());
  }
  Bool8 STDMETHODCALLTYPE BeforeExtract(IFileInfo*) override { return extract; }
  // Runs while the item's temp file still exists. It records how many files the watched folder
  // holds, the item's name and path, and the bytes its file holds at hand-over.
  void STDMETHODCALLTYPE AfterExtract(IFileInfo* object) override {
    if (!watched_folder.empty()) files_at_extract.push_back(FilesIn(watched_folder));
    extracted_names.push_back(object->GetName());
    extracted_paths.push_back(PathOf(object));
    const std::vector<std::uint8_t> bytes = test::ReadSharedBytes(AnsiToWide(PathOf(object)));
    extracted_bytes.emplace_back(bytes.begin(), bytes.end());
    // Every extracted item must carry exactly the taken-from-container flag.
    EXPECT_EQ(object->GetContainerFlags(), container_flags::kTakenFromContainer) << object->GetName();
  }
  void STDMETHODCALLTYPE AfterScan(IFileInfo* object) override {
    log.push_back(std::string(object->GetName()) + " = " + std::to_string(object->GetStatus()));
  }
  void STDMETHODCALLTYPE AfterDisinfect(IFileInfo*) override {}

  Log log;
  // Set: the files this folder holds at each AfterExtract.
  std::wstring watched_folder;
  std::vector<std::size_t> files_at_extract;
  std::vector<std::string> extracted_names;
  std::vector<std::string> extracted_paths;
  std::vector<std::string> extracted_bytes;  // what each item's file held when it was handed over
  // kFalse declines every member in BeforeExtract, so no item file is written.
  Bool8 extract = kTrue;
  int terminated_calls = 0;
  int true_from_call = 0;
  int throw_from_call = 0;
};

std::string MessageName(const std::string& container, const std::string& from, const std::string& subject,
                        const std::string& date = "2003-06-03") {
  // Example: MessageName("F", "a@b", "one") gives "F/[From: a@b, Subject: one, Date: 2003-06-03]".
  // The default date matches the Date header MboxMessage writes.
  return container + "/[From: " + from + ", Subject: " + subject + ", Date: " + date + "]";
}

std::string Mbox(const std::vector<std::string>& messages) {
  std::string box;
  // Messages are joined by "\n" alone, so each "From " separator starts its own line. The blank
  // line that ends one message's body comes from this join.
  for (const std::string& m : messages) box += (box.empty() ? "" : "\n") + m;
  return box;
}

std::string MboxMessage(const std::string& from, const std::string& subject, const std::string& rest) {
  // The "From " separator line comes first, then From, Subject and Date headers. `rest` starts
  // with "\n" for a plain body, or carries further headers first.
  return "From " + from + " Tue Jun  3 12:00:00 2003\nFrom: " + from + "\nSubject: " + subject +
         "\nDate: Tue, 3 Jun 2003 12:00:00 +0000\n" + rest;
}

// A UU block whose first data line fits neither alphabet (lower case is no UU character, ')'
// no XX one), so it fails (289).
const std::string kFailingUuBlock = "begin 644 short.bin\n#86)c\n`\nend\n";

class MailCategoryTest : public ::testing::Test {
 protected:
  // Each test gets a reset kernel that types files by their bytes, mail switched on and a fresh
  // pipeline. TearDown then requires that the scan left no file in the temp folder.
  void SetUp() override {
    Kernel() = testing::KernelScript{};
    Kernel().type_of_content = TypeOfContent;
    settings->temp = test::Narrow(temp.path());
    settings->scan_mail = kTrue;
    EngineServices services;
    services.settings = settings.Get();
    services.bases = bases.Get();
    pipeline = std::make_unique<ZarnPipeline>(services, [] { return testing::ScriptedPlugins(); });
  }
  void TearDown() override { EXPECT_EQ(TempFilesLeft(), Log{}); }

  // A record of the marked type that matches files beginning with `mark`.
  void AddMarkRecord(const std::string& mark, uint8_t kind = 0) {
    // The page area is zeroed with the mark at its start, so the record matches a file whose first
    // bytes are the mark.
    std::vector<uint8_t> pages(kPageAreaSize, 0);
    std::copy(mark.begin(), mark.end(), pages.begin());
    SignatureFields f = zarnkit::testing::MatchingFields(pages, kind, 1, 0, static_cast<uint16_t>(mark.size()));
    f.type_code = kMarkType;
    f.name = "Mark." + mark;
    Ref<IFileType> category;
    // The category is reached by code through the internal interfaces, and the record is added
    // directly without loading a base.
    Ref<IFileTypesInternal>(Ref<IFileTypes>(pipeline->FileTypes()).As<IFileTypesInternal>())->ByCode(kMarkType, category.Put());
    category.As<IFileTypeInternal>()->AddRecord(MakeSignatureRecord(f));
  }

  std::string WriteMail(const std::string& bytes, const wchar_t* name = L"box.mbx") {
    test::WriteText(files.path() + name, bytes);
    return test::Narrow(files.path() + name);
  }

  Ref<IFileInfoInternal> Scan(const std::string& path) {
    Ref<IFileInfoInternal> object = CreateFileInfo();
    // Name and path are both the file's path, so every item name logged below starts with it.
    object->SetName(path.c_str());
    object->SetPath(path.c_str());
    pipeline->ScanObject(object.Get(), notifier.Get());
    return object;
  }

  Log TempFilesLeft() const {
    Log left;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((temp.path() + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return left;
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) left.push_back(test::Narrow(data.cFileName));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return left;
  }

  test::ScratchFolder temp{L"mail-temp"};
  test::ScratchFolder files{L"mail-files"};
  Ref<FakeSettings> settings = MakeCounted<FakeSettings>();
  Ref<FakeBases> bases = MakeCounted<FakeBases>();
  Ref<MailNotifier> notifier = MakeCounted<MailNotifier>();
  std::unique_ptr<ZarnPipeline> pipeline;
};

// There are three stages. With mail off the file is not opened and ends -22 with no flags. When
// every member is declined it is opened and ends -21. A cancel from the first Terminated call ends
// it -20 before it is scanned.
TEST_F(MailCategoryTest, SwitchedOffOrDeclinedMailFilesReadNoMessage) {
  const std::string path = WriteMail(MboxMessage("a@b", "one", "\nbody\n"));
  settings->scan_mail = kFalse;
  Ref<IFileInfoInternal> file = Scan(path);
  EXPECT_EQ(notifier->log, (Log{path + " = -22"}));  // no ContainerOpened
  EXPECT_EQ(file->GetContainerFlags(), 0u);

  settings->scan_mail = kTrue;
  notifier->log.clear();
  notifier->extract = kFalse;  // a client that declines every member
  file = Scan(path);
  EXPECT_EQ(notifier->log, (Log{"opened " + path, path + " = -21"}));
  EXPECT_EQ(Kernel().detections, 2);  // the mail file twice, no message item
  EXPECT_EQ(std::string(file->GetContainerFormat()), "Plain Mail");
  EXPECT_EQ(file->GetContainerFlags(), container_flags::kReadAsMail);

  notifier->extract = kTrue;
  notifier->log.clear();
  notifier->true_from_call = 1;
  EXPECT_EQ(Scan(path)->GetStatus(), status::kAborted);
  EXPECT_EQ(notifier->log, (Log{path + " = -20"}));  // Terminated before the scan itself
}

TEST_F(MailCategoryTest, EachItemIsNamedByItsOwnMessage) {
  struct Row {
    const char* what;
    std::string bytes;
    Log items;  // AfterScan lines of the items, the container's name written as "F"
    // These are the first three characters of each item's temp-file name. Bodies, text parts and
    // named attachments each get their own prefix.
    std::vector<std::string> temp_prefixes;
  };
  const std::string koi_subject = "=?koi8-r?B?8NLJ18XU?=";  // "Привет"
  const std::string win_subject = "\xCF\xF0\xE8\xE2\xE5\xF2";
  const Row rows[] = {
      {"one message without parts",
       "From: a@b\nSubject: one\nDate: Tue, 3 Jun 2003 12:00:00 +0000\n\nhello\n",
       {MessageName("F", "a@b", "one") + " = 0"}, {"MAI"}},
      {"an mbox of three",
       Mbox({MboxMessage("a@b", "one", "\nfirst\n"), MboxMessage("c@d", "two", "\nsecond\n"),
             MboxMessage("e@f", "three", "\nthird\n")}),
       {MessageName("F", "a@b", "one") + " = 0", MessageName("F", "c@d", "two") + " = 0",
        MessageName("F", "e@f", "three") + " = 0"},
       {"MAI", "MAI", "MAI"}},
      {"attachment, text, attachment",
       MboxMessage("a@b", "parts",
                   "Content-Type: multipart/mixed; boundary=xx\n\n--xx\nContent-Type: application/x; name=one.bin\n"
                   "Content-Transfer-Encoding: base64\n\n" + Base64("first") + "\n--xx\nContent-Type: text/plain\n\n"
                   "a text\n--xx\nContent-Disposition: attachment; filename=\"two.bin\"\n\nsecond\n--xx--\n"),
       {MessageName("F", "a@b", "parts") + "/one.bin = 0", MessageName("F", "a@b", "parts") + "/part1 = 0",
        MessageName("F", "a@b", "parts") + "/two.bin = 0"},
       {"zar", "BOD", "zar"}},
      {"a KOI8-R subject", MboxMessage("a@b", koi_subject, "\nbody\n"),
       {MessageName("F", "a@b", win_subject) + " = 0"}, {"MAI"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    notifier->log.clear();
    notifier->extracted_paths.clear();
    const std::string path = WriteMail(row.bytes);
    const Ref<IFileInfoInternal> file = Scan(path);
    Log expected;
    for (std::string item : row.items) expected.push_back(path + item.substr(1));
    expected.insert(expected.begin(), "opened " + path);
    expected.push_back(path + " = 0");
    EXPECT_EQ(notifier->log, expected);
    ASSERT_EQ(notifier->extracted_paths.size(), row.temp_prefixes.size());
    for (std::size_t i = 0; i < row.temp_prefixes.size(); ++i) {
      const std::string& item_path = notifier->extracted_paths[i];
      // Each item file lies directly in the temp folder, and its name starts with the row's
      // prefix.
      EXPECT_EQ(item_path.substr(0, settings->temp.size()), settings->temp);
      EXPECT_EQ(item_path.substr(settings->temp.size(), 3), row.temp_prefixes[i]) << item_path;
    }
    // Every item scanned clean, so the mail file's own status stays clean.
    EXPECT_EQ(file->GetStatus(), status::kClean);
  }
}

TEST_F(MailCategoryTest, BodiesShareOneTempFileThatHoldsExactlyEachItemsLines) {
  // A long body, then shorter ones: each item's file holds its own lines and nothing of the one before.
  const std::string path = WriteMail(Mbox({MboxMessage("a@b", "one", "\n" + std::string(3000, 'x') + "\nsecond line\n"),
                                           MboxMessage("c@d", "two", "\nshort\n"),
                                           MboxMessage("e@f", "three", "\n\n")}));
  // The second body's expected "short\r\n\r\n" includes the blank line the mbox join puts before
  // the next "From ". Each LF becomes CRLF in the written file.
  Scan(path);
  ASSERT_EQ(notifier->extracted_paths.size(), 3u);
  // All three bodies reuse one temp file, and each is rewritten whole. A 3000-byte first body must
  // leave no tail in the shorter ones.
  EXPECT_EQ(notifier->extracted_paths[1], notifier->extracted_paths[0]);
  EXPECT_EQ(notifier->extracted_paths[2], notifier->extracted_paths[0]);
  EXPECT_EQ(notifier->extracted_bytes,
            (std::vector<std::string>{std::string(3000, 'x') + "\r\nsecond line\r\n\r\n", "short\r\n\r\n", "\r\n"}));
}

// A multipart message of these attachments (base64, named a<i>.bin) after one text part.
std::string AttachmentsMessage(const std::vector<std::string>& attachments) {
  // The text part comes first, so the first item extracted is the text and attachment i follows as
  // item i + 1.
  std::string rest = "Content-Type: multipart/mixed; boundary=xx\n\n--xx\nContent-Type: text/plain\n\ntext\n";
  for (std::size_t i = 0; i < attachments.size(); ++i) {
    rest += "--xx\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n"
            "Content-Disposition: attachment; filename=\"a" + std::to_string(i) + ".bin\"\n\n" +
            Base64(attachments[i]) + "\n";
  }
  return MboxMessage("many@attachments", "many", rest + "--xx--\n");
}

TEST_F(MailCategoryTest, AMessageOfManyAttachmentsKeepsAFewFilesInTheTempFolderAndScansEachFromItsOwnBytes) {
  AddMarkRecord("ZARN-MARK");
  std::vector<std::string> attachments;
  // The filler letter cycles through 'a' to 'z', so neighbouring attachments differ beyond their
  // index text.
  for (int i = 0; i < 400; ++i) attachments.push_back("attachment " + std::to_string(i) + std::string(700, 'a' + i % 26));
  attachments[123] = "ZARN-MARK found in one of them";
  const std::string path = WriteMail(AttachmentsMessage(attachments));
  notifier->watched_folder = temp.path();
  Scan(path);
  const std::string message = MessageName(path, "many@attachments", "many");
  ASSERT_EQ(notifier->extracted_bytes.size(), attachments.size() + 1);
  // Index i + 1 skips the text part extracted first.
  for (std::size_t i = 0; i < attachments.size(); ++i) EXPECT_EQ(notifier->extracted_bytes[i + 1], attachments[i]) << i;
  // The reused text-part file and the one attachment being scanned: never the message's all.
  EXPECT_LE(*std::max_element(notifier->files_at_extract.begin(), notifier->files_at_extract.end()), 2u);
  // Only a123.bin carries the mark, and it must be found exactly once.
  EXPECT_EQ(std::count(notifier->log.begin(), notifier->log.end(), message + "/a123.bin = 1"), 1);
  EXPECT_EQ(notifier->log.back(), path + " = 0");
  // Each attachment's file was read through the handle the category holds on it.
  EXPECT_GE(Kernel().held_detections, static_cast<int>(attachments.size()));
}

TEST_F(MailCategoryTest, AttachmentsPastTheHeldBoundsAreScannedAsTheyAreDecodedAndLeaveAFewFiles) {
  AddMarkRecord("ZARN-MARK");
  // large is 4096 bytes over the per-attachment bound. held_full is how many attachments of
  // exactly that bound fit in the bound for all of them together, by integer division.
  const std::size_t large = limits::kMaxHeldAttachmentBytes + 4096;
  const std::size_t held_full = limits::kMaxHeldAttachmentsBytes / limits::kMaxHeldAttachmentBytes;
  struct Row {
    const char* what;
    std::vector<std::string> attachments;
  };
  std::vector<Row> rows;
  rows.push_back({"each larger than one may be held",
                  {std::string(large, 'p'), std::string(large, 'q'), "small", "ZARN-MARK" + std::string(large, 'r'),
                   std::string(large, 's'), std::string(large, 't'), "small too"}});
  // Held to the bound of all together, then small ones past it, each into its file.
  Row past{"small ones once all that may be held are", {}};
  for (std::size_t i = 0; i < held_full; ++i) past.attachments.push_back(std::string(limits::kMaxHeldAttachmentBytes, 'a' + i % 26));
  for (int i = 0; i < 40; ++i) past.attachments.push_back("past the bound " + std::to_string(i));
  // The 18th small attachment past the bound carries the mark, so a detection must also work once
  // nothing more may be held.
  past.attachments[held_full + 17] = "ZARN-MARK past the bound";
  rows.push_back(std::move(past));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh notifier and a zeroed held-detection count per row keep the checks from adding up
    // across rows.
    notifier = MakeCounted<MailNotifier>();
    notifier->watched_folder = temp.path();
    const std::string path = WriteMail(AttachmentsMessage(row.attachments));
    Kernel().held_detections = 0;
    Scan(path);
    // The text part and every attachment were read through the handle held on their files.
    EXPECT_EQ(Kernel().held_detections, static_cast<int>(row.attachments.size() + 1));
    const std::string message = MessageName(path, "many@attachments", "many");
    // Each attachment was handed over once, holding its own bytes.
    std::map<std::string, std::string> extracted;
    for (std::size_t i = 0; i < notifier->extracted_names.size(); ++i)
      extracted.emplace(notifier->extracted_names[i], notifier->extracted_bytes[i]);
    ASSERT_EQ(notifier->extracted_names.size(), row.attachments.size() + 1);
    Log marked;
    for (std::size_t i = 0; i < row.attachments.size(); ++i) {
      const std::string name = message + "/a" + std::to_string(i) + ".bin";
      EXPECT_EQ(extracted[name], row.attachments[i]) << name;
      // Only attachments that start with the mark are expected as "= 1" lines, and in source
      // order.
      if (row.attachments[i].starts_with("ZARN-MARK")) marked.push_back(name + " = 1");
    }
    Log found;
    std::copy_if(notifier->log.begin(), notifier->log.end(), std::back_inserter(found),
                 [](const std::string& line) { return line.ends_with(" = 1"); });
    EXPECT_EQ(found, marked);
    // The text-part file and the attachment in hand: never the files of the message's all.
    EXPECT_LE(*std::max_element(notifier->files_at_extract.begin(), notifier->files_at_extract.end()), 2u);
    EXPECT_EQ(notifier->log.back(), path + " = 0");
  }
}

TEST_F(MailCategoryTest, AMailFileAttachedToAMailIsReadWithItsOwnNames) {
  const std::string inner = "From: in@side\nSubject: inner\nDate: Tue, 3 Jun 2003 12:00:00 +0000\n\ninner body\n";
  const std::string path = WriteMail(MboxMessage(
      "out@side", "outer",
      "Content-Type: multipart/mixed; boundary=xx\n\n--xx\nContent-Type: message/rfc822; name=inner.eml\n"
      "Content-Transfer-Encoding: base64\n\n" + Base64(inner) + "\n--xx\nContent-Type: text/plain\n\nlater text\n--xx--\n"));
  // The attached message/rfc822 part is opened as a container of its own. Its message is named
  // from the attached item's name and scanned before the attached item's own line, and the outer
  // text part comes after it.
  Scan(path);
  const std::string outer = MessageName(path, "out@side", "outer");
  const std::string attached = outer + "/inner.eml";
  EXPECT_EQ(notifier->log, (Log{"opened " + path, "opened " + attached,
                                MessageName(attached, "in@side", "inner") + " = 0", attached + " = 0",
                                outer + "/part1 = 0", path + " = 0"}));
}

TEST_F(MailCategoryTest, TerminatedWhileABodyIsDecodedEndsTheMailFile) {
  // The cancel query asks Terminated after 52700 bytes of one part.
  const std::string big = Base64(std::string(60000, 'z'));
  std::string wrapped;
  // The base64 text is wrapped at 76 characters a line, so the single 60000-byte part is decoded
  // line by line.
  for (std::size_t i = 0; i < big.size(); i += 76) wrapped += big.substr(i, 76) + "\n";
  const std::string path = WriteMail(
      Mbox({MboxMessage("a@b", "big",
                        "Content-Type: application/x; name=big.bin\nContent-Transfer-Encoding: base64\n\n" + wrapped),
            MboxMessage("c@d", "never read", "\nsecond\n")}));
  // Expected log: the open, then the file itself aborted. No item line appears, and the second
  // message is never read.
  notifier->true_from_call = 3;  // the scan's, the mail file's, then the cancel query's
  const Ref<IFileInfoInternal> file = Scan(path);
  // Cut short by the cancel: aborted, never clean.
  EXPECT_EQ(notifier->log, (Log{"opened " + path, path + " = -20"}));
  EXPECT_EQ(notifier->terminated_calls, 3);
  EXPECT_EQ(file->GetStatus(), status::kAborted);
}

TEST_F(MailCategoryTest, TerminatedStopsAMailboxOfSmallMessagesWithinOneMessage) {
  // No part is long enough for the reader's own cancel query: the loop asks between messages.
  std::vector<std::string> messages;
  // Thirty small messages, none long enough to reach the reader's own cancel query.
  for (int i = 0; i < 30; ++i) {
    std::string subject = "m";  // appended, not "m" + ...: GCC 12 warns wrongly of an overlap there
    subject += std::to_string(i);
    messages.push_back(MboxMessage("a@b", subject, "\nsmall body\n"));
  }
  const std::string path = WriteMail(Mbox(messages));
  notifier->true_from_call = 3;  // the scan's, the mail file's, then the first message's body
  const Ref<IFileInfoInternal> file = Scan(path);
  // The first message's item and the file both end -20, and the other 29 are never read. The
  // fourth Terminated call comes after the third, the first one that answered true.
  EXPECT_EQ(notifier->log, (Log{"opened " + path, MessageName(path, "a@b", "m0") + " = -20", path + " = -20"}));
  EXPECT_EQ(notifier->terminated_calls, 4);
  EXPECT_EQ(file->GetStatus(), status::kAborted);
}

TEST_F(MailCategoryTest, ANotifierFaultInTheCancelQueryReachesTheCaller) {
  const std::string big = Base64(std::string(60000, 'z'));
  const std::string path = WriteMail(
      MboxMessage("a@b", "big", "Content-Type: application/x; name=b\nContent-Transfer-Encoding: base64\n\n" + big + "\n"));
  // The third Terminated call throws during decoding. The exception must leave ScanObject, and
  // TearDown still requires the temp folder to be empty afterwards.
  notifier->throw_from_call = 3;
  EXPECT_THROW(Scan(path), std::runtime_error);
}

TEST_F(MailCategoryTest, AMessageThatFailsIsScannedRawAndTheNextMessagesGoOn) {
  AddMarkRecord("ZARN-MARK-1");
  const std::string path = WriteMail(Mbox({MboxMessage("a@b", "one", "\nfine\n"),
                                           MboxMessage("c@d", "two", "\nbefore\n" + kFailingUuBlock + "after\n"),
                                           MboxMessage("e@f", "three", "\nZARN-MARK-1 in the third\n")}));
  // The second message's body before the failing block is scanned as its own item. The raw message
  // then follows as an undecoded item with read result 289. The third message is still read, and
  // its mark is found.
  const Ref<IFileInfoInternal> file = Scan(path);
  const std::string second = MessageName(path, "c@d", "two");
  // The mail file ends 0 although one item ended 1. The line for the file is its own status, not
  // the sum of its items.
  EXPECT_EQ(notifier->log, (Log{"opened " + path, MessageName(path, "a@b", "one") + " = 0",
                                second + " = 0",  // the body read before the failing block
                                second + "/undecoded message (read result 289) = 0",
                                MessageName(path, "e@f", "three") + " = 1", path + " = 0"}));
}

TEST_F(MailCategoryTest, DeeplyNestedLeavesAndTheSiblingsAfterThemAreScannedDecoded) {
  AddMarkRecord("ZARN-MARK-1");
  const std::size_t depth = 30;
  // Thirty multipart levels with boundaries b0 to b30. deep.bin sits at the deepest level and
  // after.bin at the top level, after every inner level has closed.
  std::string body = "Content-Type: multipart/mixed; boundary=b0\n\n";
  for (std::size_t i = 1; i <= depth; ++i)
    body += "--b" + std::to_string(i - 1) + "\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n";
  body += "--b" + std::to_string(depth) + "\nContent-Type: application/x; name=deep.bin\nContent-Transfer-Encoding: base64\n\n" +
          Base64("ZARN-MARK-1 deep") + "\n--b" + std::to_string(depth) + "--\n--b0\n"
          "Content-Type: application/x; name=after.bin\n\nZARN-MARK-1 after\n--b0--\n";
  const std::string path = WriteMail(MboxMessage("a@b", "deep", body));
  Scan(path);
  const std::string message = MessageName(path, "a@b", "deep");
  Log found;
  for (const std::string& line : notifier->log) {
    if (line.ends_with(" = 1")) found.push_back(line);
    // No line may be an undecoded fallback, so both finds come from decoded parts.
    EXPECT_EQ(line.find("undecoded"), std::string::npos) << line;
  }
  EXPECT_EQ(found, (Log{message + "/deep.bin = 1", message + "/after.bin = 1"}));
}

TEST_F(MailCategoryTest, ThePlainBodyBesideUueAttachmentsIsScannedToo) {
  AddMarkRecord("ZARN-MARK-1");
  const std::string path = WriteMail(MboxMessage(
      "a@b", "uu", "\nZARN-MARK-1 in the text\nbegin 644 x.bin\n" + tuvora::mail::testing::UuLines("ZARN-MARK-1 uu") +
                       "`\nend\n"));
  Scan(path);
  const std::string message = MessageName(path, "a@b", "uu");
  // The plain text holding the mark is scanned as the message itself, and the UU block as x.bin.
  // Both lines are "= 1".
  EXPECT_EQ(notifier->log, (Log{"opened " + path, message + " = 1", message + "/x.bin = 1", path + " = 0"}));
}

TEST_F(MailCategoryTest, AMalformedEncodedWordLosesNothingAndTheRawTextIsScannedAsWell) {
  AddMarkRecord("ZARN-MARK-1");
  const std::string path = WriteMail(MboxMessage(
      "a@b", "=?iso-8859-1?Q?bad=ZZpair?=",
      "Content-Type: multipart/mixed; boundary=xx\n\n--xx\nContent-Type: application/x; name=m.bin\n"
      "Content-Transfer-Encoding: base64\n\n" + Base64("ZARN-MARK-1 here") + "\n--xx--\n"));
  Scan(path);
  // The malformed encoded word is kept as raw text in the message name, and the attachment is
  // still decoded and found. An undecoded item with read result 256 is scanned as well.
  const std::string message = MessageName(path, "a@b", "bad=ZZpair");
  EXPECT_EQ(notifier->log, (Log{"opened " + path, message + "/m.bin = 1",
                                message + "/undecoded message (read result 256) = 0", path + " = 0"}));
}

}  // namespace
}  // namespace zarnkit
