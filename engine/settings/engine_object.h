// The engine object, TZarnkit: the client's entry to everything. It owns nothing but its
// version text; the library-wide objects it hands out are owned by the library (exports.cpp),
// which tears them down when the engine's last reference goes.
#pragma once

#include <mutex>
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

// How the library learns of the engine's last Release: the count changes under the library's
// lock, and the last Release calls last_release (the library's teardown) before the engine
// object itself is freed. Empty: a plain counted object.
struct EngineLifetime {
  std::recursive_mutex* lock = nullptr;
  void (*last_release)() = nullptr;
};

class TZarnkit final : public Counted<IZarnkit> {
 public:
  TZarnkit(std::string version, const LibraryObjects& objects, EngineLifetime lifetime = {})
      : version_(std::move(version)), objects_(objects), lifetime_(lifetime) {}

  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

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
  ~TZarnkit() override;

  std::string version_;
  LibraryObjects objects_;
  EngineLifetime lifetime_;
};

}  // namespace zarnkit
