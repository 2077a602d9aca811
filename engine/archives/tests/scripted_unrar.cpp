// A stand-in archive reader for the RAR and ARJ unpackers' tests: it speaks the RAR reader's
// calls and records (engine/api/unrar_abi.h), and the ARJ reader's (engine/api/unarj_abi.h),
// over a text script in place of an archive:
//   Rar!\x1A\x07\x00RARSCRIPT <archive flags, hex>      (ARJ: \x60\xEAARJSCRIPT 0)
//   <entry flags hex> <attributes hex> <host os> <unpacked size> <name, hex> <content, hex> <code>
// Extracting an entry writes its content (to the destination read in the OEM code page) and
// answers its code (code 999: raises an access violation instead, as a faulty reader would;
// code 998: raises it while the entry's header is read); a RAR entry continued in the next
// volume first asks the volume callback for "<archive>.r00" and answers 15 when refused.
// A script whose first line ends in "held" asks for the engine's held destinations
// (engine/api/shared_destinations.h) while it is open: its entries are written through the
// handle offered for their destination, and ScriptHeldOffers counts the offers that were the
// very file named, empty, and refused for any other name.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/win32/wide_text.h"
#include "engine/api/shared_destinations.h"
#include "engine/api/unarj_abi.h"
#include "engine/api/unrar_abi.h"

namespace {

using namespace zarnkit::unrar;
namespace unarj = zarnkit::unarj;

constexpr std::int32_t kFaultCode = 999;
constexpr std::int32_t kHeaderFaultCode = 998;

struct ScriptEntry {
  std::uint32_t flags = 0, attributes = 0, host = 0, size = 0;
  std::string name, content;
  std::int32_t code = 0;
};

struct Archive {
  std::string path;
  std::uint32_t flags = 0;
  std::vector<ScriptEntry> entries;
  std::size_t next = 0;
  bool current = false;
  bool held = false;  // asks for held destinations
  ChangeVolumeProc volume = nullptr;
};

zarnkit::reader_abi::HeldDestinationFn g_held = nullptr;
int g_open_asking_held = 0;  // open scripts that ask for held destinations
struct HeldOffers {
  std::int32_t offered = 0;  // the very file named, empty: written through it
  std::int32_t other_refused = 0;  // another name was offered nothing
} g_offers;

std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The script at `path`, after the format's mark (so that the engine's type detection sees that
// format) and its magic word.
bool ReadScript(const char* path, const std::string& mark, const char* magic_word, Archive& archive) {
  std::ifstream in(path, std::ios::binary);
  std::string seen(mark.size(), '\0');
  if (!in.read(seen.data(), static_cast<std::streamsize>(seen.size())) || seen != mark) return false;
  std::string magic;
  if (!(in >> magic >> std::hex >> archive.flags) || magic != magic_word) return false;
  archive.path = path;
  std::string line;
  std::getline(in, line);
  archive.held = line.find("held") != std::string::npos;
  if (archive.held) ++g_open_asking_held;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    ScriptEntry e;
    std::string name, content;
    if (!(fields >> std::hex >> e.flags >> e.attributes >> std::dec >> e.host >> e.size >> name >> content >> e.code))
      continue;
    e.name = FromHex(name == "-" ? "" : name);
    e.content = FromHex(content == "-" ? "" : content);
    archive.entries.push_back(e);
  }
  return true;
}

// The entry whose header is read next, or nullptr at the end.
const ScriptEntry* NextHeader(Archive& archive) {
  if (archive.next >= archive.entries.size()) return nullptr;
  const ScriptEntry& e = archive.entries[archive.next];
  if (e.code == kHeaderFaultCode) RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
  archive.current = true;
  return &e;
}

// Whether two handles are open on one file.
bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

// Writes the entry through the handle the engine offers for `dest_name`, counting the offer
// when it is the very file named and empty and another name gets none; false when nothing
// was offered.
bool WriteThroughOffer(const ScriptEntry& e, const char* dest_name, const std::wstring& wide) {
  const HANDLE file = g_held ? static_cast<HANDLE>(g_held(dest_name)) : nullptr;
  if (!file) return false;
  const HANDLE named = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  LARGE_INTEGER size{};
  const bool named_file = named != INVALID_HANDLE_VALUE && SameFile(file, named);
  if (named != INVALID_HANDLE_VALUE) CloseHandle(named);
  if (named_file && GetFileSizeEx(file, &size) && size.QuadPart == 0) ++g_offers.offered;
  if (!g_held((std::string(dest_name) + ".other").c_str())) ++g_offers.other_refused;
  DWORD put = 0;
  WriteFile(file, e.content.data(), static_cast<DWORD>(e.content.size()), &put, nullptr);
  return true;
}

// Writes the current entry's content to `dest_name` (OEM code page): its code, or `create_error`.
std::int32_t WriteEntry(const Archive& archive, const ScriptEntry& e, const char* dest_name,
                        std::int32_t create_error) {
  if (e.code == kFaultCode) RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
  if (!dest_name) return create_error;
  const std::wstring wide = tuvora::win32::Widen(dest_name, CP_OEMCP);
  if (wide.empty()) return create_error;
  if (archive.held && WriteThroughOffer(e, dest_name, wide)) return e.code;
  FILE* out = _wfopen(wide.c_str(), L"wb");
  if (!out) return create_error;
  std::fwrite(e.content.data(), 1, e.content.size(), out);
  std::fclose(out);
  return e.code;
}

