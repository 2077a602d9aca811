// The container unpackers of the three archive readers: one per reader plug-in below the
// common base. Each opens one container through its plug-in's entry points (bound by the
// modules, entry_points.h), walks its members, asks the IUnpackerNotify about each, writes
// the ones it is told to the member's path, and reports them back.
//
// Lifecycle: created for one container, opened, walked once, closed, released. A walk saves
// and restores its reader's process-wide next-volume flag, so a nested walk of the same
// format leaves the outer one's flag as it was. Single-threaded, like the engine.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/api/counted.h"
#include "engine/api/unarj_abi.h"
#include "engine/api/unzip_abi.h"
#include "engine/api/zarnkit.h"
#include "engine/archives/unpacker_maps.h"

namespace zarnkit {

class TCommonUnpacker : public Counted<IUnpacker> {
 public:
  TCommonUnpacker(const std::string& archive_path, const std::string& display_name);

  const char* STDMETHODCALLTYPE GetFormatName() override { return "Abstract Unpacker"; }
  const char* STDMETHODCALLTYPE GetArchivePath() override { return archive_path_.c_str(); }
  const char* STDMETHODCALLTYPE GetDisplayName() override { return display_name_.c_str(); }
  Bool8 STDMETHODCALLTYPE IsOpen() override { return open_ ? kTrue : kFalse; }
  std::int32_t STDMETHODCALLTYPE Open() override { return 0; }
  std::int32_t STDMETHODCALLTYPE Extract(IUnpackerNotify*) override { return 0; }
  void STDMETHODCALLTYPE Close() override;

  virtual std::int32_t TranslateError(std::int32_t code) = 0;

 protected:
  ~TCommonUnpacker() override = default;  // subclasses close an open container first

  // A new member record filled as every unpacker fills it.
  Ref<IFileInfoInternal> NewMember(const std::string& name, std::int64_t size, std::uint32_t attributes,
                                   std::uint32_t date_time, std::uint32_t item_flags);

  std::string archive_path_;
  std::string display_name_;
  bool open_ = false;
};

class TUnZIP final : public TCommonUnpacker {
 public:
  using TCommonUnpacker::TCommonUnpacker;
  ~TUnZIP() override;
  const char* STDMETHODCALLTYPE GetFormatName() override { return "ZIP"; }
  std::int32_t STDMETHODCALLTYPE Open() override;
  std::int32_t STDMETHODCALLTYPE Extract(IUnpackerNotify* notify) override;
  void STDMETHODCALLTYPE Close() override;
  std::int32_t TranslateError(std::int32_t code) override { return TranslateReaderError(ArchiveReader::kZip, code); }

 private:
  std::array<std::uint8_t, unzip::record::kSize> entry_{};
};

class TUnRAR final : public TCommonUnpacker {
 public:
  using TCommonUnpacker::TCommonUnpacker;
  ~TUnRAR() override;
  const char* STDMETHODCALLTYPE GetFormatName() override { return "RAR"; }
  std::int32_t STDMETHODCALLTYPE Open() override;
  std::int32_t STDMETHODCALLTYPE Extract(IUnpackerNotify* notify) override;
  void STDMETHODCALLTYPE Close() override;
  std::int32_t TranslateError(std::int32_t code) override { return TranslateReaderError(ArchiveReader::kRar, code); }

 private:
  void* handle_ = nullptr;
};

class TUnARJ final : public TCommonUnpacker {
 public:
  using TCommonUnpacker::TCommonUnpacker;
  ~TUnARJ() override;
  const char* STDMETHODCALLTYPE GetFormatName() override { return "ARJ"; }
  std::int32_t STDMETHODCALLTYPE Open() override;
  std::int32_t STDMETHODCALLTYPE Extract(IUnpackerNotify* notify) override;
  void STDMETHODCALLTYPE Close() override;
  std::int32_t TranslateError(std::int32_t code) override { return TranslateReaderError(ArchiveReader::kArj, code); }

 private:
  std::uint32_t handle_ = 0;
};

// Text converted byte for byte, same length, between the system's OEM and ANSI code pages.
std::string OemToAnsiName(const std::string& text);
std::string AnsiToOemName(const std::string& text);
// Whether ANSI text, handed to a reader in the OEM code page (RAR destinations), still names
// the same file there: characters the OEM code page lacks become others, or '?'.
bool OemKeepsName(const std::string& text);

// The process-wide next-volume flags the RAR and ARJ volume callbacks set.
bool& RarNextVolumeFlag();
bool& ArjNextVolumeFlag();

}  // namespace zarnkit
