// unrar.api: the RAR reader plug-in. The exports speak the widely published RAR extraction
// library interface (records and codes in engine/api/unrar_abi.h) over our own reader;
// this file is only the Win32 edge: files (through the readers' Win32 files), code pages,
// times and the exports.
#include <windows.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "common/win32/wide_text.h"
#include "engine/api/unrar_abi.h"
#include "plugins/reader_io/held_destinations.h"
#include "plugins/reader_io/win32_file_io.h"
#include "plugins/unrar/rar_archive.h"

namespace {

namespace ua = zarnkit::unrar;
namespace rar = zarnkit::rar;

using tuvora::win32::Narrow;
using tuvora::win32::Widen;

struct Reader {
  zarnkit::reader::Win32FileSystem fs{CP_UTF8};
  rar::Archive archive{fs};
  rar::Entry entry;
  bool have_entry = false;
};

// The member's name as the interface gives it: RAR 4 names as stored (OEM code page),
// RAR 5's UTF-8 names in the OEM code page.
std::string OemName(const rar::Entry& entry) {
  return entry.name_utf8 ? Narrow(Widen(entry.name, CP_UTF8), CP_OEMCP) : entry.name;
}

void CopyText(char* dst, std::size_t capacity, const std::string& text) {
  const std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(dst, text.data(), n);
  dst[n] = '\0';
}

std::uint32_t DosTime(const rar::Entry& entry) {
  if (!entry.has_unix_time) return entry.dos_time;
  const std::uint64_t ticks = static_cast<std::uint64_t>(entry.unix_time + 11644473600LL) * 10000000u;
  FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}, local{};
  WORD date = 0, time = 0;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &time)) return 0;
  return static_cast<std::uint32_t>(date) << 16 | time;
}

// A member written without a full destination gets only the last part of its own name:
// a name from the archive never picks the folder.
std::wstring OwnFileName(const rar::Entry& entry) {
  std::wstring name = entry.name_utf8 ? Widen(entry.name, CP_UTF8) : Widen(entry.name, CP_OEMCP);
  const std::size_t cut = name.find_last_of(L"\\/:");
  if (cut != std::wstring::npos) name.erase(0, cut + 1);
  if (name.empty() || name == L"." || name == L"..") return {};
  for (wchar_t c : name) {
    if (c < 32 || std::wcschr(L"<>\"|?*", c)) return {};
  }
  return name;
}

int ReadHeader(Reader& reader, ua::HeaderData* header) {
  reader.have_entry = false;
  const int rc = reader.archive.ReadHeader(reader.entry);
  if (rc != ua::code::kSuccess) return rc;
  reader.have_entry = true;
  const rar::Entry& e = reader.entry;
  std::memset(header->arc_name, 0, sizeof(header->arc_name));
  CopyText(header->arc_name, sizeof(header->arc_name), Narrow(Widen(reader.archive.VolumePath(), CP_UTF8), CP_ACP));
  CopyText(header->file_name, sizeof(header->file_name), OemName(e));
  std::uint32_t flags = 0;
  if (e.split_before) flags |= ua::entry_flag::kContinuedFromPrevious;
  if (e.split_after) flags |= ua::entry_flag::kContinuedInNext;
  if (e.encrypted) flags |= ua::entry_flag::kEncrypted;
  if (e.solid) flags |= ua::entry_flag::kSolid;
  if (e.directory) flags |= ua::entry_flag::kDirectory;
  header->flags = flags;
  header->pack_size = static_cast<std::uint32_t>(e.pack_size);
  header->unp_size = static_cast<std::uint32_t>(e.unp_size);
  header->host_os = e.host_os;
  header->file_crc = e.crc;
  header->file_time = DosTime(e);
  header->unp_ver = e.unp_ver;
  header->method = e.method;
  header->file_attr = e.attributes;
  header->comment_size = 0;
  header->comment_state = 0;
  return ua::code::kSuccess;
}

int ProcessFile(Reader& reader, std::int32_t operation, char* dest_path, char* dest_name) {
  if (!reader.have_entry) return ua::code::kBadArchive;
  reader.have_entry = false;
  const rar::Entry& e = reader.entry;
  if (operation != ua::operation::kExtract || e.directory || e.encrypted || e.split_before || !e.supported) {
    // Nothing of ours to write: the reader skips, tests or answers why not.
    return reader.archive.ProcessFile(operation == ua::operation::kExtract ? ua::operation::kTest : operation, nullptr);
  }
  // The destination comes in the OEM code page, as the interface defines it (the engine
  // converts its ANSI path so; read as ANSI, a name above 127 would become another file).
  std::wstring path;
  if (dest_name) {
    path = Widen(dest_name, CP_OEMCP);
  } else {
    const std::wstring own = OwnFileName(e);
    if (own.empty()) {
      reader.archive.ProcessFile(ua::operation::kSkip, nullptr);
      return ua::code::kCreateError;
    }
    path = dest_path ? Widen(dest_path, CP_OEMCP) : std::wstring();
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    path += own;
  }
  zarnkit::reader::FileSink sink = zarnkit::reader::DestinationSink(dest_name, path);
  if (!sink.valid()) {
    reader.archive.ProcessFile(ua::operation::kSkip, nullptr);
    return ua::code::kCreateError;
  }
  return reader.archive.ProcessFile(ua::operation::kExtract, &sink);
}

