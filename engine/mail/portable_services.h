// Services of the mail reader without any system API: files through the C++
// library, attachment files held in memory (tests, fuzzing, benchmarks), a
// fixed time zone. The Win32 services are in win32/.
#pragma once

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "engine/mail/byte_io.h"

namespace tuvora::mail {

// A read-only file through std::ifstream.
class StreamFileOpener final : public FileOpener {
 public:
  std::unique_ptr<Source> OpenRead(const std::string& path) override;
};

// Attachment "files" kept in memory under their full names.
class MemoryTempFileService final : public TempFileService {
 public:
  explicit MemoryTempFileService(std::string folder = "mem:\\temp\\") : folder_(std::move(folder)) {}
  std::string MailTempFolder() const override { return folder_; }
  bool EnsureFolder(const std::string& folder) override { return !fail_folders && !folder.empty(); }
  std::unique_ptr<Sink> CreateNew(const std::string& folder, const std::string& name,
                                  std::string& full_path) override;
  bool Exists(const std::string& full_path) override { return files_.count(full_path) != 0; }
  void Remove(const std::string& full_path) override { files_.erase(full_path); }
  std::uint32_t UniqueSeed() override { return 0; }

  // Names of the files that exist now, with their bytes.
  const std::map<std::string, std::shared_ptr<std::string>>& Files() const { return files_; }
  // Test switches: refuse the folder, or drop every write (benchmarks).
  bool fail_folders = false;
  bool discard_bytes = false;

 private:
  std::string folder_;
  std::map<std::string, std::shared_ptr<std::string>> files_;
};

class FixedTimeZone final : public TimeZoneService {
 public:
  explicit FixedTimeZone(int bias_minutes) : bias_(bias_minutes) {}
  int CurrentBiasMinutes() override { return bias_; }

 private:
  int bias_;
};

}  // namespace tuvora::mail
