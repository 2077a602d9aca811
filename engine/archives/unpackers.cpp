#include "engine/archives/unpackers.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/api/file_info.h"
#include "engine/api/seh_guard.h"
#include "engine/api/unrar_abi.h"
#include "engine/api/win_text.h"
#include "engine/archives/reader_calls.h"
#include "engine/modules/entry_points.h"

namespace zarnkit {
namespace {

using entry::Reader;

using reader_calls::Bound;
using reader_calls::CloseQuietly;
using reader_calls::ReaderLoaded;

// Sets a next-volume flag false for one walk and gives it back its value however the walk ends.
class VolumeFlagScope {
 public:
  explicit VolumeFlagScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = false; }
  ~VolumeFlagScope() { flag_ = saved_; }
  VolumeFlagScope(const VolumeFlagScope&) = delete;
  VolumeFlagScope& operator=(const VolumeFlagScope&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

bool VolumeExists(const char* name) {
  if (!name) return false;
  const DWORD attributes = GetFileAttributesW(AnsiToWide(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::int32_t RarVolumeCallback(char* volume_name, std::int32_t) {
  RarNextVolumeFlag() = VolumeExists(volume_name);
  return RarNextVolumeFlag() ? 1 : 0;
}

std::int32_t ArjVolumeCallback(const char* volume_name) {
  ArjNextVolumeFlag() = VolumeExists(volume_name);
  return ArjNextVolumeFlag() ? 1 : 0;
}

std::uint32_t Le32(const std::uint8_t* bytes, std::size_t at) {
  std::uint32_t value;
  std::memcpy(&value, bytes + at, 4);
  return value;
}
std::uint16_t Le16(const std::uint8_t* bytes, std::size_t at) {
  std::uint16_t value;
  std::memcpy(&value, bytes + at, 2);
  return value;
}

// A zero-terminated text of at most size bytes.
std::string BoundedText(const void* bytes, std::size_t size) {
  const char* text = static_cast<const char*>(bytes);
  return std::string(text, strnlen(text, size));
}

std::string Converted(const std::string& text, BOOL (WINAPI* convert)(LPCSTR, LPSTR, DWORD)) {
  std::string out(text.size(), '\0');
  if (!text.empty()) convert(text.data(), out.data(), static_cast<DWORD>(text.size()));
  return out;
}

// A name the archive marks as UTF-8, in the ANSI code page (what it cannot hold shows as the
// system's default character).
std::string Utf8ToAnsiName(const std::string& text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return WideToAnsi(wide);
}

}  // namespace

bool& RarNextVolumeFlag() {
  static bool flag = false;
  return flag;
}

bool& ArjNextVolumeFlag() {
  static bool flag = false;
  return flag;
}

std::string OemToAnsiName(const std::string& text) { return Converted(text, &OemToCharBuffA); }
std::string AnsiToOemName(const std::string& text) { return Converted(text, &CharToOemBuffA); }

bool OemKeepsName(const std::string& text) {
  const std::string oem = AnsiToOemName(text);
  std::wstring read_back(oem.size(), L'\0');
  const int length = oem.empty() ? 0
                                 : MultiByteToWideChar(CP_OEMCP, 0, oem.data(), static_cast<int>(oem.size()),
                                                       read_back.data(), static_cast<int>(read_back.size()));
  read_back.resize(static_cast<std::size_t>(std::max(length, 0)));
  return read_back == AnsiToWide(text);
}

// ---- common base ----

TCommonUnpacker::TCommonUnpacker(const std::string& archive_path, const std::string& display_name)
    : archive_path_(archive_path), display_name_(display_name) {}

void TCommonUnpacker::Close() {
  archive_path_.clear();
  display_name_.clear();
  open_ = false;
}

Ref<IFileInfoInternal> TCommonUnpacker::NewMember(const std::string& name, std::int64_t size,
                                                  std::uint32_t attributes, std::uint32_t date_time,
                                                  std::uint32_t item_flags) {
  Ref<IFileInfoInternal> member = CreateFileInfo();
  member->SetName(name.c_str());
  member->SetContainerFormat(GetFormatName());
  member->SetContainerFlags(container_flags::kTakenFromContainer);
  member->SetSize(size);
  member->SetAttributes(attributes);
  member->SetDateTime(date_time);
  member->SetItemFlags(item_flags);
  return member;
}

// ---- ZIP ----

TUnZIP::~TUnZIP() {
  if (open_) Close();
}

std::int32_t TUnZIP::Open() {
  if (!ReaderLoaded(Reader::kUnZip)) return status::kReaderNotLoaded;
  entry_.fill(0);
  const auto is_zip = Bound<unzip::IsZipFn>(Reader::kUnZip, "isZip");
  try {
    open_ = is_zip && CallPlugIn(is_zip, archive_path_.c_str()) != 0;
  } catch (...) {
    open_ = false;
  }
  return open_ ? status::kClean : status::kContainerDamaged;
}

std::int32_t TUnZIP::Extract(IUnpackerNotify* notify) {
  if (!open_) return status::kContainerDamaged;
  const auto first = Bound<unzip::GetFirstInZipFn>(Reader::kUnZip, "GetFirstInZip");
  const auto next = Bound<unzip::GetNextInZipFn>(Reader::kUnZip, "GetNextInZip");
  const auto unzip_file = Bound<unzip::UnzipFileFn>(Reader::kUnZip, "unzipfile");
  if (!first || !next || !unzip_file) return status::kReaderNotLoaded;
  // The reader ends a walk with kEndOfArchive only when it read the whole directory and refused
  // none of it as a whole (an empty archive answers it at once); any other end says why not.
  auto walk_end = [this](std::int32_t code) {
    return code == unzip::code::kEndOfArchive ? status::kClean : TranslateError(code);
  };
  std::int32_t code = CallPlugIn(first, archive_path_.c_str(), entry_.data());
  if (code != unzip::code::kOk) return walk_end(code);
  do {
    namespace r = unzip::record;
    const std::uint16_t attributes = Le16(entry_.data(), r::kAttributes);
    if (attributes & kAttributeDirectory) continue;
    const std::uint32_t header_offset = Le32(entry_.data(), r::kHeaderOffset);
    const std::uint16_t entry_flags = Le16(entry_.data(), r::kFlags);
    const std::string name = BoundedText(entry_.data() + r::kName, r::kNameSize);
    const Ref<IFileInfoInternal> member =
        NewMember((entry_flags & r::kFlagUtf8Name) ? Utf8ToAnsiName(name) : OemToAnsiName(name),
                  static_cast<std::int64_t>(Le32(entry_.data(), r::kUnpackedSize)), attributes,
                  Le32(entry_.data(), r::kDateTime), ItemFlagsFromEntry(ArchiveReader::kZip, entry_flags));
    const std::int32_t answer = notify->ExtractQuery(this, member.Get());
    if (answer == extract_query::kAbort) return status::kAborted;
    if (answer == extract_query::kExtract) {
      std::int32_t result = status::kContainerDamaged;
      try {
        result = TranslateError(CallPlugIn(unzip_file, archive_path_.c_str(), member->GetPath(), attributes,
                                           header_offset, std::intptr_t{0}, std::intptr_t{0}));
      } catch (...) {
        result = status::kContainerDamaged;
      }
      member->SetStatus(result);
    }
    notify->ItemExtracted(this, member.Get());
  } while ((code = CallPlugIn(next, entry_.data())) == unzip::code::kOk);
  return walk_end(code);
}

void TUnZIP::Close() {
  if (open_) CloseQuietly(Bound<unzip::CloseZipFileFn>(Reader::kUnZip, "CloseZipFile"), entry_.data());
  TCommonUnpacker::Close();
}

// ---- RAR ----

TUnRAR::~TUnRAR() {
  if (open_) Close();
}

std::int32_t TUnRAR::Open() {
  if (!ReaderLoaded(Reader::kUnRar)) return status::kReaderNotLoaded;
  const auto open = Bound<unrar::RarOpenArchiveExFn>(Reader::kUnRar, "RAROpenArchiveEx");
  const auto set_volume = Bound<unrar::RarSetChangeVolProcFn>(Reader::kUnRar, "RARSetChangeVolProc");
  if (!open || !set_volume) return status::kReaderNotLoaded;
  std::vector<char> name(archive_path_.begin(), archive_path_.end());
  name.push_back('\0');
  unrar::OpenArchiveDataEx data{};
  data.arc_name = name.data();
  data.open_mode = unrar::open_mode::kExtract;
  try {
    handle_ = CallPlugIn(open, &data);
  } catch (...) {
    handle_ = nullptr;
    return status::kContainerDamaged;
  }
  open_ = data.open_result == unrar::code::kSuccess && handle_ != nullptr;
  if (!open_) {
    // A reader that answers a handle with an error still gets it back.
    if (handle_) CloseQuietly(Bound<unrar::RarCloseArchiveFn>(Reader::kUnRar, "RARCloseArchive"), handle_);
    handle_ = nullptr;
    return status::kContainerDamaged;
  }
  CallPlugIn(set_volume, handle_, &RarVolumeCallback);
  return status::kClean;
}

std::int32_t TUnRAR::Extract(IUnpackerNotify* notify) {
  const VolumeFlagScope volume(RarNextVolumeFlag());
  if (!open_) return status::kContainerDamaged;
  const auto read_header = Bound<unrar::RarReadHeaderFn>(Reader::kUnRar, "RARReadHeader");
  const auto process = Bound<unrar::RarProcessFileFn>(Reader::kUnRar, "RARProcessFile");
  if (!read_header || !process) return status::kReaderNotLoaded;
  unrar::HeaderData header{};
  std::int32_t code = CallPlugIn(read_header, handle_, &header);
  while (code == unrar::code::kSuccess) {
    const std::uint32_t item_flags = ItemFlagsFromEntry(ArchiveReader::kRar, header.flags);
    // A folder: its entry flag, or the folder attribute where the attributes are Windows ones
    // (a Unix host stores its mode there, whose 0x10 is group write).
    constexpr std::uint32_t kUnixHost = 3;
    const bool folder = (header.flags & unrar::entry_flag::kDirectory) ||
                        (header.host_os != kUnixHost && (header.file_attr & kAttributeDirectory));
    if (folder) {
      CallPlugIn(process, handle_, unrar::operation::kSkip, static_cast<char*>(nullptr), static_cast<char*>(nullptr));
    } else {
      const Ref<IFileInfoInternal> member =
          NewMember(OemToAnsiName(BoundedText(header.file_name, sizeof(header.file_name))),
                    static_cast<std::int64_t>(header.unp_size), header.file_attr, header.file_time, item_flags);
      const std::int32_t answer = notify->ExtractQuery(this, member.Get());
      if (answer == extract_query::kAbort) return status::kAborted;
      if (answer == extract_query::kSkip) {
        // In a solid archive the reader unpacks a skipped member into nothing, so the members
        // after it still come out whole.
        code = CallPlugIn(process, handle_, unrar::operation::kSkip, static_cast<char*>(nullptr),
                          static_cast<char*>(nullptr));
      } else if (std::string destination = AnsiToOemName(member->GetPath()); OemKeepsName(member->GetPath())) {
        code = CallPlugIn(process, handle_, unrar::operation::kExtract, static_cast<char*>(nullptr),
                          destination.data());
        member->SetStatus(TranslateError(code));
      } else {
        // A temp folder the OEM code page cannot spell: the reader would write another file.
        CallPlugIn(process, handle_, unrar::operation::kSkip, static_cast<char*>(nullptr), static_cast<char*>(nullptr));
        code = unrar::code::kWriteError;
        member->SetStatus(TranslateError(code));
      }
      notify->ItemExtracted(this, member.Get());
    }
    if (RarNextVolumeFlag() || (item_flags & item_flags::kContinuesInNextVolume)) break;
    code = CallPlugIn(read_header, handle_, &header);
  }
  return TranslateError(code);
}

void TUnRAR::Close() {
  if (open_ && handle_) CloseQuietly(Bound<unrar::RarCloseArchiveFn>(Reader::kUnRar, "RARCloseArchive"), handle_);
  handle_ = nullptr;
  TCommonUnpacker::Close();
}

// ---- ARJ ----

TUnARJ::~TUnARJ() {
  if (open_) Close();
}

std::int32_t TUnARJ::Open() {
  if (!ReaderLoaded(Reader::kUnArj)) return status::kReaderNotLoaded;
  const auto open = Bound<unarj::ArjOpenArchiveFn>(Reader::kUnArj, "ARJOpenArchive");
  const auto set_volume = Bound<unarj::ArjSetChangeVolumeFn>(Reader::kUnArj, "ARJSetChangeVolume");
  if (!open || !set_volume) return status::kReaderNotLoaded;
  try {
    open_ = CallPlugIn(open, archive_path_.c_str(), &handle_) == unarj::code::kOk;
  } catch (...) {
    open_ = false;
  }
  if (!open_) return status::kContainerDamaged;
  CallPlugIn(set_volume, &ArjVolumeCallback);
  return status::kClean;
}

std::int32_t TUnARJ::Extract(IUnpackerNotify* notify) {
  const VolumeFlagScope volume(ArjNextVolumeFlag());
  if (!open_) return status::kContainerDamaged;
  const auto read_header = Bound<unarj::ArjReadHeaderFn>(Reader::kUnArj, "ARJReadHeader");
  const auto process = Bound<unarj::ArjProcessFileFn>(Reader::kUnArj, "ARJProcessFile");
  if (!read_header || !process) return status::kReaderNotLoaded;
  std::vector<std::uint8_t> header(unarj::record::kSize);
  std::int32_t code = CallPlugIn(read_header, handle_, header.data());
  while (code == unarj::code::kOk) {
    namespace r = unarj::record;
    const std::uint32_t attributes = Le32(header.data(), r::kAttributes);
    if (attributes & kAttributeDirectory) {
      CallPlugIn(process, handle_, unarj::operation::kSkip, static_cast<const char*>(nullptr),
                 static_cast<const char*>(nullptr));
    } else {
      const Ref<IFileInfoInternal> member =
          NewMember(OemToAnsiName(BoundedText(header.data() + r::kName, r::kNameSize)),
                    static_cast<std::int64_t>(Le32(header.data(), r::kUnpackedSize)), attributes,
                    Le32(header.data(), r::kDateTime), ItemFlagsFromEntry(ArchiveReader::kArj, header[r::kFlags]));
      const std::int32_t answer = notify->ExtractQuery(this, member.Get());
      if (answer == extract_query::kAbort) return status::kAborted;
      if (answer == extract_query::kSkip) {
        CallPlugIn(process, handle_, unarj::operation::kSkip, static_cast<const char*>(nullptr),
                   static_cast<const char*>(nullptr));
      } else {
        code = CallPlugIn(process, handle_, unarj::operation::kExtract, static_cast<const char*>(nullptr),
                          member->GetPath());
        member->SetStatus(TranslateError(code));
      }
      notify->ItemExtracted(this, member.Get());
    }
    if (ArjNextVolumeFlag()) break;
    code = CallPlugIn(read_header, handle_, header.data());
  }
  return TranslateError(code);
}

void TUnARJ::Close() {
  if (open_) CloseQuietly(Bound<unarj::ArjCloseArchiveFn>(Reader::kUnArj, "ARJCloseArchive"), handle_);
  handle_ = 0;
  TCommonUnpacker::Close();
}

}  // namespace zarnkit