template <typename F>
auto Guarded(F&& body, decltype(body()) on_failure) -> decltype(body()) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return on_failure;
  } catch (...) {
    return on_failure;
  }
}

// The plain open record of the interface.
#pragma pack(push, 1)
struct OpenArchiveData {
  char* arc_name;
  std::uint32_t open_mode;
  std::uint32_t open_result;
  char* comment_buffer;
  std::uint32_t comment_buffer_size;
  std::uint32_t comment_size;
  std::uint32_t comment_state;
};
#pragma pack(pop)

void* OpenReader(const std::string& utf8_path, std::uint32_t mode, std::uint32_t& result, std::uint32_t* flags) {
  auto reader = std::make_unique<Reader>();
  result = static_cast<std::uint32_t>(reader->archive.Open(utf8_path, mode));
  if (result != ua::code::kSuccess) return nullptr;
  if (flags) *flags = reader->archive.Flags();
  return reader.release();
}

constexpr std::int32_t kInterfaceVersion = 8;

}  // namespace

extern "C" {

std::int32_t RARGetDllVersion() { return kInterfaceVersion; }

// Every destination goes through reader::FileSink, which shares it, or through the engine's
// handle on it (engine/api/shared_destinations.h).
std::int32_t ZarnSharesDestinations() { return 1; }
std::int32_t ZarnHeldDestinations(zarnkit::reader_abi::HeldDestinationFn held) {
  return zarnkit::reader::TakeHeldDestinations(held);
}

void* RAROpenArchive(OpenArchiveData* data) {
  if (!data) return nullptr;
  data->comment_size = 0;
  data->comment_state = 0;
  return Guarded(
      [&]() -> void* {
        if (!data->arc_name) {
          data->open_result = ua::code::kOpenError;
          return nullptr;
        }
        return OpenReader(Narrow(Widen(data->arc_name, CP_ACP), CP_UTF8), data->open_mode, data->open_result, nullptr);
      },
      nullptr);
}

void* RAROpenArchiveEx(ua::OpenArchiveDataEx* data) {
  if (!data) return nullptr;
  data->comment_size = 0;
  data->comment_state = 0;
  data->flags = 0;
  return Guarded(
      [&]() -> void* {
        std::string path;
        if (data->arc_name_w) {
          path = Narrow(data->arc_name_w, CP_UTF8);
        } else if (data->arc_name) {
          path = Narrow(Widen(data->arc_name, CP_ACP), CP_UTF8);
        } else {
          data->open_result = ua::code::kOpenError;
          return nullptr;
        }
        return OpenReader(path, data->open_mode, data->open_result, &data->flags);
      },
      nullptr);
}

std::int32_t RARCloseArchive(void* handle) {
  if (!handle) return ua::code::kCloseError;
  delete static_cast<Reader*>(handle);
  return ua::code::kSuccess;
}

std::int32_t RARReadHeader(void* handle, ua::HeaderData* header) {
  if (!handle || !header) return ua::code::kBadArchive;
  return Guarded([&] { return ReadHeader(*static_cast<Reader*>(handle), header); }, ua::code::kNoMemory);
}

std::int32_t RARProcessFile(void* handle, std::int32_t operation, char* dest_path, char* dest_name) {
  if (!handle) return ua::code::kBadArchive;
  return Guarded([&] { return ProcessFile(*static_cast<Reader*>(handle), operation, dest_path, dest_name); },
                 ua::code::kNoMemory);
}

// Accepted and never called: our reader has no messages to send.
void RARSetCallback(void*, ua::CallbackProc, std::intptr_t) {}

// Encrypted members are never decrypted, so a password changes nothing.
void RARSetPassword(void*, char*) {}

void RARSetChangeVolProc(void* handle, ua::ChangeVolumeProc proc) {
  if (!handle) return;
  Reader& reader = *static_cast<Reader*>(handle);
  if (!proc) {
    reader.archive.SetVolumeCallback(nullptr);
    return;
  }
  reader.archive.SetVolumeCallback([proc](std::string& name, int mode) {
    char buffer[1024] = {};
    CopyText(buffer, 260, Narrow(Widen(name, CP_UTF8), CP_ACP));
    const int answer = proc(buffer, mode);
    if (answer > 0 && mode == ua::volume_mode::kAsk) name = Narrow(Widen(buffer, CP_ACP), CP_UTF8);
    return answer;
  });
}

// Accepted and never called: data goes only to the destination file.
void RARSetProcessDataProc(void*, ua::ProcessDataProc) {}

}  // extern "C"
