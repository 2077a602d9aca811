// The "Windows OLE" and "Macro" categories over documents made here through structured
// storage, with a kernel that types files by their bytes: macro streams scanned as objects,
// the storage error maps, attributes kept on every path, a document another process holds,
// disinfection by method 12 and 2, and a stream's declared size never trusted.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <memory>
#include <string>
#include <vector>

#include "common/tests/test_registry.h"
#include "common/tests/wait_for_parent.h"
#include "common/win32/files/file_io.h"
#include "engine/api/file_info.h"
#include "engine/api/limits.h"
#include "engine/api/malware_name.h"
#include "engine/api/plugin_abi.h"
#include "engine/filetypes/tests/page_area_fixture.h"
#include "engine/api/win_text.h"
#include "engine/pipeline/item_files.h"
#include "engine/pipeline/ole_file_type.h"
#include "engine/pipeline/scan_pipeline.h"
#include "engine/pipeline/tests/pipeline_fakes.h"
#include "engine/testing/allocation_probe.h"
#include "engine/testing/ole_documents.h"
#include "common/tests/win_test_support.h"

namespace zarnkit {
namespace {

using testing::FakeBases;
using testing::FakeSettings;
using testing::HasMacros;
using testing::Kernel;
using testing::MakeDocument;
using testing::Stream;

// The helper process is chosen by this environment variable alone; the held-document test sets it
// only around its CreateProcessW call, so only the child it starts sees it.
constexpr wchar_t kHolderVariable[] = L"ZARNKIT_TEST_HOLD_FILE";

// Run as the helper process of the held-document test: hold the named file open for writing
// as an editor does (others may read it), say so through the named event, and wait to be ended
// (by the test, or with it).
const bool kHolderProcess = [] {
  // The initializer runs as this module's statics are set up; in an ordinary test run the variable
  // is absent and the flag is simply false. In the child, ExitProcess at the end means the lambda
  // never returns and the child runs no tests of its own.
  wchar_t path[MAX_PATH] = {};
  if (GetEnvironmentVariableW(kHolderVariable, path, MAX_PATH) == 0) return false;
  // Sharing only FILE_SHARE_READ, with write access held, makes any later opening that asks for
  // write access, or that does not share writing, fail while this handle lives. The category's
  // read-write, unshared opening is such an opening.
  HANDLE held = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"ZarnkitTestFileHeld");
  // The event is set only when both the file and the event opened. Otherwise the parent's
  // 20-second wait times out and its ASSERT fails, rather than scanning a file nobody holds.
  if (held != INVALID_HANDLE_VALUE && ready) SetEvent(ready);
  // The parent normally ends this process with TerminateProcess once its scan is done, which also
  // releases the held handle.
  TestWaitForParentToEnd();
  ExitProcess(0);
}();

// Storage files are type 11, macro code (streams beginning "MACRO") type 32, a file
// beginning "PLAIN-OLE" is also typed 11 though it is no storage.
uint8_t TypeOfContent(const std::string& bytes) {
  // rfind(prefix, 0) == 0 only looks at position 0, so it is a starts-with test. "PLAIN-OLE" lets
  // a test give the category a file typed as storage that the storage calls cannot open.
  if (bytes.rfind("\xD0\xCF\x11\xE0", 0) == 0 || bytes.rfind("PLAIN-OLE", 0) == 0) return type_code::kOle;
  // Every stream body used here starts with "MACRO", clean ones included, so each is typed as
  // macro code and gets matched against the records. Testing for storage first means a storage
  // file is never typed as macro code.
  if (bytes.rfind("MACRO", 0) == 0) return type_code::kMacro;
  // Anything else, an empty stream body included, gets no category.
  return type_code::kNoCategory;
}

// Each test gets two fresh scratch folders, a reset scripted kernel and a new pipeline that
// carries the four macro records.
class OleCategoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kernel() hands back shared state that outlives a test. Assigning a default script clears
    // counters, hooks and flags such as identities or on_calls_taken left by an earlier test.
    Kernel() = testing::KernelScript{};
    // This is set after the reset because the assignment above replaces the whole script, typing
    // function included.
    Kernel().type_of_content = TypeOfContent;
    // Macro streams' temporary files are made here; TearDown checks this folder for any *.tmp left
    // behind.
    settings->temp = test::Narrow(temp.path());
    settings->extra = kTrue;
    settings->rescan = kFalse;
    EngineServices services;
    services.settings = settings.Get();
    services.bases = bases.Get();
    // The records below are added through the pipeline's FileTypes, so the pipeline has to exist
    // before AddMacroRecord is called.
    pipeline = std::make_unique<ZarnPipeline>(services, [] { return testing::ScriptedPlugins(); });
    // The tests rely on these four records. MACRO-BAD-12 is kind 0 with method 12 and MACRO-BAD-2
    // is kind 1 with method 2. MACRO-BAD-3 is kind 0 with a method that cannot disinfect, and
    // MACRO-KIND2 is kind 2. Kinds 0, 1 and 2 come out as kFoundKind0, kFoundKind1 and
    // kFoundKind2.
    AddMacroRecord("MACRO-BAD-12", 0, disinfect_method::kMacrosRemoved);
    AddMacroRecord("MACRO-BAD-2", 1, disinfect_method::kQuarantine);
    AddMacroRecord("MACRO-BAD-3", 0, disinfect_method::kZeroWindow);
    AddMacroRecord("MACRO-KIND2", 2, disinfect_method::kMacrosRemoved);
  }
  void TearDown() override {
    WIN32_FIND_DATAW data;
    // The pattern is joined to temp.path() with no separator, so that path already ends in one.
    // FindClose is called only when the search found a file.
    HANDLE find = FindFirstFileW((temp.path() + L"*.tmp").c_str(), &data);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "a macro stream's temp file was left";
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
  }

  // The mark is copied to the start of a zeroed area of kPageAreaSize bytes, so it must fit in
  // that many bytes. The matching length passed on is the mark's size, 11 or 12 bytes for the
  // marks used here.
  void AddMacroRecord(const std::string& mark, uint8_t kind, uint8_t method) {
    std::vector<uint8_t> pages(kPageAreaSize, 0);
    std::copy(mark.begin(), mark.end(), pages.begin());
    SignatureFields f = zarnkit::testing::MatchingFields(pages, kind, 1, 0, static_cast<uint16_t>(mark.size()));
    f.type_code = type_code::kMacro;
    f.method = method;
    // RecordName later reads this name back, so tests compare a verdict's record against the mark
    // text itself.
    f.name = mark;
    Ref<IFileType> category;
    // The record goes into the category found by the macro code, the same code TypeOfContent gives
    // stream bodies, so only macro code is matched against it.
    Ref<IFileTypes>(pipeline->FileTypes()).As<IFileTypesInternal>()->ByCode(type_code::kMacro, category.Put());
    category.As<IFileTypeInternal>()->AddRecord(MakeSignatureRecord(f));
  }

  // No separator is added, so names are appended straight onto files.path(), as with the *.tmp
  // pattern in TearDown.
  std::wstring Doc(const wchar_t* name) const { return files.path() + name; }

  // No status is set here. Disinfection tests either scan the object first or set its status
  // themselves before calling DisinfectObject.
  Ref<IFileInfoInternal> Object(const std::wstring& path) {
    Ref<IFileInfoInternal> object = CreateFileInfo();
    object->SetName(test::Narrow(path).c_str());
    object->SetPath(test::Narrow(path).c_str());
    return object;
  }
  // No notifier is passed. The verdict is read from the returned object, which some tests then
  // hand on to DisinfectObject.
  Ref<IFileInfoInternal> Scan(const std::wstring& path) {
    Ref<IFileInfoInternal> object = Object(path);
    pipeline->ScanObject(object.Get(), nullptr);
    return object;
  }
  // The rows expect an empty name whenever no record matched.
  static std::string RecordName(IFileInfoInternal* object) {
    SignatureRecord record;
    object->GetRecord(&record);
    return RecordDetectionName(record);
  }

  // Members are destroyed in reverse order, so the pipeline is released before the settings, bases
  // and both scratch folders it was given.
  test::ScratchFolder temp{L"ole-temp"};
  test::ScratchFolder files{L"ole-files"};
  Ref<FakeSettings> settings = MakeCounted<FakeSettings>();
  Ref<FakeBases> bases = MakeCounted<FakeBases>();
  std::unique_ptr<ZarnPipeline> pipeline;
};

