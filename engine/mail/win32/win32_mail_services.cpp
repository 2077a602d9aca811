/*
 * These are the mail reader's Win32 services: opening message files for reading, making attachment
 * files with create-new behind a block-buffering sink, holding small attachments in memory,
 * reading the time zone bias, and converting named charsets to UTF-8 through code pages.
 * HeldAttachmentFiles wraps a Win32TempFileService and keeps one entry per path in a map. Its
 * HeldSink appends to that entry until a write would pass the per-attachment or total bound. At
 * that point it makes the file (through the store, if one is set), copies the held bytes in, and
 * writes every later byte straight to the file. The held_bytes_ total is shared by all sinks of
 * one owner and falls when bytes move to a file or an entry is removed.
 */
#include "engine/mail/win32/win32_mail_services.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "common/win32/files/file_io.h"
#include "common/win32/files/file_removal.h"
#include "common/win32/owned_handle.h"
#include "engine/api/limits.h"
#include "engine/mail/code_pages.h"

namespace tuvora::mail {

namespace {

using tuvora::win32::KernelHandle;

// Decoded attachments arrive a line at a time: they are written in blocks, through a handle the
// sink owns and closes, or one its caller keeps.
class HandleSink final : public Sink {
 public:
  // The first form takes ownership and closes the handle in Close; the second writes through a
  // handle the caller keeps and closes.
  explicit HandleSink(KernelHandle file) : owned_(std::move(file)), file_(owned_.get()) { pending_.reserve(kBlockBytes); }
  explicit HandleSink(HANDLE kept) : file_(kept) { pending_.reserve(kBlockBytes); }
  // A sink dropped without Close belongs to a part that failed, whose file is deleted: a
  // failure here is no matter.
  ~HandleSink() override { Flush(); }
  bool Write(const std::uint8_t* data, std::size_t size) override {
    // Pending bytes are flushed before any write that would overflow the block, which keeps bytes
    // in order. For example, 60 KiB pending plus 10 KiB flushes the 60 and buffers the 10, and a
    // write of 64 KiB or more goes straight to the file after the flush.
    if (pending_.size() + size > kBlockBytes && !Flush()) return false;
    if (size >= kBlockBytes) return tuvora::WriteAll(file_, data, size);
    pending_.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  bool Close() override {
    // Clearing file_ makes the destructor's Flush a no-op, so it never writes through a handle
    // that is closed or, for a kept handle, back in the caller's hands.
    if (!Flush() || (owned_ && !owned_.Close())) return false;
    file_ = nullptr;
    return true;
  }

 private:
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  bool Flush() {
    if (pending_.empty() || file_ == nullptr) return true;
    if (!tuvora::WriteAll(file_, pending_)) return false;
    pending_.clear();
    return true;
  }

  KernelHandle owned_;
  HANDLE file_ = nullptr;
  std::string pending_;
};

// Only a trailing backslash or slash counts as a separator; an empty folder stays empty, so the
// joined path is just the name.
std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

}  // namespace

std::unique_ptr<Sink> BlockSinkOver(void* file) { return std::make_unique<HandleSink>(static_cast<HANDLE>(file)); }

std::unique_ptr<Source> Win32FileOpener::OpenRead(const std::string& path) {
  // Sharing for both read and write lets the message file open even while another process holds it
  // open for writing.
  auto file = std::make_unique<FileSource>(Utf8ToWide(path), FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!file->valid()) return nullptr;
  return file;
}

Win32TempFileService::Win32TempFileService(std::string folder) {
  if (folder.empty()) {
    wchar_t buffer[MAX_PATH + 2] = {};
    // GetTempPathW returns a length larger than the buffer when the path does not fit; in that
    // case folder stays empty rather than taking a cut path.
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    if (n > 0 && n <= MAX_PATH + 1) folder = WideToUtf8(std::wstring(buffer, n));
  }
  SetMailTempFolder(std::move(folder));
}

void Win32TempFileService::SetMailTempFolder(std::string folder) { folder_ = WithSeparator(std::move(folder)); }

bool Win32TempFileService::EnsureFolder(const std::string& folder) {
  std::wstring path = Utf8ToWide(folder);
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // An existing path succeeds only if it is a folder; a file of that name makes the call fail.
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // Create each missing folder from the top down.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    // Letting i reach path.size() makes the final pass handle the whole path, not just the
    // prefixes ending at separators.
    if (i < path.size() && path[i] != L'\\' && path[i] != L'/') continue;
    const std::wstring part = path.substr(0, i);
    // For "C:\a\b", the prefix "C:" is skipped as a drive, then "C:\a" and "C:\a\b" are made if
    // missing; ERROR_ALREADY_EXISTS is tolerated in case another process made the folder in
    // between.
    if (part.empty() || part.back() == L':' || GetFileAttributesW(part.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  // The path is checked again because a missing folder under an existing file, or a failed
  // creation, must still report false.
  const DWORD after = GetFileAttributesW(path.c_str());
  return after != INVALID_FILE_ATTRIBUTES && (after & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::unique_ptr<Sink> Win32TempFileService::CreateNew(const std::string& folder, const std::string& name,
                                                      std::string& full_path) {
  full_path = WithSeparator(folder) + name;
  // CREATE_NEW fails when the name already exists, so an existing file is never truncated;
  // FILE_SHARE_READ lets readers open the file while it is being written.
  KernelHandle file(CreateFileW(Utf8ToWide(full_path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return nullptr;
  return std::make_unique<HandleSink>(std::move(file));
}

bool Win32TempFileService::Exists(const std::string& full_path) {
  return GetFileAttributesW(Utf8ToWide(full_path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Only the very file the reader made goes, never a link put in its place or what it leads to.
void Win32TempFileService::Remove(const std::string& full_path) { DeleteFoundFile(Utf8ToWide(full_path)); }

std::uint32_t Win32TempFileService::UniqueSeed() {
  // Message objects alive at once (a mail file attached to a mail) start their names far apart.
  static std::uint32_t objects = 0;
  // The process id fills the high bits and is mixed with the tick count, and each call adds
  // another 1<<20. For example, the second call adds 2<<20, so seeds taken within one tick still
  // land about a million names apart; unsigned overflow simply wraps.
  return ((static_cast<std::uint32_t>(GetCurrentProcessId()) << 16) ^ static_cast<std::uint32_t>(GetTickCount())) +
         (++objects << 20);
}

// Keeps an attachment's bytes in its entry, until they pass the bounds: then they go into the
// attachment's file, made as Win32TempFileService makes it, and so does the rest.
class HeldAttachmentFiles::HeldSink final : public Sink {
 public:
  HeldSink(HeldAttachmentFiles& owner, Entry& entry, std::string folder, std::string name)
      : owner_(owner), entry_(entry), folder_(std::move(folder)), name_(std::move(name)) {}
  bool Write(const std::uint8_t* data, std::size_t size) override {
    // When a write would pass a bound, the sink moves to a file first, so the new bytes follow the
    // held ones there.
    if (!file_ && !Fits(size) && !ToFile()) return false;
    if (file_) return file_->Write(data, size);
    entry_.bytes.append(reinterpret_cast<const char*>(data), size);
    owner_.held_bytes_ += size;
    return true;
  }
  bool Close() override { return !file_ || file_->Close(); }

 private:
  bool Fits(std::size_t more) const {
    // The std::min clamps keep the unsigned subtractions from wrapping, so an entry already at the
    // bound has zero room left. Both the per-attachment bound and the total across all entries
    // must have room.
    return more <= zarnkit::limits::kMaxHeldAttachmentBytes - std::min(entry_.bytes.size(), zarnkit::limits::kMaxHeldAttachmentBytes) &&
           more <= zarnkit::limits::kMaxHeldAttachmentsBytes - std::min(owner_.held_bytes_, zarnkit::limits::kMaxHeldAttachmentsBytes);
  }
  // False when no file can be made, or what was held cannot be written into it.
  bool ToFile() {
    std::string path = WithSeparator(folder_) + name_;
    // CreateNew rewrites path with the same joined value; the store instead receives the path the
    // entry is known by.
    file_ = owner_.store_ ? owner_.store_->Make(path) : owner_.files_.CreateNew(folder_, name_, path);
    if (!file_) return false;
    // in_file is set before the copy so that Remove deletes the file even if copying the held
    // bytes fails.
    entry_.in_file = true;
    if (!file_->Write(reinterpret_cast<const std::uint8_t*>(entry_.bytes.data()), entry_.bytes.size())) return false;
    owner_.held_bytes_ -= entry_.bytes.size();
    // Swapping with an empty string releases the capacity, which clear would keep allocated.
    std::string().swap(entry_.bytes);
    return true;
  }

  HeldAttachmentFiles& owner_;
  Entry& entry_;
  std::string folder_, name_;
  std::unique_ptr<Sink> file_;
};

std::unique_ptr<Sink> HeldAttachmentFiles::CreateNew(const std::string& folder, const std::string& name,
                                                     std::string& full_path) {
  full_path = WithSeparator(folder) + name;
  // A name is refused if an entry holds it or a file in the folder has it, so held names never
  // collide with each other or with disk.
  if (entries_.count(full_path) != 0 || files_.Exists(full_path)) return nullptr;
  // HeldSink keeps a reference to this entry, and std::map keeps element references valid across
  // later inserts.
  Entry& entry = entries_[full_path];
  return std::make_unique<HeldSink>(*this, entry, folder, name);
}

bool HeldAttachmentFiles::Exists(const std::string& full_path) {
  return entries_.count(full_path) != 0 || files_.Exists(full_path);
}

void HeldAttachmentFiles::Remove(const std::string& full_path) {
  const auto found = entries_.find(full_path);
  if (found == entries_.end()) {
    files_.Remove(full_path);
    return;
  }
  // A moved entry's bytes were emptied in ToFile, so the subtraction below removes nothing for it.
  if (found->second.in_file) store_ ? store_->Remove(full_path) : files_.Remove(full_path);
  held_bytes_ -= found->second.bytes.size();
  entries_.erase(found);
}

const std::string* HeldAttachmentFiles::HeldBytes(const std::string& full_path) const {
  const auto found = entries_.find(full_path);
  return found == entries_.end() || found->second.in_file ? nullptr : &found->second.bytes;
}

// Bias is in minutes, with UTC equal to local time plus bias; the standard or daylight extra is
// added according to the zone the system reports as current. An unknown zone id uses Bias alone,
// and a failed call gives 0.
int Win32TimeZone::CurrentBiasMinutes() {
  TIME_ZONE_INFORMATION zone;
  switch (GetTimeZoneInformation(&zone)) {
    case TIME_ZONE_ID_STANDARD:
      return static_cast<int>(zone.Bias + zone.StandardBias);
    case TIME_ZONE_ID_DAYLIGHT:
      return static_cast<int>(zone.Bias + zone.DaylightBias);
    case TIME_ZONE_ID_INVALID:
      return 0;
    default:
      return static_cast<int>(zone.Bias);
  }
}

// The name is compared only after NormalCharsetName, so table entries must use the form that
// function produces; an unlisted name gives 0 after a linear scan.
unsigned Win32CodePages::CodePageOf(std::string_view charset) {
  const std::string name = NormalCharsetName(charset);
  struct Entry {
    std::string_view name;
    unsigned code_page;
  };
  static constexpr Entry kTable[] = {
      {"US-ASCII", 20127},     {"UTF-8", 65001},       {"KOI8-R", 20866},      {"KOI8-U", 21866},
      {"WIN-1251", 1251},      {"CP1251", 1251},       {"DOS866", 866},        {"CP866", 866},
      {"IBM866", 866},         {"ISO-8859-1", 28591},  {"ISO-8859-2", 28592},  {"ISO-8859-3", 28593},
      {"ISO-8859-4", 28594},   {"ISO-8859-5", 28595},  {"ISO-8859-6", 28596},  {"ISO-8859-7", 28597},
      {"ISO-8859-8", 28598},   {"ISO-8859-9", 28599},  {"ISO-8859-15", 28605}, {"WINDOWS-1250", 1250},
      {"WINDOWS-1252", 1252},  {"WINDOWS-1253", 1253}, {"WINDOWS-1254", 1254}, {"WINDOWS-1255", 1255},
      {"WINDOWS-1256", 1256},  {"WINDOWS-1257", 1257}, {"SHIFT_JIS", 932},     {"ISO-2022-JP", 932},
      {"GB2312", 936},         {"GBK", 936},           {"BIG5", 950},          {"EUC-KR", 949},
      {"KS_C_5601-1987", 949}, {"EUC-JP", 20932},
  };
  for (const Entry& e : kTable) {
    if (e.name == name) return e.code_page;
  }
  return 0;
}

bool Win32CodePages::ToUtf8(std::string_view charset, std::string_view bytes, std::string& utf8) {
  const unsigned code_page = CodePageOf(charset);
  if (code_page == 0) return false;
  utf8.clear();
  // Empty input gives empty output with success, and the conversion is never called.
  if (bytes.empty()) return true;
  // Only UTF-8 input is checked for invalid sequences; other code pages convert every byte without
  // that flag.
  const DWORD flags = code_page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
  const std::optional<std::wstring> wide = win32::TryWiden(bytes, code_page, flags);
  if (!wide) return false;
  utf8 = WideToUtf8(*wide);
  return true;
}

}  // namespace tuvora::mail
