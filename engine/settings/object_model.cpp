/*
 * Start-up defaults, and lookups over lists of counted references: out-of-range indexes and empty
 * lists store nullptr rather than failing.
 */
#include "engine/settings/object_model.h"

#include "engine/api/engine_paths.h"
#include "engine/api/win_text.h"

namespace zarnkit {

void ApplyDefaultSettings(IZarnSettings& settings) {
  std::wstring temp = GetSystemTempFolder();
  // No system temp folder: the engine's own folder.
  if (temp.empty()) temp = GetEngineFolder();
  // Settings keep char text, so the wide path goes through ANSI.
  settings.SetTempFolder(WideToAnsi(temp).c_str());
  settings.SetNameSeparator("/");
  settings.SetExtraVerdicts(kTrue);
  settings.SetScanArchives(kTrue);
  settings.SetScanMail(kTrue);
  settings.SetRescanAfterDisinfect(kTrue);
}

Ref<IZarnBase> CreateZarnBase(std::string file_name, std::string description, std::int32_t record_count,
                              std::uint32_t dos_date) {
  return Ref<IZarnBase>(MakeCounted<TZarnBase>(std::move(file_name), std::move(description), record_count, dos_date));
}

void STDMETHODCALLTYPE TZarnBases::GetItem(std::int32_t index, IZarnBase** result) {
  // With three items, index 3 or -1 stores nullptr.
  const bool inside = index >= 0 && static_cast<std::size_t>(index) < items_.size();
  StoreResult(result, inside ? items_[static_cast<std::size_t>(index)].Get() : nullptr);
}

void STDMETHODCALLTYPE TZarnBases::GetNewest(IZarnBase** result) {
  IZarnBase* newest = nullptr;
  // An empty list leaves newest null, so nullptr is stored.
  for (const auto& base : items_) {
    // Dates compare as signed 32-bit numbers; on a tie the first loaded stays.
    if (newest == nullptr || static_cast<std::int32_t>(base->GetDate()) > static_cast<std::int32_t>(newest->GetDate())) {
      newest = base.Get();
    }
  }
  StoreResult(result, newest);
}

std::int32_t STDMETHODCALLTYPE TZarnBases::GetTotalRecords() {
  // Summed in 64 bits, then cast to the 32-bit result.
  std::int64_t total = 0;
  for (const auto& base : items_) total += base->GetRecordCount();
  return static_cast<std::int32_t>(total);
}

void STDMETHODCALLTYPE TZarnModules::GetItem(std::int32_t index, IZarnModule** result) {
  const bool inside = index >= 0 && static_cast<std::size_t>(index) < items_.size();
  StoreResult(result, inside ? items_[static_cast<std::size_t>(index)].Get() : nullptr);
}

}  // namespace zarnkit
