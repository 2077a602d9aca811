// Which containers the archive category opens: every code of the "Archives" category, with
// archives or mail switched on alone. A container is opened only under its own switch and by
// its own reader's unpacker (no reader is loaded here, so each one answers that); a code no
// reader reads is never opened.
#include <gtest/gtest.h>

#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/api/file_info.h"
#include "engine/pipeline/scan_pipeline.h"
#include "engine/pipeline/tests/pipeline_fakes.h"
#include "engine/settings/object_model.h"
#include "common/tests/win_test_support.h"

namespace zarnkit {
namespace {

using testing::FakeBases;
using testing::Kernel;

class OpenLog final : public Counted<IZarnNotifier> {
 public:
  Bool8 STDMETHODCALLTYPE Terminated() override { return kFalse; }
  Bool8 STDMETHODCALLTYPE BeforeScan(IFileInfo*) override { return kTrue; }
  void STDMETHODCALLTYPE ContainerOpened(IFileInfo*) override { ++opened; }
  Bool8 STDMETHODCALLTYPE BeforeExtract(IFileInfo*) override { return kTrue; }
  void STDMETHODCALLTYPE AfterExtract(IFileInfo*) override {}
  void STDMETHODCALLTYPE AfterScan(IFileInfo*) override {}
  void STDMETHODCALLTYPE AfterDisinfect(IFileInfo*) override {}
  int opened = 0;
};

enum class Switch { kNone, kArchives, kMail };

struct ContainerCase {
  std::uint8_t type_code;
  Switch opens_under;
  const char* format;  // the unpacker's, when opened
};

// The codes with a reader, and the other codes of the category, which none reads.
const ContainerCase kCases[] = {
    {type_code::kRar, Switch::kArchives, "RAR"},
    {type_code::kZip, Switch::kArchives, "ZIP"},
    {type_code::kArj, Switch::kArchives, "ARJ"},
    {type_code::kCab, Switch::kArchives, "MSCAB"},
    {type_code::kTheBatBase, Switch::kMail, "TheBAT Message Base"},
    {type_code::kOeBase, Switch::kMail, "Outlook Express Message Base"},
    {type_code::kOe4Base, Switch::kMail, "Outlook Express v4 Message Base"},
};
constexpr std::uint8_t kUnread[] = {type_code::kLha,      type_code::kGzip,  type_code::kTar,
                                    type_code::kSevenZip, type_code::kBzip2, type_code::kAce};

TEST(ArchiveCategory, EachContainerOpensOnlyUnderItsOwnSwitchWithItsOwnReader) {
  test::ScratchFolder temp(L"archive-category-temp");
  test::ScratchFolder files(L"archive-category-files");
  const std::string path = test::Narrow(files.path() + L"container.bin");
  test::WriteText(files.path() + L"container.bin", "not read: no reader is loaded");
  Kernel() = testing::KernelScript{};
  const Ref<TZarnSettings> settings = MakeCounted<TZarnSettings>();
  settings->SetTempFolder(test::Narrow(temp.path()).c_str());
  settings->SetNameSeparator("/");
  const Ref<FakeBases> bases = MakeCounted<FakeBases>();
  EngineServices services;
  services.settings = settings.Get();
  services.bases = bases.Get();
  ZarnPipeline pipeline(services, [] { return testing::ScriptedPlugins(); });

  std::vector<ContainerCase> cases(std::begin(kCases), std::end(kCases));
  // Codes without a reader join the table as Switch::kNone with an empty format. No switch value
  // equals kNone, so none of them is ever expected to open.
  for (const std::uint8_t code : kUnread) cases.push_back({code, Switch::kNone, ""});
  for (const ContainerCase& c : cases) {
    for (const Switch on : {Switch::kArchives, Switch::kMail}) {
      SCOPED_TRACE(std::to_string(c.type_code) + (on == Switch::kMail ? " with mail on" : " with archives on"));
      settings->SetScanArchives(on == Switch::kArchives ? kTrue : kFalse);
      settings->SetScanMail(on == Switch::kMail ? kTrue : kFalse);
      Kernel().file_type = c.type_code;
      // A fresh log and a fresh object on each pass keep the open count and the status from one
      // switch out of the other pass.
      const Ref<OpenLog> log = MakeCounted<OpenLog>();
      const Ref<IFileInfoInternal> object = CreateFileInfo();
      object->SetName(path.c_str());
      object->SetPath(path.c_str());
      pipeline.ScanObject(object.Get(), log.Get());
      // Example: kZip with mail on. opens_under is kArchives and the switch is kMail, so opened is
      // false: 0 opens, an empty format and kContainerOff.
      const bool opened = c.opens_under == on;
      EXPECT_EQ(log->opened, opened ? 1 : 0);
      EXPECT_EQ(std::string(object->GetContainerFormat()), opened ? c.format : "");
      // There are three outcomes. An opened container ends as kReaderNotLoaded, because no reader
      // is loaded. A code no reader reads is scanned as a plain file and comes out clean. A
      // reader's code whose own switch is off answers kContainerOff.
      const std::int32_t expected = opened ? status::kReaderNotLoaded
                                    : c.opens_under == Switch::kNone ? status::kClean
                                                                     : status::kContainerOff;
      EXPECT_EQ(object->GetStatus(), expected);
    }
  }
}

}  // namespace
}  // namespace zarnkit
