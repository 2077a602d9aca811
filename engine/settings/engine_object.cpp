/*
 * Front door of the engine object: each public request forwards to the library-wide ScanPipeline
 * held in objects_, inside Guarded, so a throw becomes a fixed return value. ScanFile and
 * Disinfect first hold a reference to the engine and refuse at once when GetState reports a
 * required module missing. When an EngineLifetime lock is given, every count change takes that
 * lock, and the destructor, reached from the last Release, runs the library's teardown.
 */
#include "engine/settings/engine_object.h"

#include "engine/api/file_info.h"
#include "engine/api/guarded_notifier.h"

namespace zarnkit {

namespace {

// Runs one request; anything thrown inside becomes answer -11, so nothing crosses the
// library boundary.
template <typename Request>
std::int32_t Guarded(Request request, std::int32_t on_exception) {
  // The value on a throw is the caller's on_exception: LoadBase passes answer::kBaseInvalid, the
  // other loads pass 0.
  try {
    return request();
  } catch (...) {
    return on_exception;
  }
}

}  // namespace

// A null module list counts as required-missing; otherwise the first unloaded required module
// returns at once. Example: [loaded, optional unloaded, required unloaded] sets kOptionalMissing
// at the second, then returns kRequiredMissing at the third.
std::int32_t EngineState(IZarnModules* modules) {
  if (modules == nullptr) return engine_state::kRequiredMissing;
  std::int32_t state = engine_state::kComplete;
  for (std::int32_t i = 0; i < modules->GetCount(); ++i) {
    Ref<IZarnModule> module;
    modules->GetItem(i, module.Put());
    // Empty slots are skipped, not counted as missing.
    if (!module || module->GetState() == module_state::kLoaded) continue;
    if (IsTrue(module->IsRequired())) return engine_state::kRequiredMissing;
    state = engine_state::kOptionalMissing;
  }
  return state;
}

// Counting under the library's lock keeps an AddRef from landing between the last Release and the
// teardown it starts.
ULONG STDMETHODCALLTYPE TZarnkit::AddRef() {
  if (lifetime_.lock == nullptr) return Counted::AddRef();
  const std::lock_guard<std::recursive_mutex> hold(*lifetime_.lock);
  return Counted::AddRef();
}

ULONG STDMETHODCALLTYPE TZarnkit::Release() {
  if (lifetime_.lock == nullptr) return Counted::Release();
  // The lock is the library's, not this object's: it outlives the delete inside.
  const std::lock_guard<std::recursive_mutex> hold(*lifetime_.lock);
  return Counted::Release();
}

// Runs inside the last Release, so under the library's lock when one is set.
TZarnkit::~TZarnkit() {
  if (lifetime_.last_release) lifetime_.last_release();
}

void STDMETHODCALLTYPE TZarnkit::GetFileTypes(IFileTypes** result) {
  // Without a pipeline the caller gets nullptr.
  StoreResult(result, objects_.pipeline ? objects_.pipeline->FileTypes() : nullptr);
}

std::int32_t STDMETHODCALLTYPE TZarnkit::LoadBase(const char* file_name) {
  // A null name reaches the pipeline as an empty string.
  return Guarded([&] { return objects_.pipeline->LoadBase(file_name ? file_name : ""); }, answer::kBaseInvalid);
}

std::int32_t STDMETHODCALLTYPE TZarnkit::LoadDefaultBases() {
  return Guarded([&] { return objects_.pipeline->LoadDefaultBases(); }, 0);
}

std::int32_t STDMETHODCALLTYPE TZarnkit::LoadBaseList(const char* list_file) {
  return Guarded([&] { return objects_.pipeline->LoadBaseList(list_file ? list_file : ""); }, 0);
}

// The 0 only gives Guarded a result; anything thrown is dropped.
void STDMETHODCALLTYPE TZarnkit::ClearBases() {
  Guarded(
      [&] {
        objects_.pipeline->ClearBases();
        return 0;
      },
      0);
}

std::int32_t STDMETHODCALLTYPE TZarnkit::ScanFile(const char* path, IZarnNotifier* notifier) {
  // The client may drop its last reference from inside its notifier: the teardown then waits
  // for the end of the request.
  const Ref<IZarnkit> self(this);
  // This check sits outside Guarded, so a refusal answers kRefused, not kException.
  if (GetState() == engine_state::kRequiredMissing) return answer::kRefused;
  return Guarded(
      [&] {
        const Ref<IZarnNotifier> held = GuardedNotifier::Wrap(notifier);
        Ref<IFileInfoInternal> object = CreateFileInfo();
        // The path copies the name as the record stored it, not the raw argument.
        object->SetName(path);
        object->SetPath(object->GetName());
        // A top-level file: no container, clean status and zeroed size, date and attributes before
        // the scan fills them in.
        object->SetContainerFlags(0);
        object->SetContainerFormat("");
        object->SetStatus(status::kClean);
        object->SetSize(0);
        object->SetDateTime(0);
        object->SetAttributes(0);
        object->SetItemFlags(0);
        objects_.pipeline->ScanObject(object.Get(), held.Get());
        return answer::kDone;
      },
      answer::kException);
}

std::int32_t STDMETHODCALLTYPE TZarnkit::Disinfect(IFileInfo* object, IZarnNotifier* notifier) {
  const Ref<IZarnkit> self(this);  // as in ScanFile
  if (GetState() == engine_state::kRequiredMissing) return answer::kRefused;
  return Guarded(
      [&] {
        const Ref<IZarnNotifier> held = GuardedNotifier::Wrap(notifier);
        TFileInfo* record = AsEngineRecord(object);
        if (record == nullptr) return answer::kException;  // not one of this engine's records
        // Holds the record for the call as the internal interface the pipeline needs.
        const Ref<IFileInfoInternal> internal(static_cast<IFileInfoInternal*>(record));
        objects_.pipeline->DisinfectObject(internal.Get(), held.Get());
        return answer::kDone;
      },
      answer::kException);
}

}  // namespace zarnkit
