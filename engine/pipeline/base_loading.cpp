// Base loading: LoadBase, LoadBaseList, LoadDefaultBases and ClearBases of
// the pipeline. Every base file and base list passes the signature check
// before it is read; a base's records go to the category of their type code.
#include <windows.h>

#include <optional>
#include <vector>

#include "engine/api/limits.h"
#include "engine/api/locked_file.h"
#include "engine/api/seh_guard.h"
#include "engine/api/signature_trailer.h"
#include "engine/api/win_text.h"
#include "engine/bases/base_container.h"
#include "engine/bases/base_list.h"
#include "engine/filetypes/signature_record.h"
#include "engine/pipeline/file_facts.h"
#include "engine/pipeline/scan_pipeline.h"
#include "engine/settings/object_model.h"

namespace zarnkit {
namespace {

// The registry key of the engine's installation folder, under HKEY_LOCAL_MACHINE.
constexpr wchar_t kInstallKey[] = L"Software\\Brivane Labs\\Zarn4";
constexpr wchar_t kInstallValue[] = L"Path";
constexpr char kDefaultListName[] = "zarn.set";

// A base or base list is read once: it is opened with writers, renames and deletion shut
// out, the signature check is asked about its path while that handle is held (so the path
// keeps naming these unchanged bytes), and the bytes parsed are read through that same handle.
// Refused: it cannot be held so, or the check refuses it. Unreadable: checked, but it cannot
// be read or is larger than `limit`.
enum class CheckedRead { kRefused, kUnreadable, kRead };
struct CheckedFile {
  CheckedRead outcome = CheckedRead::kRefused;
  std::vector<uint8_t> bytes;
};

bool SignatureAccepted(const PluginCalls& calls, const std::string& path) {
  try {
    return calls.load_sign4 && (CallPlugIn(calls.load_sign4, path.c_str()) & 0xFF) != 0;
  } catch (...) {
    return false;  // a check that fails accepts nothing
  }
}

CheckedFile ReadChecked(const PluginCalls& calls, const std::string& path, size_t limit) {
  CheckedFile result;
  const ReadLockedFile file(AnsiToWide(path));
  if (!file.valid() || !SignatureAccepted(calls, path)) return result;
  auto bytes = file.ReadAll(limit);
  result.outcome = bytes ? CheckedRead::kRead : CheckedRead::kUnreadable;
  if (bytes) result.bytes = std::move(*bytes);
  return result;
}

double LocalNow() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return DateValue(t.wYear, t.wMonth, t.wDay) + (t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond) / 86400.0;
}

// The installation folder from the registry: empty when the key or the value is missing or
// is not text; nullopt when it is text but not an absolute local path (not followed at all).
std::optional<std::string> ReadInstallFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  DWORD size = sizeof folder - sizeof folder[0];
  DWORD type = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kInstallKey, kInstallValue, RRF_RT_REG_SZ, &type, folder, &size) !=
      ERROR_SUCCESS)
    return std::string();
  const std::wstring text(folder);
  const bool absolute_local = text.size() >= 3 && iswalpha(text[0]) && text[1] == L':' && text[2] == L'\\';
  if (!absolute_local) return std::nullopt;
  return WideToAnsi(text);
}

}  // namespace

int32_t ZarnPipeline::LoadBase(const char* file_name_in) {
  const std::string file_name = file_name_in ? file_name_in : "";
  if (!FileExists(file_name)) return answer::kBaseMissing;
  const CheckedFile file = ReadChecked(context_.plugins(), file_name, limits::kMaxBaseFileSize);
  if (file.outcome == CheckedRead::kRefused) return answer::kBaseSignatureFailed;
  if (file.outcome == CheckedRead::kUnreadable) return answer::kBaseInvalid;
  const tuvora::ByteView payload(file.bytes.data(), signing::SignedPayloadSize(file.bytes));
  const BaseContainer base = DecompressBase(payload, LocalNow());
  if (!base.success) return answer::kBaseInvalid;
  const int32_t records = static_cast<int32_t>(base.body.size() / kSignatureRecordSize);
  services_.bases->Add(CreateZarnBase(file_name, base.version, records, DateValueToDos(base.build_date)).Get());
  AddBaseRecords(tuvora::ByteView(base.body.data(), base.body.size()));
  return answer::kBaseLoaded;
}

void ZarnPipeline::AddBaseRecords(tuvora::ByteView body) {
  for (size_t at = 0; body.Fits(at, kSignatureRecordSize); at += kSignatureRecordSize) {
    const SignatureRecord record = *RecordFromBytes(body.Rest(at));
    if (const Ref<IFileTypeInternal> category = registry_->InternalByCode(record.type_code))
      category->AddRecord(record);
  }
}

int32_t ZarnPipeline::LoadBaseList(const char* list_file_in) {
  wchar_t full[MAX_PATH + 1] = {};
  const DWORD length = GetFullPathNameW(AnsiToWide(list_file_in ? list_file_in : "").c_str(), MAX_PATH, full, nullptr);
  if (length == 0 || length > MAX_PATH) return 0;
  const std::string list_path = WideToAnsi(full);
  if (!FileExists(list_path)) return 0;
  const CheckedFile list = ReadChecked(context_.plugins(), list_path, limits::kMaxBaseListFileSize);
  if (list.outcome != CheckedRead::kRead) return 0;
  const std::string list_folder = list_path.substr(0, list_path.find_last_of('\\') + 1);
  int32_t loaded = 0;
  for (const std::string& line : ReadBaseList(tuvora::ByteView(list.bytes.data(), list.bytes.size())))
    if (LoadBase(BaseNameForLine(list_folder, line).c_str()) == answer::kBaseLoaded) ++loaded;
  return loaded;
}

// Without an installation folder the list is "\zarn.set", at the root of the current drive;
// like any list it must pass the signature check there.
int32_t ZarnPipeline::LoadDefaultBases() {
  std::optional<std::string> folder = ReadInstallFolder();
  if (!folder) return 0;
  if (folder->empty() || folder->back() != '\\') *folder += '\\';
  return LoadBaseList((*folder + kDefaultListName).c_str());
}

void ZarnPipeline::ClearBases() {
  registry_->ClearRecords();
  services_.bases->Clear();
}

std::unique_ptr<ScanPipeline> CreateScanPipeline(const EngineServices& services) {
  return std::make_unique<ZarnPipeline>(services, BoundPluginCalls);
}

}  // namespace zarnkit
