// The file categories as engine objects (TFileType, IFileType and
// IFileTypeInternal) and their registry (TFileTypes, IFileTypes and
// IFileTypesInternal), with the type detection that fills the process-wide
// page area and its window-CRC cache.
//
// Lifecycle: the registry and its 29 categories live as long as the pipeline.
// The page area and the cache describe the file last detected; every
// detection, nested ones included, overwrites them. Single-threaded.
// Public methods never throw (an index outside a list gives nullptr or an
// empty text); the internal ones throw std::out_of_range for a bad index.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/api/counted.h"
#include "engine/api/engine_parts.h"
#include "engine/api/plugin_abi.h"
#include "engine/api/zarnkit.h"
#include "engine/filetypes/categories.h"
#include "engine/filetypes/page_matcher.h"
#include "engine/pipeline/plugin_calls.h"
#include "engine/pipeline/scan_tree.h"

namespace zarnkit {

// What every category's scan reads: the pages of the current file, the
// settings and the plug-in entry points.
struct ScanContext {
  std::array<uint8_t, kPageAreaSize> pages{};
  PageCrcCache cache;
  IZarnSettings* settings = nullptr;
  PluginCallSource plugins;
  // The pipeline's ScanObject, for the categories that scan objects of their own (members).
  std::function<void(IFileInfoInternal* object, IZarnNotifier* notifier)> scan_object;
  // The top-level scan in progress: a new one for each object a client names.
  ScanTree tree;

  PageArea Area() const { return {tuvora::ByteView(pages.data(), pages.size()), &cache}; }
};

class TFileType : public Counted<IFileTypeInternal, IFileType> {
 public:
  TFileType(const CategoryInfo& info, ScanContext& context);

  const char* STDMETHODCALLTYPE GetName() override { return name_.c_str(); }
  int32_t STDMETHODCALLTYPE GetRecordCount() override { return static_cast<int32_t>(records_.Count()); }
  const char* STDMETHODCALLTYPE GetRecordName(int32_t index) override;

  void STDMETHODCALLTYPE GetRecord(int32_t index, SignatureRecord* result) override;
  void STDMETHODCALLTYPE GetCodes(TypeCodeSet* result) override { *result = codes_; }
  void STDMETHODCALLTYPE ClearRecords() override;
  void STDMETHODCALLTYPE AddRecord(SignatureRecord record) override;
  // The plain record scan and disinfection.
  void STDMETHODCALLTYPE Scan(IFileInfoInternal* object, uint8_t file_type, IZarnNotifier* notifier) override;
  void STDMETHODCALLTYPE Disinfect(IFileInfoInternal* object, IZarnNotifier* notifier) override;

  CategoryClass Kind() const { return kind_; }

 protected:
  ScanContext& Context() { return context_; }
  // The kernel's disinfection of the file `name` by the record's method, acting only on the
  // file of identity `file` when the kernel records identities (kNotTheFileNamed without one):
  // its status, 0xEEEE when the call faults or the kernel is missing.
  int32_t ExecDisinfectMethod(const char* name, SignatureRecord record, const std::optional<FileIdentity>& file);
  // Whether the file open on `file` is the one the object's scan read (its identity); with a
  // kernel that records no identities, the caller's own check of the handle stands alone.
  bool IsFileScanned(IFileInfoInternal* object, HANDLE file);

 private:
  std::string name_;
  TypeCodeSet codes_;
  CategoryClass kind_;
  CategoryRecords records_;
  std::vector<std::string> record_names_;
  ScanContext& context_;
};

class TFileTypes : public Counted<IFileTypesInternal, IFileTypes> {
 public:
  explicit TFileTypes(ScanContext& context) : context_(context) {}

  int32_t STDMETHODCALLTYPE GetCount() override { return static_cast<int32_t>(categories_.size()); }
  void STDMETHODCALLTYPE GetItem(int32_t index, IFileType** result) override;
  int32_t STDMETHODCALLTYPE IndexOf(IFileType* category) override;

  void STDMETHODCALLTYPE ClearRecords() override;
  void STDMETHODCALLTYPE Add(IFileType* category) override;
  int32_t STDMETHODCALLTYPE IndexOfCode(uint8_t file_type) override;
  void STDMETHODCALLTYPE ByCode(uint8_t file_type, IFileType** result) override;
  uint16_t STDMETHODCALLTYPE DetectFileType(const char* path, uint8_t* file_type) override;
  // DetectFileType of the file open on `held` (read access, the engine's own handle on the file
  // at `path`) through the kernel's typing of a held file, which records the file's identity
  // only when told (`record_identity`: the object may be disinfected later); by the path when
  // the kernel has none or no handle is given.
  uint16_t DetectHeldFile(const char* path, HANDLE held, bool record_identity, uint8_t* file_type);

  // The category for a type code as the engine side uses it, or empty.
  Ref<IFileTypeInternal> InternalByCode(uint8_t file_type);
  // The identity of the file last detected, as the kernel read it; none when it tells none.
  std::optional<FileIdentity> DetectedIdentity();

 private:
  ScanContext& context_;
  std::vector<Ref<IFileType>> categories_;
  std::vector<Ref<IFileTypeInternal>> internals_;
  std::vector<TypeCodeSet> codes_;
};

// Creates the 29 categories in their fixed order and adds them to the registry.
void RegisterFileCategories(TFileTypes& registry, ScanContext& context);

}  // namespace zarnkit
