// Base loading: LoadBase, LoadBaseList, LoadDefaultBases and ClearBases of
// the pipeline. Every base file and base list passes the signature check
// before it is read; a base's records go to the category of their type code.
#include <windows.h>

#include <optional>
#include <vector>

#include "engine/api/limits.h"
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

// The whole file, or nothing when it cannot be read or is larger than `limit`.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t limit) {
  const HANDLE file = CreateFileW(AnsiToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::vector<uint8_t>> bytes;
  LARGE_INTEGER size;
  if (GetFileSizeEx(file, &size) && size.QuadPart >= 0 && static_cast<uint64_t>(size.QuadPart) <= limit) {
    std::vector<uint8_t> data(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (data.empty() || (ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &read, nullptr) &&
                         read == data.size()))
      bytes = std::move(data);
  }
  CloseHandle(file);
  return bytes;
}

double LocalNow() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return DateValue(t.wYear, t.wMonth, t.wDay) + (t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond) / 86400.0;
}

bool SignatureAccepted(const PluginCalls& calls, const std::string& path) {
  try {
    return calls.loadSign4 && (CallPlugIn(calls.loadSign4, path.c_str()) & 0xFF) != 0;
  } catch (...) {
    return false;  // a check that fails accepts nothing
  }
}

// The installation folder from the registry; empty when missing or not an absolute local path.
std::string ReadInstallFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  DWORD size = sizeof folder - sizeof folder[0];
  DWORD type = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kInstallKey, kInstallValue, RRF_RT_REG_SZ, &type, folder, &size) !=
      ERROR_SUCCESS)
    return {};
  const std::wstring text(folder);
  const bool absoluteLocal = text.size() >= 3 && iswalpha(text[0]) && text[1] == L':' && text[2] == L'\\';
  return absoluteLocal ? WideToAnsi(text) : std::string();
}

}  // namespace

int32_t ZarnPipeline::LoadBase(const char* fileNameIn) {
  const std::string fileName = fileNameIn ? fileNameIn : "";
  if (!FileExists(fileName)) return answer::kBaseMissing;
  if (!SignatureAccepted(context_.plugins(), fileName)) return answer::kBaseSignatureFailed;
  const auto file = ReadWholeFile(fileName, limits::kMaxBaseFileSize);
  if (!file) return answer::kBaseInvalid;
  const ByteView payload(file->data(), signing::SignedPayloadSize(*file));
  const BaseContainer base = DecompressBase(payload, LocalNow());
  if (!base.success) return answer::kBaseInvalid;
  const int32_t records = static_cast<int32_t>(base.body.size() / kSignatureRecordSize);
  services_.bases->Add(CreateZarnBase(fileName, base.version, records, DateValueToDos(base.buildDate)).Get());
  AddBaseRecords(ByteView(base.body.data(), base.body.size()));
  return answer::kBaseLoaded;
}

void ZarnPipeline::AddBaseRecords(ByteView body) {
  for (size_t at = 0; body.Fits(at, kSignatureRecordSize); at += kSignatureRecordSize) {
    const SignatureRecord record = *RecordFromBytes(body.Rest(at));
    if (const Ref<IFileTypeInternal> category = registry_->InternalByCode(record.type_code))
      category->AddRecord(record);
  }
}

int32_t ZarnPipeline::LoadBaseList(const char* listFileIn) {
  wchar_t full[MAX_PATH + 1] = {};
  const DWORD length = GetFullPathNameW(AnsiToWide(listFileIn ? listFileIn : "").c_str(), MAX_PATH, full, nullptr);
  if (length == 0 || length > MAX_PATH) return 0;
  const std::string listPath = WideToAnsi(full);
  if (!FileExists(listPath) || !SignatureAccepted(context_.plugins(), listPath)) return 0;
  const auto text = ReadWholeFile(listPath, limits::kMaxBaseListFileSize);
  if (!text) return 0;
  const std::string listFolder = listPath.substr(0, listPath.find_last_of('\\') + 1);
  int32_t loaded = 0;
  for (const std::string& line : ReadBaseList(ByteView(text->data(), text->size())))
    if (LoadBase(BaseNameForLine(listFolder, line).c_str()) == answer::kBaseLoaded) ++loaded;
  return loaded;
}

int32_t ZarnPipeline::LoadDefaultBases() {
  std::string folder = ReadInstallFolder();
  if (folder.empty()) return 0;
  if (folder.back() != '\\') folder += '\\';
  return LoadBaseList((folder + kDefaultListName).c_str());
}

void ZarnPipeline::ClearBases() {
  registry_->ClearRecords();
  services_.bases->Clear();
}

std::unique_ptr<ScanPipeline> CreateScanPipeline(const EngineServices& services) {
  return std::make_unique<ZarnPipeline>(services, BoundPluginCalls);
}

}  // namespace zarnkit
