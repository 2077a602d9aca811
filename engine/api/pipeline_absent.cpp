// The pipeline Zarnkit4 is built with while no scan pipeline library is linked in: no file
// categories and no base reader. Scans keep the notifier protocol (Terminated, BeforeScan,
// AfterScan) so clients can be built and tested against the library; every base load
// answers "container invalid" (-3) once the file and its signature are found good.
#include "engine/api/engine_parts.h"

#include "engine/api/counted.h"

#include "engine/modules/entry_points.h"

namespace zarnkit {

namespace {

class AbsentPipeline final : public ScanPipeline {
 public:
  explicit AbsentPipeline(const EngineServices& services) : services_(services) {}

  IFileTypes* FileTypes() override { return nullptr; }

  void ScanObject(IFileInfoInternal* object, IZarnNotifier* notifier) override {
    const Ref<IFileInfo> view = Ref<IFileInfoInternal>(object).As<IFileInfo>();
    if (notifier) {
      if (IsTrue(notifier->Terminated())) {
        object->SetStatus(status::kAborted);
      } else if (!IsTrue(notifier->BeforeScan(view.Get()))) {
        object->SetStatus(status::kSkipped);
      }
      notifier->AfterScan(view.Get());
    }
  }

  void DisinfectObject(IFileInfoInternal* object, IZarnNotifier* notifier) override {
    const Ref<IFileInfo> view = Ref<IFileInfoInternal>(object).As<IFileInfo>();
    const bool aborted = notifier && IsTrue(notifier->Terminated());
    object->SetStatus(aborted ? status::kAborted : status::kCannotDisinfect);
    if (notifier) notifier->AfterDisinfect(view.Get());
  }

  std::int32_t LoadBase(const char* file_name) override {
    if (GetFileAttributesA(file_name) == INVALID_FILE_ATTRIBUTES) return answer::kBaseMissing;
    if (!entry::CheckSignature(file_name)) return answer::kBaseSignatureFailed;
    return answer::kBaseInvalid;
  }
  std::int32_t LoadBaseList(const char*) override { return 0; }
  std::int32_t LoadDefaultBases() override { return 0; }
  void ClearBases() override { services_.bases->Clear(); }

 private:
  EngineServices services_;
};

}  // namespace

std::unique_ptr<ScanPipeline> CreateScanPipeline(const EngineServices& services) {
  return std::make_unique<AbsentPipeline>(services);
}

}  // namespace zarnkit