std::map<std::uint32_t, Archive>& ArjArchives() {
  static std::map<std::uint32_t, Archive> archives;
  return archives;
}

}  // namespace

extern "C" {

void* ScriptOpen(OpenArchiveDataEx* data) {
  auto* archive = new Archive;
  if (!ReadScript(data->arc_name, std::string("Rar!\x1A\x07\x00", 7), "RARSCRIPT", *archive)) {
    delete archive;
    data->open_result = code::kBadArchive;
    return nullptr;
  }
  data->open_result = code::kSuccess;
  data->flags = archive->flags;
  return archive;
}

std::int32_t ScriptClose(void* handle) {
  if (static_cast<Archive*>(handle)->held) --g_open_asking_held;
  delete static_cast<Archive*>(handle);
  return code::kSuccess;
}

std::int32_t ScriptReadHeader(void* handle, HeaderData* header) {
  auto* archive = static_cast<Archive*>(handle);
  const ScriptEntry* e = NextHeader(*archive);
  if (!e) return code::kEndArchive;
  std::memset(header, 0, sizeof(*header));
  std::snprintf(header->arc_name, sizeof(header->arc_name), "%s", archive->path.c_str());
  std::snprintf(header->file_name, sizeof(header->file_name), "%s", e->name.c_str());
  header->flags = e->flags;
  header->unp_size = e->size;
  header->host_os = e->host;
  header->file_time = 0x5A2F6000;
  header->file_attr = e->attributes;
  return code::kSuccess;
}

std::int32_t ScriptProcessFile(void* handle, std::int32_t operation, char*, char* dest_name) {
  auto* archive = static_cast<Archive*>(handle);
  if (!archive->current) return code::kBadArchive;
  const ScriptEntry& e = archive->entries[archive->next++];
  archive->current = false;
  if (operation != operation::kExtract) return code::kSuccess;
  if (e.code != kFaultCode && (e.flags & entry_flag::kContinuedInNext)) {
    char next[260];
    std::snprintf(next, sizeof(next), "%s.r00", archive->path.c_str());
    if (!archive->volume || archive->volume(next, volume_mode::kAsk) <= 0) return code::kOpenError;
  }
  return WriteEntry(*archive, e, dest_name, code::kCreateError);
}

void ScriptSetChangeVolProc(void* handle, ChangeVolumeProc proc) { static_cast<Archive*>(handle)->volume = proc; }

std::int32_t ScriptGetDllVersion() { return 9; }

// The ARJ reader's calls over the same scripts.
std::int32_t ScriptArjOpen(const char* archive_path, std::uint32_t* handle) {
  static std::uint32_t next_handle = 1;
  Archive archive;
  if (!archive_path || !handle || !ReadScript(archive_path, "\x60\xEA", "ARJSCRIPT", archive))
    return unarj::code::kOpenError;
  *handle = next_handle++;
  ArjArchives()[*handle] = std::move(archive);
  return unarj::code::kOk;
}

std::int32_t ScriptArjClose(std::uint32_t handle) {
  const auto found = ArjArchives().find(handle);
  if (found == ArjArchives().end()) return unarj::code::kBadHandle;
  if (found->second.held) --g_open_asking_held;
  ArjArchives().erase(found);
  return unarj::code::kOk;
}

std::int32_t ScriptArjReadHeader(std::uint32_t handle, std::uint8_t* record) {
  const auto found = ArjArchives().find(handle);
  if (found == ArjArchives().end() || !record) return unarj::code::kBadHandle;
  Archive& archive = found->second;
  if (archive.current) ++archive.next;  // not processed: passed over
  archive.current = false;
  const ScriptEntry* e = NextHeader(archive);
  if (!e) return unarj::code::kEndOfArchive;
  namespace r = unarj::record;
  std::memset(record, 0, r::kSize);
  std::snprintf(reinterpret_cast<char*>(record + r::kName), r::kNameSize, "%s", e->name.c_str());
  const std::uint32_t date_time = 0x5A2F6000;
  std::memcpy(record + r::kUnpackedSize, &e->size, 4);
  std::memcpy(record + r::kDateTime, &date_time, 4);
  std::memcpy(record + r::kAttributes, &e->attributes, 4);
  record[r::kFlags] = static_cast<std::uint8_t>(e->flags);
  return unarj::code::kOk;
}

std::int32_t ScriptArjProcessFile(std::uint32_t handle, std::int32_t operation, const char*, const char* dest_name) {
  const auto found = ArjArchives().find(handle);
  if (found == ArjArchives().end() || !found->second.current) return unarj::code::kBadHandle;
  Archive& archive = found->second;
  const ScriptEntry& e = archive.entries[archive.next++];
  archive.current = false;
  if (operation != unarj::operation::kExtract) return unarj::code::kOk;
  return WriteEntry(archive, e, dest_name, unarj::code::kWriteError);
}

void ScriptArjSetChangeVolume(unarj::ChangeVolumeProc) {}

// Both readers' addition: the function is kept, and taken up while a script asks for it.
std::int32_t ScriptHeldDestinations(zarnkit::reader_abi::HeldDestinationFn held) {
  g_held = held;
  return g_open_asking_held > 0 ? 1 : 0;
}

// The counts of the offers taken since the last call, which clears them.
void ScriptHeldOffers(std::int32_t* offered, std::int32_t* other_refused) {
  *offered = g_offers.offered;
  *other_refused = g_offers.other_refused;
  g_offers = {};
}

}  // extern "C"
