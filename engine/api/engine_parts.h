// The seam between the engine library's frame (exports, settings, object model, modules,
// scanned-object record) and its scan pipeline (file categories, matcher, bases, dispatcher).
//
// Zarnkit4.dll builds its library-wide objects on the first export call in this order:
// settings, module list, base list, then the pipeline (CreateScanPipeline, which creates and
// registers the file categories), then the ten modules, the default settings and the engine
// object. The engine's last Release tears them down: pipeline (category registry) first, then
// base list, module list, settings, engine.
//
// CreateScanPipeline is defined by the pipeline library (engine/pipeline) linked into Zarnkit4.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/api/zarnkit.h"

namespace zarnkit {

// What the library lends the pipeline; every pointer outlives the pipeline.
struct EngineServices {
  IZarnSettings* settings = nullptr;
  IZarnBasesInternal* bases = nullptr;  // also an IZarnBases (QueryInterface)
  IZarnModules* modules = nullptr;      // filled after CreateScanPipeline returns
};

class ScanPipeline {
 public:
  virtual ~ScanPipeline() = default;
  // The category registry (also an IFileTypesInternal); borrowed, lives as long as the pipeline.
  virtual IFileTypes* FileTypes() = 0;
  // The dispatchers. The engine has checked GetState() != 2 and holds references to the
  // object and the notifier for the call. They may throw: the entry point answers -11.
  virtual void ScanObject(IFileInfoInternal* object, IZarnNotifier* notifier) = 0;
  virtual void DisinfectObject(IFileInfoInternal* object, IZarnNotifier* notifier) = 0;
  // Base loading: answers as IZarnkit's methods of the same names.
  virtual std::int32_t LoadBase(const char* file_name) = 0;
  virtual std::int32_t LoadBaseList(const char* list_file) = 0;
  virtual std::int32_t LoadDefaultBases() = 0;
  virtual void ClearBases() = 0;
};

std::unique_ptr<ScanPipeline> CreateScanPipeline(const EngineServices& services);

}  // namespace zarnkit
