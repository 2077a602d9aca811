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

// A container's members one after another as its reader gives them: what the walk the
// unpackers share (TCommonUnpacker::Walk) asks of each reader. Lives for one walk.
class MemberWalk {
 public:
  // Reads the next member's header (the first one on the first call); false when none
  // follows, with the code that ended the walk kept for Answer.
  virtual bool Next() = 0;
  // The member the header describes; none for a folder (an entry marked so that holds no
  // bytes), which is passed over unreported. An entry marked as a folder that holds bytes is
  // a member: an extractor writes its bytes out.
  virtual Ref<IFileInfoInternal> Member() = 0;
  // The client declined the member, or asked for it: written to its path, its status set.
  virtual void Skip(IFileInfoInternal& member) = 0;
  virtual void Extract(IFileInfoInternal& member) = 0;
  // After each member: the walk ends with it (it continues in a next volume that is not there).
  virtual bool EndsHere() { return false; }
  // What the walk answers when the client did not abort it.
  virtual std::int32_t Answer() = 0;
  // The status of a member whose skip or extraction faulted in the reader, and the walk's
  // answer when reading a header faulted.
  virtual std::int32_t FaultStatus() const { return status::kContainerDamaged; }

 protected:
  ~MemberWalk() = default;
};

// Who writes the members' files, and so how the archive category holds each file it makes
// (engine/pipeline's TempFile::Access).
enum class MemberWriter {
  kReaderByName,       // the reader, opening it by name with a sharing of its own choice
  kReaderSharing,      // the reader, by name, sharing it for reading, writing and deleting
  kReaderThroughHeld,  // the reader, through the member's held file, offered for each call
  kUnpacker,           // the unpacker itself, through the member's held file (TFileInfo::held_file)
};

class TCommonUnpacker : public Counted<IUnpacker> {
 public:
  TCommonUnpacker(const std::string& archive_path, const std::string& display_name);

  const char* STDMETHODCALLTYPE GetFormatName() override { return "Abstract Unpacker"; }
  const char* STDMETHODCALLTYPE GetArchivePath() override { return archive_path_.c_str(); }
  const char* STDMETHODCALLTYPE GetDisplayName() override { return display_name_.c_str(); }
  Bool8 STDMETHODCALLTYPE IsOpen() override { return open_ ? kTrue : kFalse; }
  // Each unpacker opens and walks its own container: there is no answer by default.
  std::int32_t STDMETHODCALLTYPE Open() override = 0;
  std::int32_t STDMETHODCALLTYPE Extract(IUnpackerNotify* notify) override = 0;
  void STDMETHODCALLTYPE Close() override;

  virtual std::int32_t TranslateError(std::int32_t code) = 0;
  virtual MemberWriter MemberWriting() { return MemberWriter::kReaderByName; }

  // A new member record filled as every unpacker fills it.
  Ref<IFileInfoInternal> NewMember(const std::string& name, std::int64_t size, std::uint32_t attributes,
                                   std::uint32_t date_time, std::uint32_t item_flags);

 protected:
  ~TCommonUnpacker() override = default;  // subclasses close an open container first

  // Asks the client about each member the walk gives, skips or extracts it and reports it;
  // -20 when the client aborts, otherwise the walk's own answer. A fault in the reader (an
  // exception or a structured exception in its calls) is caught here, once for every reader:
  // the member it was handling gets the walk's fault status and the walk goes on; one while
  // reading a header ends the walk with that status. A fault in the client's callbacks is
  // not the reader's and goes on to the entry point.
  std::int32_t Walk(IUnpackerNotify* notify, MemberWalk& walk);

  std::string archive_path_;
  std::string display_name_;
  bool open_ = false;
};

// An unpacker over one reader plug-in: its format name and the map of its result codes.
class TReaderUnpacker : public TCommonUnpacker {
 public:
  TReaderUnpacker(const std::string& archive_path, const std::string& display_name, const char* format_name,
                  ArchiveReader codes)
      : TCommonUnpacker(archive_path, display_name), format_name_(format_name), codes_(codes) {}
  const char* STDMETHODCALLTYPE GetFormatName() override { return format_name_; }
  std::int32_t TranslateError(std::int32_t code) override { return TranslateReaderError(codes_, code); }

 protected:
  ~TReaderUnpacker() override = default;

 private:
  const char* format_name_;
  ArchiveReader codes_;
};

class TUnZIP final : public TReaderUnpacker {
 public:
  TUnZIP(const std::string& archive_path, const std::string& display_name)
      : TReaderUnpacker(archive_path, display_name, "ZIP", ArchiveReader::kZip) {}
  ~TUnZIP() override;
  std::int32_t STDMETHODCALLTYPE Open() override;
  std::int32_t STDMETHODCALLTYPE Extract(IUnpackerNotify* notify) override;
  void STDMETHODCALLTYPE Close() override;
  MemberWriter MemberWriting() override;

 private:
  std::array<std::uint8_t, unzip::record::kSize> entry_{};
};

class TUnRAR final : public TReaderUnpacker {
 public:
  TUnRAR(const std::string& archive_path, const std::string& display_name)
      : TReaderUnpacker(archive_path, display_name, "RAR", ArchiveReader::kRar) {}
  ~TUnRAR() override;
  std::int32_t STDMETHODCALLTYPE Open() override;
  std::int32_t STDMETHODCALLTYPE Extract(IUnpackerNotify* notify) override;
  void STDMETHODCALLTYPE Close() override;
  MemberWriter MemberWriting() override;

 private:
  void* handle_ = nullptr;
};

class TUnARJ final : public TReaderUnpacker {
 public:
  TUnARJ(const std::string& archive_path, const std::string& display_name)
      : TReaderUnpacker(archive_path, display_name, "ARJ", ArchiveReader::kArj) {}
  ~TUnARJ() override;
  std::int32_t STDMETHODCALLTYPE Open() override;
  std::int32_t STDMETHODCALLTYPE Extract(IUnpackerNotify* notify) override;
  void STDMETHODCALLTYPE Close() override;
  MemberWriter MemberWriting() override;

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
