/*
 * Implements the record's private QueryInterface, its translated detection name and the helpers
 * that recover a TFileInfo from a client's pointer. AsEngineRecord asks for kSelfIid, which
 * TFileInfo answers with its own pointer and no reference added, so HeldFileOf and
 * ScannedIdentityOf borrow the record and never Release it.
 */
#include "engine/api/file_info.h"

#include "engine/api/engine_paths.h"
#include "engine/api/limits.h"
#include "engine/api/malware_name.h"
#include "engine/api/win_text.h"

namespace zarnkit {

HRESULT STDMETHODCALLTYPE TFileInfo::QueryInterface(REFIID iid, void** out) {
  // Answered before Counted's list so that no AddRef happens; a caller must not Release this
  // pointer.
  if (out != nullptr && IsEqualGUID(iid, kSelfIid)) {
    *out = this;
    return S_OK;
  }
  return Counted::QueryInterface(iid, out);
}

const char* STDMETHODCALLTYPE TFileInfo::GetMalwareName() {
  // The file is read anew on every call: nothing is cached between calls.
  // A public method: nothing may be thrown out of it (only allocation could fail here).
  try {
    const std::wstring ini = GetEngineFolder() + kMalwareNameFile;
    // Each key is converted to wide text, looked up in the MalwareName section of the ini beside
    // the library with an empty default, and converted back to ANSI.
    display_name_ = TranslateMalwareName(RecordDetectionName(record_), [&ini](const std::string& key) {
      wchar_t value[limits::kMaxTranslatedNameLength];
      GetPrivateProfileStringW(kMalwareNameSection, AnsiToWide(key).c_str(), L"", value,
                               limits::kMaxTranslatedNameLength, ini.c_str());
      return WideToAnsi(value);
    });
  } catch (...) {
    display_name_.clear();
  }
  return display_name_.c_str();
}

Ref<IFileInfoInternal> CreateFileInfo() { return Ref<IFileInfoInternal>(MakeCounted<TFileInfo>()); }

TFileInfo* AsEngineRecord(IUnknown* object) {
  void* self = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(TFileInfo::kSelfIid, &self))) return nullptr;
  return static_cast<TFileInfo*>(self);
}

HeldItemFile* HeldFileOf(IUnknown* object) {
  const TFileInfo* record = AsEngineRecord(object);
  return record ? record->held_file() : nullptr;
}

std::optional<FileIdentity> ScannedIdentityOf(IUnknown* object) {
  const TFileInfo* record = AsEngineRecord(object);
  return record ? record->scanned_identity() : std::nullopt;
}

}  // namespace zarnkit
