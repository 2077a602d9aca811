// The engine's settings and object model: TZarnSettings (one per process, nothing on disk),
// TZarnBase (one per loaded base), TZarnBases (bases in load order), TZarnModules (the ten
// modules in registration order).
#pragma once

#include <string>
#include <vector>

#include "engine/api/counted.h"
#include "engine/api/zarnkit.h"

namespace zarnkit {

class TZarnSettings final : public Counted<IZarnSettings> {
 public:
  void STDMETHODCALLTYPE SetTempFolder(const char* folder) override { temp_folder_ = Text(folder); }
  const char* STDMETHODCALLTYPE GetTempFolder() override { return temp_folder_.c_str(); }
  void STDMETHODCALLTYPE SetNameSeparator(const char* separator) override { name_separator_ = Text(separator); }
  const char* STDMETHODCALLTYPE GetNameSeparator() override { return name_separator_.c_str(); }
  void STDMETHODCALLTYPE SetExtraVerdicts(Bool8 on) override { extra_verdicts_ = on; }
  Bool8 STDMETHODCALLTYPE GetExtraVerdicts() override { return extra_verdicts_; }
  void STDMETHODCALLTYPE SetScanArchives(Bool8 on) override { scan_archives_ = on; }
  Bool8 STDMETHODCALLTYPE GetScanArchives() override { return scan_archives_; }
  void STDMETHODCALLTYPE SetScanMail(Bool8 on) override { scan_mail_ = on; }
  Bool8 STDMETHODCALLTYPE GetScanMail() override { return scan_mail_; }
  Bool8 STDMETHODCALLTYPE GetRescanAfterDisinfect() override { return rescan_after_disinfect_; }
  void STDMETHODCALLTYPE SetRescanAfterDisinfect(Bool8 on) override { rescan_after_disinfect_ = on; }

 private:
  static std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

  std::string temp_folder_;
  std::string name_separator_;
  Bool8 extra_verdicts_ = kFalse;
  Bool8 scan_archives_ = kFalse;
  Bool8 scan_mail_ = kFalse;
  Bool8 rescan_after_disinfect_ = kFalse;
};

// Last step of the library's start-up: temporary folder (the system's, else the library's
// own folder), separator "/", every switch on.
void ApplyDefaultSettings(IZarnSettings& settings);

class TZarnBase final : public Counted<IZarnBase> {
 public:
  TZarnBase(std::string file_name, std::string description, std::int32_t record_count, std::uint32_t dos_date)
      : file_name_(std::move(file_name)), description_(std::move(description)), record_count_(record_count),
        date_(dos_date) {}
  const char* STDMETHODCALLTYPE GetFileName() override { return file_name_.c_str(); }
  const char* STDMETHODCALLTYPE GetDescription() override { return description_.c_str(); }
  std::int32_t STDMETHODCALLTYPE GetRecordCount() override { return record_count_; }
  std::uint32_t STDMETHODCALLTYPE GetDate() override { return date_; }

 private:
  std::string file_name_;
  std::string description_;
  std::int32_t record_count_;
  std::uint32_t date_;
};

// For base loading: a base record to Add to the base list.
Ref<IZarnBase> CreateZarnBase(std::string file_name, std::string description, std::int32_t record_count,
                              std::uint32_t dos_date);

// An index outside a list stores nullptr: these lists are public interfaces, so nothing
// may be thrown across them.
class TZarnBases final : public Counted<IZarnBasesInternal, IZarnBases> {
 public:
  std::int32_t STDMETHODCALLTYPE GetCount() override { return static_cast<std::int32_t>(items_.size()); }
  void STDMETHODCALLTYPE GetItem(std::int32_t index, IZarnBase** result) override;
  void STDMETHODCALLTYPE GetNewest(IZarnBase** result) override;
  std::int32_t STDMETHODCALLTYPE GetTotalRecords() override;
  void STDMETHODCALLTYPE Add(IZarnBase* base) override {
    if (base) items_.emplace_back(base);
  }
  void STDMETHODCALLTYPE Clear() override { items_.clear(); }

 private:
  std::vector<Ref<IZarnBase>> items_;
};

class TZarnModules final : public Counted<IZarnModulesInternal, IZarnModules> {
 public:
  std::int32_t STDMETHODCALLTYPE GetCount() override { return static_cast<std::int32_t>(items_.size()); }
  void STDMETHODCALLTYPE GetItem(std::int32_t index, IZarnModule** result) override;
  void STDMETHODCALLTYPE Add(IZarnModule* module) override {
    if (module) items_.emplace_back(module);
  }
  // Releases the modules last-registered first, so plug-ins unload in reverse load order.
  ~TZarnModules() override {
    while (!items_.empty()) items_.pop_back();
  }

 private:
  std::vector<Ref<IZarnModule>> items_;
};

}  // namespace zarnkit