TEST_F(OleCategoryTest, MacroStreamsAreScannedAndTheirVerdictIsTheDocuments) {
  struct Row {
    const char* what;
    std::vector<Stream> streams;
    bool with_macros;
    int32_t status;
    std::string record;
  };
  // The second-stream row shows that scanning goes on past a clean stream. The last row shows that
  // a macro storage with no streams is clean.
  const Row rows[] = {
      {"no Macros storage", {}, false, status::kClean, ""},
      {"clean streams", {{L"Module1", "MACRO clean"}, {L"Module2", "MACRO also clean"}}, true, status::kClean, ""},
      {"the second stream matches kind 0", {{L"A", "MACRO clean"}, {L"B", "MACRO-BAD-12 here"}}, true,
       status::kFoundKind0, "MACRO-BAD-12"},
      {"kind 1", {{L"Module1", "MACRO-BAD-2 code"}}, true, status::kFoundKind1, "MACRO-BAD-2"},
      {"kind 2", {{L"Module1", "MACRO-KIND2 code"}}, true, status::kFoundKind2, "MACRO-KIND2"},
      {"an empty VBA storage", {}, true, status::kClean, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::wstring path = Doc(L"doc.doc");
    MakeDocument(path, row.streams, row.with_macros);
    // Only the document object is checked: the status and record of the matching stream become the
    // document's own.
    const Ref<IFileInfoInternal> document = Scan(path);
    EXPECT_EQ(document->GetStatus(), row.status);
    EXPECT_EQ(RecordName(document.Get()), row.record);
  }
}

TEST_F(OleCategoryTest, ADocumentInAFileTheEngineHoldsAsAMembersIsScannedForItsMacros) {
  // Whatever the holding handle may do, the category's own opening of the document (read-write,
  // shared with no one) finds it free.
  MakeDocument(Doc(L"source.doc"), {{L"Module1", "MACRO-BAD-12 in a member"}});
  // The bytes are read once, so every row writes the very same storage into its temp file.
  const std::vector<uint8_t> document = test::ReadBytes(Doc(L"source.doc"));
  const std::string bytes(document.begin(), document.end());
  struct Row {
    const char* what;
    TempFile::Access access;
  };
  for (const Row& row : {Row{"held for its attributes, written by name", TempFile::Access::kAttributes},
                         Row{"held for reading and deleting, written by name", TempFile::Access::kRead},
                         Row{"held for writing, written through the handle", TempFile::Access::kWrite}}) {
    SCOPED_TRACE(row.what);
    TempFile file(test::Narrow(temp.path()), "member.doc", "ZIP", row.access);
    ASSERT_FALSE(file.path().empty());
    if (row.access == TempFile::Access::kWrite) {
      // When the file is held for writing, its own write handle carries the bytes; a second writer
      // opened by name could clash with it.
      ASSERT_TRUE(tuvora::WriteAll(file.WriteHandle(), bytes));
    } else {
      // With share mode 0, an opening is refused if any existing handle has read, write or delete
      // access. The row named for attributes therefore also shows that the holding handle asks for
      // none of these. The read row shares everything so it can sit beside the holder's handle.
      const HANDLE writer = CreateFileW(AnsiToWide(file.path()).c_str(), GENERIC_WRITE,
                                        row.access == TempFile::Access::kRead ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(writer, INVALID_HANDLE_VALUE);
      ASSERT_TRUE(tuvora::WriteAll(writer, bytes));
      CloseHandle(writer);
      ASSERT_TRUE(file.OpenForReading());
    }
    const Ref<IFileInfoInternal> member = Object(AnsiToWide(file.path()));
    // The object is marked as a member taken from a container, as an extracted archive member
    // would be.
    member->SetContainerFlags(container_flags::kTakenFromContainer);
    {
      // The inner braces end the hold before the verdict is checked and before Remove deletes the
      // file.
      const HeldFileScope held(member.Get(), &file);
      pipeline->ScanObject(member.Get(), nullptr);
    }
    EXPECT_EQ(member->GetStatus(), status::kFoundKind0);
    EXPECT_EQ(RecordName(member.Get()), "MACRO-BAD-12");
    file.Remove();
    // INVALID_FILE_ATTRIBUTES here means no file is left at that path after Remove.
    EXPECT_EQ(GetFileAttributesW(AnsiToWide(file.path()).c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

TEST_F(OleCategoryTest, AttributesAreTheSameAfterwardsOnEveryPath) {
  struct Row {
    const char* what;
    bool storage;
    DWORD attributes;
    int32_t status;
  };
  const Row rows[] = {
      {"a read-only document with a macro virus", true, FILE_ATTRIBUTE_READONLY, status::kFoundKind0},
      {"a hidden, read-only document", true, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, status::kFoundKind0},
      {"a plain file typed 11", false, FILE_ATTRIBUTE_READONLY, status::kClean},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::wstring path = Doc(row.storage ? L"ro.doc" : L"plain.doc");
    // The attributes are cleared first in case the file is still read-only, so MakeDocument or
    // WriteText can overwrite it.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (row.storage) {
      MakeDocument(path, {{L"Module1", "MACRO-BAD-12 code"}});
    } else {
      test::WriteText(path, "PLAIN-OLE but no storage");
    }
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), row.attributes));
    // The comparison uses what the system reports, not row.attributes. It covers both the found
    // read-only documents and the plain file whose storage opening fails.
    const DWORD before = GetFileAttributesW(path.c_str());
    EXPECT_EQ(Scan(path)->GetStatus(), row.status);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), before);
    // The attributes are restored so the next row can rewrite the file.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(OleCategoryTest, AnExceptionInsideTheMacroScanGivesMinus11AndKeepsTheAttributes) {
  // An element of VBA that is not a stream cannot be opened as one: the routine ends by exception.
  const std::wstring path = Doc(L"fault.doc");
  MakeDocument(path, {{L"Inner", ""}});
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  const DWORD before = GetFileAttributesW(path.c_str());
  // The exception ends the macro scan with its own status, not a crash or a clean verdict; the
  // next line shows the read-only attribute is still put back.
  EXPECT_EQ(Scan(path)->GetStatus(), status::kMacroScanException);
  EXPECT_EQ(GetFileAttributesW(path.c_str()), before);
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(OleCategoryTest, ADocumentHeldByAnotherProcessIsNotOpened) {
  const std::wstring path = Doc(L"held.doc");
  MakeDocument(path, {{L"Module1", "MACRO-BAD-12 code"}});
  // This is a manual-reset event created unsignalled before the child exists, so the child's
  // OpenEventW of the same name finds it.
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, L"ZarnkitTestFileHeld");
  ASSERT_NE(ready, nullptr);
  // With a null environment block, CreateProcessW passes this process's environment, variable
  // included. It is cleared again right after the call so later children start as ordinary runs.
  SetEnvironmentVariableW(kHolderVariable, path.c_str());
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The command line is just the quoted path of this executable; it is the variable, not an
  // argument, that makes the child a holder.
  std::wstring command = L"\"" + std::wstring(self) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION holder{};
  // Handles are not inherited: the child reaches the event by its name and opens the document
  // itself.
  const BOOL started = CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &holder);
  SetEnvironmentVariableW(kHolderVariable, nullptr);
  ASSERT_TRUE(started);
  // This waits at most 20 seconds for the child to say it holds the file.
  ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
  const Ref<IFileInfoInternal> document = Scan(path);
  // The holder is ended and waited for before its handles are closed, so the document is free
  // again for later tests. The status is checked only after this cleanup, so a failed expectation
  // cannot leave the child running.
  TerminateProcess(holder.hProcess, 0);
  WaitForSingleObject(holder.hProcess, 20000);
  CloseHandle(holder.hThread);
  CloseHandle(holder.hProcess);
  CloseHandle(ready);
  EXPECT_EQ(document->GetStatus(), status::kStorageNotOpened);
}

