// A stand-in RAR reader for the RAR unpacker's tests: it speaks the RAR reader's calls and
// records (engine/api/unrar_abi.h) over a text script in place of an archive:
//   Rar!\x1A\x07\x00RARSCRIPT <archive flags, hex>
//   <entry flags hex> <attributes hex> <host os> <unpacked size> <name, hex> <content, hex> <code>
// Extracting an entry writes its content (to the destination read in the OEM code page) and
// answers its code (code 999: raises an access violation instead, as a faulty reader would);
// an entry continued in the next
// volume first asks the volume callback for "<archive>.r00" and answers 15 when refused.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/win32/wide_text.h"
#include "engine/api/unrar_abi.h"

namespace {

using namespace zarnkit::unrar;

constexpr std::int32_t kFaultCode = 999;

struct ScriptEntry {
  std::uint32_t flags = 0, attributes = 0, host = 0, size = 0;
  std::string name, content;
  std::int32_t code = 0;
};

struct Archive {
  std::string path;
  std::vector<ScriptEntry> entries;
  std::size_t next = 0;
  bool current = false;
  ChangeVolumeProc volume = nullptr;
};

std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

}  // namespace

extern "C" {

void* ScriptOpen(OpenArchiveDataEx* data) {
  std::ifstream in(data->arc_name, std::ios::binary);
  // The RAR mark first, so that the engine's type detection sees a RAR archive.
  char mark[7] = {};
  if (!in.read(mark, sizeof(mark)) || std::memcmp(mark, "Rar!\x1A\x07\x00", sizeof(mark)) != 0) {
    data->open_result = code::kBadArchive;
    return nullptr;
  }
  std::string magic;
  std::uint32_t archive_flags = 0;
  if (!(in >> magic >> std::hex >> archive_flags) || magic != "RARSCRIPT") {
    data->open_result = code::kBadArchive;
    return nullptr;
  }
  auto* archive = new Archive;
  archive->path = data->arc_name;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    ScriptEntry e;
    std::string name, content;
    if (!(fields >> std::hex >> e.flags >> e.attributes >> std::dec >> e.host >> e.size >> name >> content >> e.code))
      continue;
    e.name = FromHex(name == "-" ? "" : name);
    e.content = FromHex(content == "-" ? "" : content);
    archive->entries.push_back(e);
  }
  data->open_result = code::kSuccess;
  data->flags = archive_flags;
  return archive;
}

std::int32_t ScriptClose(void* handle) {
  delete static_cast<Archive*>(handle);
  return code::kSuccess;
}

std::int32_t ScriptReadHeader(void* handle, HeaderData* header) {
  auto* archive = static_cast<Archive*>(handle);
  if (archive->next >= archive->entries.size()) return code::kEndArchive;
  const ScriptEntry& e = archive->entries[archive->next];
  std::memset(header, 0, sizeof(*header));
  std::snprintf(header->arc_name, sizeof(header->arc_name), "%s", archive->path.c_str());
  std::snprintf(header->file_name, sizeof(header->file_name), "%s", e.name.c_str());
  header->flags = e.flags;
  header->unp_size = e.size;
  header->host_os = e.host;
  header->file_time = 0x5A2F6000;
  header->file_attr = e.attributes;
  archive->current = true;
  return code::kSuccess;
}

std::int32_t ScriptProcessFile(void* handle, std::int32_t operation, char*, char* dest_name) {
  auto* archive = static_cast<Archive*>(handle);
  if (!archive->current) return code::kBadArchive;
  const ScriptEntry& e = archive->entries[archive->next++];
  archive->current = false;
  if (operation != operation::kExtract) return code::kSuccess;
  if (e.code == kFaultCode) RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
  if (e.flags & entry_flag::kContinuedInNext) {
    char next[260];
    std::snprintf(next, sizeof(next), "%s.r00", archive->path.c_str());
    if (!archive->volume || archive->volume(next, volume_mode::kAsk) <= 0) return code::kOpenError;
  }
  if (!dest_name) return code::kCreateError;
  // The destination is in the OEM code page, as the interface has it.
  const std::wstring wide = tuvora::win32::Widen(dest_name, CP_OEMCP);
  if (wide.empty()) return code::kCreateError;
  FILE* out = _wfopen(wide.c_str(), L"wb");
  if (!out) return code::kCreateError;
  std::fwrite(e.content.data(), 1, e.content.size(), out);
  std::fclose(out);
  return e.code;
}

void ScriptSetChangeVolProc(void* handle, ChangeVolumeProc proc) { static_cast<Archive*>(handle)->volume = proc; }

std::int32_t ScriptGetDllVersion() { return 9; }

}  // extern "C"
