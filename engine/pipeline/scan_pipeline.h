// The scan pipeline: one dispatcher for every object the engine looks at
// (ScanObject), one for disinfection (DisinfectObject), and base loading
// into the file categories.
//
// ScanObject: Terminated (-20) and BeforeScan (-21) first; then the file's
// facts and its type detection (through the handle the engine holds on a file it
// made for the object, a member or mail item, else by the path; the answer
// becomes the status) with the
// identity of the file the kernel read (kept on the record: a disinfection
// acts only on that file, whatever a client has put at its name since) and,
// for a type with a category (never 19), the category's scan; AfterScan always,
// also when something threw (the exception then goes on to the entry point).
// DisinfectObject: Terminated (-20), a fresh detection, the category's
// disinfection, AfterDisinfect always; then, while the status is 0 and
// RescanAfterDisinfect is on, a rescan, unless the attached record has the
// detected type code and method 2 (the kernel moved the file away). A client
// may ask for a disinfection from inside AfterScan; that chain is bounded:
// past limits::kMaxDisinfectDepth nested disinfections the answer is -30.
// A ScanObject that no other ScanObject is running around (the object a client names)
// starts a new scan tree (scan_tree.h): the bounds of one top-level scan count from there.
#pragma once

#include <memory>

#include "engine/api/engine_parts.h"
#include "engine/pipeline/file_types.h"
#include "engine/pipeline/plugin_calls.h"

namespace zarnkit {

class ZarnPipeline final : public ScanPipeline {
 public:
  ZarnPipeline(const EngineServices& services, PluginCallSource plugins);
  ~ZarnPipeline() override;

  IFileTypes* FileTypes() override { return registry_.Get(); }
  void ScanObject(IFileInfoInternal* object, IZarnNotifier* notifier) override;
  void DisinfectObject(IFileInfoInternal* object, IZarnNotifier* notifier) override;
  int32_t LoadBase(const char* file_name) override;
  int32_t LoadBaseList(const char* list_file) override;
  int32_t LoadDefaultBases() override;
  void ClearBases() override;

 private:
  void AddBaseRecords(tuvora::ByteView body);

  EngineServices services_;
  ScanContext context_;
  Ref<TFileTypes> registry_;
  int disinfect_depth_ = 0;
  int scan_depth_ = 0;
};

}  // namespace zarnkit
