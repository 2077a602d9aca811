// A small writer of RAR 4 and RAR 5 archives for tests: stored members only, each with its
// header CRC and data CRC-32, between the archive's main header and its end header. No RAR
// creator runs here, so the tests that need a real archive for the real reader make it with
// this. Platform-free; test code only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_view.h"
#include "engine/api/crc32.h"
#include "plugins/unrar/tests/rar4_builder.h"

namespace zarnkit::test {

struct RarMember {
  std::string name;  // stored bytes: OEM for RAR 4, UTF-8 for RAR 5
  std::string data;  // of a link: what it names; its size is declared, no data is stored
  std::uint32_t mtime = 0x5A2E6000;  // RAR 4: MS-DOS date and time; RAR 5: Unix seconds
  int link_kind = 0;  // RAR 5: 4 hard link, 5 file copy (of the member named link_target)
  std::string link_target = {};
  bool folder = false;  // marked as a folder (RAR 4: window bits all set; RAR 5: the folder flag)
};

enum class RarVersion { k4, k5 };

class RarWriter {
 public:
  explicit RarWriter(RarVersion version) : version_(version) {}

  void Add(const RarMember& member) { members_.push_back(member); }

  std::string Finish() const { return version_ == RarVersion::k4 ? Rar4() : Rar5(); }

  // A RAR 5 archive someone else made with this writer's members added after its own: its
  // headers up to its end header are kept as they are (empty when it has none).
  std::string AppendedToRar5(const std::string& archive) const {
    std::string out;
    for (std::size_t at = 8; at + 5 <= archive.size();) {
      std::size_t pos = at + 4;
      std::uint64_t size = 0, type = 0, flags = 0, extra = 0, data = 0;
      auto vint = [&](std::uint64_t& v) {
        v = 0;
        for (int shift = 0; pos < archive.size() && shift < 64; shift += 7) {
          const auto b = static_cast<std::uint8_t>(archive[pos++]);
          v |= std::uint64_t(b & 0x7F) << shift;
          if (!(b & 0x80)) return;
        }
      };
      vint(size);
      const std::size_t next = pos + static_cast<std::size_t>(size);
      vint(type);
      vint(flags);
      if (flags & 0x0001) vint(extra);
      if (flags & 0x0002) vint(data);
      if (type == 5 || next > archive.size()) {
        out = archive.substr(0, at);
        break;
      }
      at = next + static_cast<std::size_t>(data);
    }
    if (out.empty()) return out;
    for (const RarMember& m : members_) Rar5Member(out, m);
    Rar5End(out);
    return out;
  }

  static std::uint32_t Crc(const std::string& bytes) {
    return StandardCrc32(tuvora::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }

 private:
  static void Le(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
  }
  // RAR 5's variable-length number: seven bits a byte, low first, the top bit says "more".
  static void Vint(std::string& out, std::uint64_t value) {
    do {
      const auto low = static_cast<std::uint8_t>(value & 0x7F);
      value >>= 7;
      out.push_back(static_cast<char>(low | (value ? 0x80 : 0)));
    } while (value);
  }

  // Stored RAR 4 members through the unrar reader tests' builder (which also splits members
  // over volumes).
  std::string Rar4() const {
    std::vector<rar::test::StoredMember> stored;
    for (const RarMember& m : members_)
      stored.push_back({m.name, m.data, Crc(m.data), static_cast<std::uint16_t>(m.folder ? 0xE0 : 0), 0, m.mtime});
    const std::vector<std::uint8_t> archive = rar::test::Rar4Archive(stored);
    return std::string(archive.begin(), archive.end());
  }

  // A RAR 5 header: CRC-32 of what follows it, the vint size of the header from its type on,
  // type, header flags (0x0001: an extra area ends the header; 0x0002: a data area of
  // `data_size` follows), then the type's fields and the extra area.
  static void Rar5Header(std::string& out, std::uint64_t type, const std::string& fields, const std::string* data,
                         const std::string& extra = {}) {
    std::string body;
    Vint(body, type);
    Vint(body, (data ? 0x0002 : 0) | (extra.empty() ? 0 : 0x0001));
    if (!extra.empty()) Vint(body, extra.size());
    if (data) Vint(body, data->size());
    body += fields;
    body += extra;
    std::string sized;
    Vint(sized, body.size());
    sized += body;
    Le(out, Crc(sized), 4);
    out += sized;
    if (data) out += *data;
  }

  static void Rar5Member(std::string& out, const RarMember& m) {
    std::string fields;
    Vint(fields, 0x0002 | 0x0004 | (m.folder ? 0x0001 : 0));  // file flags: mtime and CRC-32 present, folder
    Vint(fields, m.data.size());                               // unpacked size
    Vint(fields, m.folder ? 0x10 : 0x20);                      // attributes: folder or archive
    Le(fields, m.mtime, 4);
    Le(fields, Crc(m.data), 4);
    Vint(fields, 0);  // compression: version 0, not solid, method 0 (stored), smallest window
    Vint(fields, 0);  // host: Windows
    Vint(fields, m.name.size());
    fields += m.name;
    std::string extra;
    if (m.link_kind != 0) {  // a file system redirection record: kind, flags, target name
      std::string record;
      Vint(record, 5);
      Vint(record, static_cast<std::uint64_t>(m.link_kind));
      Vint(record, 0);
      Vint(record, m.link_target.size());
      record += m.link_target;
      Vint(extra, record.size());
      extra += record;
    }
    const std::string none;
    Rar5Header(out, 2, fields, m.link_kind != 0 ? &none : &m.data, extra);
  }

  static void Rar5End(std::string& out) { Rar5Header(out, 5, std::string(1, '\0'), nullptr); }

  std::string Rar5() const {
    std::string out("Rar!\x1A\x07\x01\x00", 8);
    Rar5Header(out, 1, std::string(1, '\0'), nullptr);  // main header, archive flags 0
    for (const RarMember& m : members_) Rar5Member(out, m);
    Rar5End(out);  // end of archive, not a volume
    return out;
  }

  RarVersion version_;
  std::vector<RarMember> members_;
};

}  // namespace zarnkit::test
