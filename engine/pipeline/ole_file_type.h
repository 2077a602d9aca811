// The OLE macro categories. "Windows OLE" (type code 11) scans an Office
// document's macros: each stream of its "Macros\VBA" storage is copied into a
// "MACRO" temp file and scanned without a notifier; a verdict is copied onto
// the document. Disinfection destroys the "Macros" storage (records of method
// 12 or 2) and, for method 12, lets the kernel check the document again.
// "Macro" (type code 32) scans like a plain category; its disinfection turns
// method 12 into 2.
//
// The document is opened read-write with exclusive sharing (so another
// program holding it gives -43); its attributes are set to "archive" alone for
// that and put back on every path, exceptions included. The document's file is
// opened once and held: the storage reads and writes it through a handle
// checked to be that file, and the attributes are read and put back through
// the held handle, never by name. A disinfection acts only on the file scanned
// (no link, no other file put at its name since: kNotTheFileNamed). A stream's
// declared size is never trusted: at most limits::kMaxMacroStreamBytes are read.
#pragma once

#include <windows.h>
#include <objidl.h>

#include "engine/pipeline/file_types.h"

namespace zarnkit {

class TOLEFileType final : public TFileType {
 public:
  using TFileType::TFileType;
  void STDMETHODCALLTYPE Scan(IFileInfoInternal* object, uint8_t file_type, IZarnNotifier* notifier) override;
  void STDMETHODCALLTYPE Disinfect(IFileInfoInternal* object, IZarnNotifier* notifier) override;

 private:
  enum class Mode { kScan, kDisinfect };
  void ScanMacroStorage(IFileInfoInternal* document, IZarnNotifier* notifier, Mode mode);
  // Steps over the storages of the document's bytes; true when the "Macros" storage was
  // destroyed for method 12.
  bool WalkMacroStreams(IFileInfoInternal* document, IZarnNotifier* notifier, Mode mode, ILockBytes& bytes);
};

class TMacroFileType final : public TFileType {
 public:
  using TFileType::TFileType;
  void STDMETHODCALLTYPE Disinfect(IFileInfoInternal* object, IZarnNotifier* notifier) override;
};

// The scanned-object status of a failed storage call (published structured-storage codes).
enum class StorageCall { kOpenRoot, kOpenMacros, kOpenVba, kDestroyMacros };
// 0 on success; for kOpenMacros / kOpenVba a missing storage also gives 0 (`missing` set).
int32_t StorageStatus(StorageCall call, HRESULT result, bool* missing = nullptr);

}  // namespace zarnkit
