// The engine object, TZarnkit: the client's entry to everything. It owns nothing but its
// version text; the library-wide objects it hands out are owned by the library (exports.cpp)
// and outlive it as long as the library stays loaded.
#pragma once

#include <string>

#include "engine/api/counted.h"
#include "engine/api/engine_parts.h"
#include "engine/api/zarnkit.h"

namespace zarnkit {

// Borrowed views of the library-wide objects.
struct LibraryObjects {
  IZarnSettings* settings = nullptr;
  IZarnModules* modules = nullptr;
  IZarnBases* bases = nullptr;
  ScanPipeline* pipeline = nullptr;
};

// GetState's walk: a required module not loaded gives 2 at once; an optional one 1.
std::int32_t EngineState(IZarnModules* modules);

class TZarnkit final : public Counted<IZarnkit> {
 public:
  TZarnkit(std::string version, const LibraryObjects& objects) : version_(std::move(version)), objects_(objects) {}

  const char* STDMETHODCALLTYPE GetVersion() override { return version_.c_str(); }
  std::int32_t STDMETHODCALLTYPE GetState() override { return EngineState(objects_.modules); }
  void STDMETHODCALLTYPE GetBases(IZarnBases** result) override { StoreResult(result, objects_.bases); }
  void STDMETHODCALLTYPE GetFileTypes(IFileTypes** result) override;
  void STDMETHODCALLTYPE GetModules(IZarnModules** result) override { StoreResult(result, objects_.modules); }
  void STDMETHODCALLTYPE GetSettings(IZarnSettings** result) override { StoreResult(result, objects_.settings); }
  std::int32_t STDMETHODCALLTYPE LoadBase(const char* file_name) override;
  std::int32_t STDMETHODCALLTYPE LoadDefaultBases() override;
  std::int32_t STDMETHODCALLTYPE LoadBaseList(const char* list_file) override;
  void STDMETHODCALLTYPE ClearBases() override;
  std::int32_t STDMETHODCALLTYPE ScanFile(const char* path, IZarnNotifier* notifier) override;
  std::int32_t STDMETHODCALLTYPE Disinfect(IFileInfo* object, IZarnNotifier* notifier) override;

 private:
  std::string version_;
  LibraryObjects objects_;
};

}  // namespace zarnkit
