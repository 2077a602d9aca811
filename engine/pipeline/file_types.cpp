/*
 * Implements the shared behaviour of a scan category and the registry that holds all categories. A
 * TFileType keeps its signature records together with one detection name per record. Scan matches
 * those records against the page area in the scan context and writes the matched record and status
 * onto the object. Disinfect goes through a plugin method, and only for the file that was scanned.
 * TFileTypes keeps three vectors in step (category, internal interface, type codes), so one index
 * found by code serves all three. DetectHeldFile types a file through plugin calls and then
 * refills the context's pages and CRC cache, which a later Scan reads.
 */
#include "engine/pipeline/file_types.h"

#include <stdexcept>

#include "engine/api/file_identity.h"
#include "engine/api/file_info.h"
#include "engine/api/malware_name.h"
#include "engine/api/seh_guard.h"
#include "engine/pipeline/archive_category.h"
#include "engine/filetypes/record_scan.h"
#include "engine/pipeline/mail_file_type.h"
#include "engine/pipeline/ole_file_type.h"

namespace zarnkit {

TFileType::TFileType(const CategoryInfo& info, ScanContext& context)
    : name_(info.name), codes_(info.codes), kind_(info.kind), context_(context) {}

// An index out of range gives an empty name instead of throwing. GetRecord throws only for a
// negative index and leaves larger ones to records_.At.
const char* TFileType::GetRecordName(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= record_names_.size()) return "";
  return record_names_[index].c_str();
}

void TFileType::GetRecord(int32_t index, SignatureRecord* result) {
  if (index < 0) throw std::out_of_range("record index");
  *result = records_.At(static_cast<size_t>(index));
}

// record_names_[i] names records_[i], so clearing and adding always change both together.
void TFileType::ClearRecords() {
  records_.Clear();
  record_names_.clear();
}

void TFileType::AddRecord(SignatureRecord record) {
  records_.Add(record);
  record_names_.push_back(RecordDetectionName(record));
}

void TFileType::Scan(IFileInfoInternal* object, uint8_t, IZarnNotifier*) {
  const PluginCalls calls = context_.plugins();
  // The record is copied because the plugin takes a mutable pointer. A missing kernel call throws
  // rather than reporting a status.
  const KernelRecordMatcher kernel_match = [&](const SignatureRecord& record) -> uint16_t {
    if (!calls.get_seek_on_base) throw std::runtime_error("kernel matching is not available");
    SignatureRecord copy = record;
    uint32_t reserved = 0;
    uint16_t status = 0;
    calls.get_seek_on_base(&copy, &reserved, &status);
    return status;
  };
  // Each record's match, the page matcher's or the kernel's, under the structured-exception guard.
  const MatchRunner guarded = [](const RecordMatch& match) { return CallGuarded(match); };
  const RecordScanResult result = ScanRecords(records_.All(), context_.Area(),
                                              IsTrue(context_.settings->GetExtraVerdicts()), kernel_match, guarded);
  // result.record indexes records_. With no match, the object keeps whatever record it had, but
  // its status is always overwritten.
  if (result.record) object->SetRecord(records_.At(*result.record));
  object->SetStatus(result.status);
}

void TFileType::Disinfect(IFileInfoInternal* object, IZarnNotifier*) {
  SignatureRecord record;
  object->GetRecord(&record);
  // A refusal sets kCannotDisinfect without calling any plugin.
  if (!PlainDisinfectionAllowed(object->GetContainerFlags(), object->GetStatus(), record)) {
    object->SetStatus(status::kCannotDisinfect);
    return;
  }
  object->SetStatus(ExecDisinfectMethod(object->GetName(), record, ScannedIdentityOf(object)));
}

// The identity-checked method wins when present, and a missing identity then gives
// kNotTheFileNamed with no fallback to the name-only method. When neither method exists, or a call
// throws, the result is kKernelException.
int32_t TFileType::ExecDisinfectMethod(const char* name, SignatureRecord record,
                                       const std::optional<FileIdentity>& file) {
  try {
    const PluginCalls calls = context_.plugins();
    if (calls.exec_disinfect_scanned) {
      // A client may have put another file at the name since the scan: only the one scanned is acted on.
      if (!file) return kernel_status::kNotTheFileNamed;
      uint16_t status = 0;
      CallPlugIn(calls.exec_disinfect_scanned, name, &record, &*file, &status);
      return status;
    }
    if (calls.exec_disinfect_method) {
      uint16_t status = 0;
      CallPlugIn(calls.exec_disinfect_method, name, &record, &status);
      return status;
    }
  } catch (...) {
  }
  return status::kKernelException;
}

// An index out of range stores null.
void TFileTypes::GetItem(int32_t index, IFileType** result) {
  const bool inside = index >= 0 && static_cast<size_t>(index) < categories_.size();
  StoreResult(result, inside ? categories_[index].Get() : nullptr);
}

