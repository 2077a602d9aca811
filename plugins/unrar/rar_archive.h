// Our reader of RAR archives, RAR 1.5-4.x and RAR 5: headers of every volume, stored and
// compressed members (solid state kept across members), volumes in the old (.r00) and new
// (.partN.rar) numbering. Platform-free: files come through reader::FileSystem, output goes to a
// reader::Sink; answers are the plug-in interface's codes (code::*).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/api/unrar_abi.h"
#include "plugins/reader_io/reader_io.h"
#include "plugins/unrar/lz_core.h"
#include "plugins/unrar/unpack.h"

namespace zarnkit::rar {

// The interface's codes and values, spoken by the reader too.
namespace code = unrar::code;
namespace operation = unrar::operation;
namespace open_mode = unrar::open_mode;
namespace archive_flag = unrar::archive_flag;
namespace volume_mode = unrar::volume_mode;

struct Entry {
  std::string name;        // RAR 4: the stored bytes (OEM code page); RAR 5: UTF-8; '\' separates folders
  bool name_utf8 = false;
  int format = 4;          // 4: RAR 1.5-4.x, 5: RAR 5
  std::uint64_t pack_size = 0;  // of this volume's part
  std::uint64_t unp_size = 0;
  bool unp_size_known = true;
  std::uint32_t crc = 0;
  bool has_crc = false;
  std::uint32_t dos_time = 0;  // RAR 4
  std::int64_t unix_time = 0;  // RAR 5, when has_unix_time
  bool has_unix_time = false;
  std::uint8_t host_os = 0;    // 0 MS-DOS, 1 OS/2, 2 Windows, 3 Unix (RAR 5 mapped onto these)
  std::uint8_t unp_ver = 0;    // 10 * major + minor
  std::uint8_t method = 0x30;  // 0x30 stored .. 0x35
  std::uint32_t attributes = 0;  // DOS form: 0x10 folder, 0x20 archive, 0x01 read-only, ...
  std::uint64_t dictionary = 0;
  bool directory = false;
  bool encrypted = false;
  bool split_before = false;
  bool split_after = false;
  bool solid = false;       // continues the solid state of the previous member
  bool compressed = false;
  bool supported = true;    // its compression can be decoded
  // RAR 5 redirection: 1-3 symbolic links and junctions (no content of their own),
  // 4 hard link and 5 file copy (the content of the member named by link_target).
  int link_kind = 0;
  std::string link_target;
};

using VolumeCallback = std::function<int(std::string& volume_name, int mode)>;

// The name of the volume after path: new numbering "name.part01.rar" -> "name.part02.rar",
// old numbering "name.rar" -> "name.r00" -> "name.r01" ... "name.r99" -> "name.s00".
std::string NextVolumeName(const std::string& path, bool new_numbering);

class Archive {
 public:
  explicit Archive(reader::FileSystem& fs);
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // code::kSuccess, or why the archive cannot be read.
  int Open(const std::string& path, std::uint32_t open_mode);
  std::uint32_t Flags() const { return flags_; }
  const std::string& VolumePath() const;
  void SetVolumeCallback(VolumeCallback callback) { volume_callback_ = std::move(callback); }

  // The next member: kSuccess and entry filled, kEndArchive, or an error.
  int ReadHeader(Entry& entry);
  // Skips, tests or extracts (into sink) the member the last ReadHeader gave.
  int ProcessFile(int operation, reader::Sink* sink);

 private:
  struct Volume;
  struct Block;
  class MemberStream;

  int OpenVolume(const std::string& path, std::unique_ptr<Volume>& out);
  int OpenFirstVolume(const std::string& path, std::uint32_t open_mode);  // the one a walk starts in
  int ReadBlock(Volume& volume, std::uint64_t offset, Block& block);
  int ReadBlock4(Volume& volume, std::uint64_t offset, Block& block);
  int ReadBlock5(Volume& volume, std::uint64_t offset, Block& block);
  int OpenNextVolume();
  int OpenVolumeNamed(const std::string& name);
  int NextPart();  // moves the current member on to its part in the next volume
  int SkipData();
  int Decode(int operation, reader::Sink* sink);
  int ExtractLinkTarget(int operation, reader::Sink* sink);

  // Where a member the walk passed lies, for the links and copies that name it later.
  struct Place {
    std::size_t volume = 0;    // in volume_paths_
    std::uint64_t header = 0;  // offset of its header in that volume
    std::uint64_t index = 0;   // its place among the members of the walk, from 0
  };
  struct Walked {
    Place place;
    Place stream;  // the member whose unpacking it continues; itself when it unpacks alone
  };
  void Remember(const Entry& entry, std::uint64_t header, std::uint64_t index);
  // A second walk reading on from the header at `place` of the volume at `volume_path`.
  int StartAt(const std::string& volume_path, const Place& place, std::uint32_t flags, std::uint32_t open_mode);

  reader::FileSystem& fs_;
  bool follow_links_ = true;  // false in the second walk that reads link targets
  std::vector<std::string> volume_paths_;  // of every volume opened, in order
  std::unique_ptr<Volume> volume_;
  std::uint32_t flags_ = 0;
  std::uint32_t open_mode_ = 0;
  VolumeCallback volume_callback_;
  std::string given_up_volume_;  // not asked for again once given up
  Entry current_;
  bool have_current_ = false;
  std::uint64_t part_offset_ = 0;  // the current member's data in the current volume
  std::uint64_t part_size_ = 0;
  // Solid state: the window and the decoders live across members.
  Window window_;
  std::unique_ptr<Unpack29> unpack29_;
  std::unique_ptr<Unpack50> unpack50_;
  bool solid_state_valid_ = false;
  // What links need: the members passed (by a hash of the name, so that names are not kept;
  // the first of each name), where the solid stream being walked began, and the second walk
  // that reads targets.
  std::uint64_t members_ = 0;  // members ReadHeader gave: the next one's index
  std::optional<Place> stream_;
  std::unordered_map<std::size_t, Walked> walked_;
  bool forgot_ = false;  // past the member bound: members not remembered
  std::unique_ptr<Archive> link_walk_;
  std::uint64_t link_walk_stream_ = 0;  // index of the stream start the second walk began at
  int link_restarts_ = 0;
  std::optional<std::uint64_t> kept_index_;  // the last target given, when it was small
  std::vector<std::uint8_t> kept_bytes_;
};

}  // namespace zarnkit::rar
