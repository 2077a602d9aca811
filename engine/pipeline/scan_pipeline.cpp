/*
 * Two dispatchers share one ScanContext whose scan_object callback leads back into ScanObject, so
 * a category can hand the objects it extracts, such as a macro stream's temp file, to the same
 * path. ScanObject notifies the client, detects the type, records the scanned identity and runs
 * the category. DisinfectObject detects again, runs the category's disinfection and may rescan.
 * Both wrap their steps in Guarded so the closing notifier call always runs.
 */
#include "engine/pipeline/scan_pipeline.h"

#include "engine/api/file_info.h"
#include "engine/api/limits.h"
#include "engine/pipeline/file_facts.h"

namespace zarnkit {
namespace {

// Runs the notifier's closing call however the guarded steps end.
template <typename Steps, typename Close>
void Guarded(Steps&& steps, Close&& close) {
  // The close call runs once on each path; on an exception it runs before the rethrow, so the
  // caller still gets the original exception.
  try {
    steps();
  } catch (...) {
    close();
    throw;
  }
  close();
}

Ref<IFileInfo> PublicView(IFileInfoInternal* object) { return Ref<IFileInfoInternal>(object).As<IFileInfo>(); }

class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

// The context is filled before the registry is made, because the registry and every category it
// registers are given this context.
ZarnPipeline::ZarnPipeline(const EngineServices& services, PluginCallSource plugins) : services_(services) {
  context_.settings = services.settings;
  context_.plugins = std::move(plugins);
  context_.scan_object = [this](IFileInfoInternal* object, IZarnNotifier* notifier) { ScanObject(object, notifier); };
  registry_ = MakeCounted<TFileTypes>(context_);
  RegisterFileCategories(*registry_.Get(), context_);
}

ZarnPipeline::~ZarnPipeline() { registry_->ClearRecords(); }

void ZarnPipeline::ScanObject(IFileInfoInternal* object_in, IZarnNotifier* notifier_in) {
  const Ref<IFileInfoInternal> object(object_in);
  const Ref<IZarnNotifier> notifier(notifier_in);
  const Ref<IFileInfo> view = PublicView(object.Get());
  // Checked before the depth guard below raises the count, so only the outermost call resets the
  // tree; nested scans from categories add to the same tree.
  if (scan_depth_ == 0) context_.tree = ScanTree{};
  const DepthGuard depth(scan_depth_);
  Guarded(
      [&] {
        // A terminated notifier gets no BeforeScan call, and either early status skips detection
        // below.
        if (notifier) {
          if (IsTrue(notifier->Terminated()))
            object->SetStatus(status::kAborted);
          else if (!IsTrue(notifier->BeforeScan(view.Get())))
            object->SetStatus(status::kSkipped);
        }
        uint8_t file_type = type_code::kNoCategory;
        std::optional<FileIdentity> scanned;
        if (object->GetStatus() == status::kClean) {
          // A file the engine made for the object is read through the handle it holds on it.
          HeldItemFile* held = HeldFileOf(object.Get());
          // A null handle makes detection open the file by its path.
          const HANDLE file = held ? held->ReadHandle() : nullptr;
          // Only an object no container gave may be disinfected (container flags forbid it), so
          // only its file's identity is recorded: reading one costs Wine about fifteen requests.
          const bool disinfectable = object->GetContainerFlags() == 0;
          FillFileFacts(object.Get(), file);
          object->SetStatus(registry_->DetectHeldFile(object->GetPath(), file, disinfectable, &file_type));
          // The very file the kernel just read: what a disinfection may later act on.
          if (object->GetStatus() == status::kClean && disinfectable) scanned = registry_->DetectedIdentity();
        }
        // Set on every scan, so a stale identity is replaced, or cleared when this scan detected
        // nothing.
        if (TFileInfo* record = AsEngineRecord(object.Get())) record->SetScannedIdentity(scanned);
        if (object->GetStatus() == status::kClean && file_type != type_code::kNoCategory) {
          if (const Ref<IFileTypeInternal> category = registry_->InternalByCode(file_type))
            category->Scan(object.Get(), file_type, notifier.Get());
        }
      },
      [&] {
        if (notifier) notifier->AfterScan(view.Get());
      });
}

void ZarnPipeline::DisinfectObject(IFileInfoInternal* object_in, IZarnNotifier* notifier_in) {
  const Ref<IFileInfoInternal> object(object_in);
  const Ref<IZarnNotifier> notifier(notifier_in);
  const Ref<IFileInfo> view = PublicView(object.Get());
  // The guard lives until the rescan below ends, so a disinfection asked for from that rescan's
  // AfterScan counts one level deeper; the first call sees depth 1.
  const DepthGuard depth(disinfect_depth_);
  uint8_t file_type = type_code::kNoCategory;
  Guarded(
      [&] {
        if (notifier && IsTrue(notifier->Terminated())) {
          object->SetStatus(status::kAborted);
          return;
        }
        if (disinfect_depth_ > limits::kMaxDisinfectDepth) {
          object->SetStatus(status::kCannotDisinfect);
          return;
        }
        // A nonzero detection answer ends the steps without setting the status.
        if (registry_->DetectFileType(object->GetPath(), &file_type) != 0) return;
        if (const Ref<IFileTypeInternal> category = registry_->InternalByCode(file_type))
          category->Disinfect(object.Get(), notifier.Get());
      },
      [&] {
        if (notifier) notifier->AfterDisinfect(view.Get());
      });
  // The rescan runs after AfterDisinfect, outside the guarded steps.
  if (object->GetStatus() != status::kClean || !IsTrue(services_.settings->GetRescanAfterDisinfect())) return;
  SignatureRecord record;
  object->GetRecord(&record);
  if (record.type_code == file_type && record.method == disinfect_method::kQuarantine) return;
  ScanObject(object.Get(), notifier.Get());
}

}  // namespace zarnkit