int32_t TFileTypes::IndexOf(IFileType* category) {
  for (size_t i = 0; i < categories_.size(); ++i)
    if (categories_[i].Get() == category) return static_cast<int32_t>(i);
  return -1;
}

void TFileTypes::ClearRecords() {
  for (auto& category : internals_) category->ClearRecords();
}

// The interface check runs before any push, so a failing category leaves all three vectors the
// same length.
void TFileTypes::Add(IFileType* category) {
  Ref<IFileType> held(category);
  Ref<IFileTypeInternal> internal = held.As<IFileTypeInternal>();
  if (!internal) throw std::invalid_argument("a category must offer IFileTypeInternal");
  TypeCodeSet codes{};
  internal->GetCodes(&codes);
  categories_.push_back(held);
  internals_.push_back(internal);
  codes_.push_back(codes);
}

int32_t TFileTypes::IndexOfCode(uint8_t file_type) { return zarnkit::IndexOfCode(codes_, file_type); }

// Both lookups use the single index from IndexOfCode, so they return the matching entries of
// categories_ and internals_; -1 gives null or an empty reference.
void TFileTypes::ByCode(uint8_t file_type, IFileType** result) {
  const int32_t index = IndexOfCode(file_type);
  StoreResult(result, index >= 0 ? categories_[index].Get() : nullptr);
}

Ref<IFileTypeInternal> TFileTypes::InternalByCode(uint8_t file_type) {
  const int32_t index = IndexOfCode(file_type);
  return index >= 0 ? internals_[index] : Ref<IFileTypeInternal>();
}

// Without an identity plugin every file counts as scanned. Otherwise both identities must exist
// and be equal, so a missing scanned identity gives false.
bool TFileType::IsFileScanned(IFileInfoInternal* object, HANDLE file) {
  if (!context_.plugins().get_file_identity) return true;
  const std::optional<FileIdentity> scanned = ScannedIdentityOf(object);
  return scanned && IdentityOf(file) == scanned;
}

// A nonzero plugin result and an exception both give nullopt.
std::optional<FileIdentity> TFileTypes::DetectedIdentity() {
  try {
    const PluginCalls calls = context_.plugins();
    FileIdentity identity{};
    if (calls.get_file_identity && CallPlugIn(calls.get_file_identity, &identity) == 0) return identity;
  } catch (...) {
  }
  return std::nullopt;
}

uint16_t TFileTypes::DetectFileType(const char* path, uint8_t* file_type) {
  return DetectHeldFile(path, nullptr, true, file_type);
}

// The held handle is used only when the plugin offers held typing; otherwise the file is typed by
// path and record_identity is ignored.
uint16_t TFileTypes::DetectHeldFile(const char* path, HANDLE held, bool record_identity, uint8_t* file_type) {
  try {
    const PluginCalls calls = context_.plugins();
    if (!calls.get_file_type4 || !calls.pages_to_api4) throw std::runtime_error("type detection is not available");
    uint32_t size_low = 0;
    uint8_t reserved = 0;
    uint16_t status = 0;
    if (held && calls.get_file_type_held)
      CallPlugIn(calls.get_file_type_held, static_cast<void*>(held), path,
                 record_identity ? held_typing::kRecordIdentity : 0, file_type, &size_low, &reserved, &status);
    else
      CallPlugIn(calls.get_file_type4, path, 0, file_type, &size_low, &reserved, &status);
    // Pages are copied and the CRC cache rebuilt for the detected type, so detection must come
    // before Scan. When a call throws, the cache keeps its previous contents.
    CallPlugIn(calls.pages_to_api4, context_.pages.data());
    context_.cache = ComputePageCrcCache(tuvora::ByteView(context_.pages.data(), context_.pages.size()), *file_type);
    return status;
  } catch (...) {
    return static_cast<uint16_t>(status::kKernelException);
  }
}

// Builds one category per kFileCategories entry; any kind without its own class gets the plain
// TFileType.
void RegisterFileCategories(TFileTypes& registry, ScanContext& context) {
  for (const CategoryInfo& info : kFileCategories) {
    Ref<TFileType> category;
    switch (info.kind) {
      case CategoryClass::Archive: category = MakeCounted<TArchiveFileType>(info, context); break;
      case CategoryClass::Message: category = MakeCounted<TMessageFileType>(info, context); break;
      case CategoryClass::Ole: category = MakeCounted<TOLEFileType>(info, context); break;
      case CategoryClass::Macro: category = MakeCounted<TMacroFileType>(info, context); break;
      default: category = MakeCounted<TFileType>(info, context); break;
    }
    registry.Add(category.Get());
  }
}

}  // namespace zarnkit