TEST_F(OleCategoryTest, DisinfectionDestroysMacrosByMethod12Or2) {
  struct Row {
    const char* what;
    std::vector<Stream> streams;
    uint16_t kernel_answer;
    int32_t status;
    bool macros_left;
    int kernel_calls;
  };
  // A worked example of method 12: the kernel answers 0x0123 and the document's status becomes
  // 0x0123; an answer of 0 shows as kClean. Method 2 removes the Macros storage and never asks the
  // kernel, so the same 0x0123 answer still gives kClean. In the last row a kind-2 stream comes
  // first and decides the outcome, though B would match method 12.
  const Row rows[] = {
      {"method 12: Macros goes, then the kernel's answer", {{L"Module1", "MACRO-BAD-12 code"}}, 0x0123, 0x0123, false, 1},
      {"method 12 with the kernel answering 0", {{L"Module1", "MACRO-BAD-12 code"}}, 0, status::kClean, false, 1},
      {"method 2: only Macros goes", {{L"Module1", "MACRO-BAD-2 code"}}, 0x0123, status::kClean, false, 0},
      {"another method cannot disinfect", {{L"Module1", "MACRO-BAD-3 code"}}, 0, status::kCannotDisinfect, true, 0},
      {"a kind-2 stream first: status 3, nothing destroyed",
       {{L"A", "MACRO-KIND2 code"}, {L"B", "MACRO-BAD-12 code"}}, 0, status::kFoundKind2, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::wstring path = Doc(L"infected.doc");
    MakeDocument(path, row.streams);
    // The kernel's answer and its call counter are set per row, so each row's count covers its own
    // disinfection alone.
    Kernel().disinfect_status = row.kernel_answer;
    Kernel().disinfections = 0;
    Ref<IFileInfoInternal> document = Object(path);
    document->SetStatus(status::kFoundKind0);  // as a scan with the kind-2 records off left it
    pipeline->DisinfectObject(document.Get(), nullptr);
    EXPECT_EQ(document->GetStatus(), row.status);
    EXPECT_EQ(HasMacros(path), row.macros_left);
    EXPECT_EQ(Kernel().disinfections, row.kernel_calls);
    // Whenever the kernel is asked about a storage document, it is asked with the macros-removed
    // method.
    if (row.kernel_calls) {
      EXPECT_EQ(Kernel().last_disinfect_method, disinfect_method::kMacrosRemoved);
    }
  }
}

TEST_F(OleCategoryTest, OnlyAFoundDocumentOfItsOwnIsDisinfected) {
  const std::wstring path = Doc(L"member.doc");
  MakeDocument(path, {{L"Module1", "MACRO-BAD-12 code"}});
  // All three pairs must have one type for the braced list to deduce, which is why the empty flags
  // are written 0u. Each pair lacks something disinfection needs: an own file, a kind-0 verdict,
  // or any verdict.
  for (const auto& [flags, found] : {std::pair{container_flags::kTakenFromContainer, status::kFoundKind0},
                                     std::pair{0u, status::kFoundKind2}, std::pair{0u, status::kClean}}) {
    Ref<IFileInfoInternal> document = Object(path);
    document->SetContainerFlags(flags);
    document->SetStatus(found);
    pipeline->DisinfectObject(document.Get(), nullptr);
    EXPECT_EQ(document->GetStatus(), status::kCannotDisinfect);
    EXPECT_TRUE(HasMacros(path));
  }
}

TEST_F(OleCategoryTest, MacrosAreNeverRemovedThroughALinkToAnotherFile) {
  // Only a link to the infected document sits where the scan found it; the document itself
  // is outside, read-only.
  const tuvora::test::ScratchFolder outside(L"OleLinkTarget");
  // This scratch folder's path is joined with an explicit backslash, unlike Doc.
  const std::wstring target = outside.path() + L"\\outside.doc";
  MakeDocument(target, {{L"Module1", "MACRO-BAD-12 code"}});
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
  // The read-only attributes are saved so the checks can show nothing was copied onto the target.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  {
    // The link lives only inside this block; it is removed before the target is checked.
    const tuvora::test::FileLink link(Doc(L"linked.doc"), target);
    ASSERT_TRUE(link.made());
    Kernel().disinfections = 0;
    Ref<IFileInfoInternal> document = Object(Doc(L"linked.doc"));
    document->SetStatus(status::kFoundKind0);
    pipeline->DisinfectObject(document.Get(), nullptr);
    // The refusal comes before any storage change and before any kernel call.
    EXPECT_EQ(document->GetStatus(), kernel_status::kNotTheFileNamed);
    EXPECT_EQ(Kernel().disinfections, 0);
  }
  EXPECT_TRUE(HasMacros(target));
  EXPECT_EQ(GetFileAttributesW(target.c_str()), attributes);
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(OleCategoryTest, MacrosAreRemovedOnlyFromTheFileScannedWhateverTheClientPutsAtItsName) {
  // A client swaps the document: for another document before the removal begins (the first
  // Terminated), for a link to an outside document once the document's handle is checked,
  // before the document is opened again by its name (when the engine next takes the kernel's
  // calls), or while the storage is open (the second Terminated, before the first stream).
  // None of those files is changed, nor its attributes set from the scanned document's, the
  // kernel is not asked about it, and the answer is "not the file named", whichever the
  // record's method (12 asks the kernel after the walk, 2 does not).
  Kernel().identities = true;
  const tuvora::test::ScratchFolder outside(L"OleSwapTarget");
  enum class At { kTerminated, kKernelCallsTaken };
  struct Row {
    const char* what;
    At at;
    int call;  // of that kind, counted from the start of the disinfection
    bool link;
    const char* macro;
    int32_t found;
  };
  const Row rows[] = {
      {"another document at the first Terminated", At::kTerminated, 1, false, "MACRO-BAD-12 code", status::kFoundKind0},
      {"a link between the handle's check and the opening by name", At::kKernelCallsTaken, 2, true,
       "MACRO-BAD-12 code", status::kFoundKind0},
      {"a link to an outside document at the second Terminated", At::kTerminated, 2, true, "MACRO-BAD-12 code",
       status::kFoundKind0},
      {"the same, method 2", At::kTerminated, 2, true, "MACRO-BAD-2 code", status::kFoundKind1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::wstring path = Doc(L"swapped.doc");
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    MakeDocument(path, {{L"Module1", row.macro}});
    // The document is made hidden so the checks can show that its attributes never reach the other
    // file, which is read-only.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    // The scan's own object is what gets disinfected, so it carries what the scan recorded.
    const Ref<IFileInfoInternal> document = Scan(path);
    ASSERT_EQ(document->GetStatus(), row.found);
    // The other file: a document with macros of its own, read-only.
    const std::wstring other = outside.path() + L"\\other.doc";
    // The outside file may be read-only from the previous row; clearing that lets MakeDocument
    // rewrite it.
    SetFileAttributesW(other.c_str(), FILE_ATTRIBUTE_NORMAL);
    MakeDocument(other, {{L"Module1", "MACRO-BAD-12 other code"}});
    ASSERT_TRUE(SetFileAttributesW(other.c_str(), FILE_ATTRIBUTE_READONLY));
    // Snapshots are taken before the disinfection, for comparison afterwards.
    const std::vector<uint8_t> other_bytes = test::ReadBytes(other);
    const DWORD other_attributes = GetFileAttributesW(other.c_str());
    std::unique_ptr<tuvora::test::FileLink> link;
    bool swapped = false;
    // The swap fires once per row, at the row's event and count; swapped lets the test fail if
    // that point was never reached.
    const auto swap = [&](At at, int call) {
      if (at != row.at || call != row.call) return;
      swapped = true;
      if (row.link) {
        // The document at its name is replaced by a link to the outside document, as the comment
        // above the rows describes.
        link = std::make_unique<tuvora::test::FileLink>(path, other, false, /*swap=*/true);
      } else {
        const std::wstring copy = Doc(L"replacement.doc");
        ASSERT_TRUE(CopyFileW(other.c_str(), copy.c_str(), FALSE));
        ASSERT_TRUE(SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL));
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(MoveFileExW(copy.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
      }
    };
    const Ref<testing::ScriptedNotifier> client = MakeCounted<testing::ScriptedNotifier>();
    client->on_terminated = [&](int call) { swap(At::kTerminated, call); };
    int taken = 0;
    // taken is declared inside the loop, so the count of kernel-calls-taken events starts at one
    // on each row.
    Kernel().on_calls_taken = [&] { swap(At::kKernelCallsTaken, ++taken); };
    Kernel().disinfections = 0;
    pipeline->DisinfectObject(document.Get(), client.Get());
    // The hook captures this row's locals by reference, so it is cleared before they go out of
    // scope.
    Kernel().on_calls_taken = nullptr;
    ASSERT_TRUE(swapped);
    // GTEST_SKIP ends the test here when links cannot be made, after the swap point has been
    // reached.
    if (row.link && !link->made()) GTEST_SKIP() << "the system makes no links here";
    EXPECT_EQ(document->GetStatus(), kernel_status::kNotTheFileNamed);
    EXPECT_EQ(Kernel().disinfections, 0) << "the kernel was asked about another file";
    // For link rows, the outside document's bytes, attributes and macros are all unchanged. The
    // link is then dropped before attributes are reset.
    if (row.link) {
      EXPECT_EQ(test::ReadBytes(other), other_bytes) << "the outside document is as it was";
      EXPECT_EQ(GetFileAttributesW(other.c_str()), other_attributes);
      EXPECT_TRUE(HasMacros(other));
      link.reset();
    } else {
      // For the replacement row, the file now at the name still holds the other document's bytes
      // and read-only attributes.
      EXPECT_EQ(test::ReadBytes(path), other_bytes) << "the document put there is as it was";
      EXPECT_EQ(GetFileAttributesW(path.c_str()), other_attributes);
    }
    // Both files are made writable again so the next row can rebuild them.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW(other.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(OleCategoryTest, ADocumentScannedLosesItsMacrosThroughItsIdentityWhenNothingSwapsIt) {
  // The scan's own opening of the storage (read-write) must leave the document as the kernel
  // recorded it, or every removal would be refused as "not the file named".
  Kernel().identities = true;
  // The first set holds no read-only bit; the second holds read-only and hidden, which the scan
  // must also put back.
  for (const DWORD attributes :
       {DWORD{FILE_ATTRIBUTE_ARCHIVE}, DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN}}) {
    SCOPED_TRACE(attributes);
    const std::wstring path = Doc(L"scanned.doc");
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    MakeDocument(path, {{L"Module1", "MACRO-BAD-12 code"}});
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes));
    const DWORD before = GetFileAttributesW(path.c_str());
    const Ref<IFileInfoInternal> document = Scan(path);
    ASSERT_EQ(document->GetStatus(), status::kFoundKind0);
    Kernel().disinfections = 0;
    // Clearing the recorded identity means only one recorded during this disinfection can match.
    Kernel().disinfect_identity.reset();
    pipeline->DisinfectObject(document.Get(), nullptr);
    EXPECT_EQ(document->GetStatus(), status::kClean);
    EXPECT_FALSE(HasMacros(path));
    EXPECT_EQ(GetFileAttributesW(path.c_str()), before);
    // The kernel was asked about the document as it is now, its macros gone.
    EXPECT_EQ(Kernel().disinfections, 1);
    EXPECT_EQ(Kernel().last_disinfect_method, disinfect_method::kMacrosRemoved);
    // The file is opened with attribute access and full sharing, only to take its identity for the
    // comparison.
    const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Kernel().disinfect_identity, IdentityOf(file));
    CloseHandle(file);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// A bare stream file starting "MACRO" falls into the macro category itself, not into storage.
TEST_F(OleCategoryTest, TheMacroCategoryDisinfectsMethod12AsMethod2) {
  const std::wstring path = Doc(L"module.bin");
  test::WriteText(path, "MACRO-BAD-12 code");
  Ref<IFileInfoInternal> object = Scan(path);
  ASSERT_EQ(object->GetStatus(), status::kFoundKind0);
  pipeline->DisinfectObject(object.Get(), nullptr);
  // The counter starts at zero from SetUp's reset, so one call means the disinfection asked the
  // kernel exactly once.
  EXPECT_EQ(Kernel().disinfections, 1);
  EXPECT_EQ(Kernel().last_disinfect_method, disinfect_method::kQuarantine);
}

TEST_F(OleCategoryTest, AStreamsDeclaredSizeIsNeverTrustedForAllocation) {
  // A stream of 5000 bytes whose directory entry then declares nearly 2 GiB.
  const std::wstring path = Doc(L"liar.doc");
  // The stream holds 13 + 5000 bytes, more than a small sector chain would.
  MakeDocument(path, {{L"Module1", "MACRO-BAD-12 " + std::string(5000, 'x')}});
  std::vector<uint8_t> bytes = test::ReadBytes(path);
  const std::u16string name = u"Module1";
  const auto* raw = reinterpret_cast<const uint8_t*>(name.data());
  // The name is searched for as raw two-byte UTF-16 units, the way a directory entry stores it;
  // the first hit is taken as the entry.
  const auto at = std::search(bytes.begin(), bytes.end(), raw, raw + name.size() * 2);
  ASSERT_NE(at, bytes.end());
  const std::size_t entry = static_cast<std::size_t>(at - bytes.begin());
  // Directory entries are 128 bytes long and begin with the name, so a hit that is not on a
  // 128-byte boundary is not the entry.
  ASSERT_EQ(entry % 128, 0u);
  const uint32_t declared = 0x7FFFFFF0;
  // The four bytes at offset 120 of the entry are the low half of its stream size. Writing
  // 0x7FFFFFF0, which is 2147483632 (16 less than 2^31), makes the entry declare nearly 2 GiB.
  std::memcpy(bytes.data() + entry + 120, &declared, 4);
  test::WriteBytes(path, bytes);

  testing::AllocationProbe probe;
  const Ref<IFileInfoInternal> document = Scan(path);
  // The largest single allocation during the scan must not exceed kMaxMacroStreamBytes, and must
  // also stay below the declared size.
  EXPECT_LT(probe.largest(), static_cast<std::size_t>(limits::kMaxMacroStreamBytes) + 1);
  EXPECT_LT(probe.largest(), std::size_t{declared});
  // Whatever the storage hands out for the lie, the document is reported, never left at "clean".
  EXPECT_NE(document->GetStatus(), status::kClean);
}

TEST(OleStorageStatus, TheStorageErrorMaps) {
  struct Row {
    StorageCall call;
    HRESULT result;
    int32_t status;
    bool missing;
  };
  // Per the rows, failures to open the root give -43, except a bad header, which gives -50. A
  // missing Macros or VBA storage gives 0 and sets missing. Other failures to open a sub-storage
  // give -43, or -50 for E_FAIL. Failures to destroy Macros give -42 for reverted or memory errors
  // and -30 for E_FAIL.
  const Row rows[] = {
      {StorageCall::kOpenRoot, S_OK, 0, false},
      {StorageCall::kOpenRoot, STG_E_FILENOTFOUND, -43, false},
      {StorageCall::kOpenRoot, STG_E_ACCESSDENIED, -43, false},
      {StorageCall::kOpenRoot, STG_E_SHAREVIOLATION, -43, false},
      {StorageCall::kOpenRoot, STG_E_INVALIDHEADER, -50, false},
      {StorageCall::kOpenMacros, STG_E_FILENOTFOUND, 0, true},
      {StorageCall::kOpenVba, STG_E_FILENOTFOUND, 0, true},
      {StorageCall::kOpenVba, STG_E_TOOMANYOPENFILES, -43, false},
      {StorageCall::kOpenMacros, STG_E_INVALIDNAME, -43, false},
      {StorageCall::kOpenMacros, E_FAIL, -50, false},
      {StorageCall::kDestroyMacros, S_OK, 0, false},
      {StorageCall::kDestroyMacros, STG_E_REVERTED, -42, false},
      {StorageCall::kDestroyMacros, STG_E_INSUFFICIENTMEMORY, -42, false},
      {StorageCall::kDestroyMacros, E_FAIL, -30, false},
  };
  for (const Row& row : rows) {
    // missing starts at the opposite of the expected value, so each row shows StorageStatus writes
    // it, whether to true or to false.
    bool missing = !row.missing;
    EXPECT_EQ(StorageStatus(row.call, row.result, &missing), row.status) << std::hex << row.result;
    EXPECT_EQ(missing, row.missing) << std::hex << row.result;
  }
}

}  // namespace
}  // namespace zarnkit
