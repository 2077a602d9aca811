// Content type detection by magic numbers and header structure, plus the page map (see
// engine/api/plugin_abi.h): which six regions of a file the kernel hands to the matcher.
//
// Executables: MZ header, then the new header at e_lfanew ("PE\0\0", "NE", "LE"/"LX"); the
// PE entry point is mapped to a file offset through the section table; ELF through its
// PT_LOAD program headers. Archives, documents, media: their leading magic. The standard
// anti-virus test file by its published form. Scripts and mail: text content plus the
// file's extension.
#include "plugins/kernel/detect.h"

#include "common/byte_view.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace zarnkit::kernel {

namespace {

using tuvora::ByteView;

using namespace std::string_view_literals;

constexpr std::uint64_t kPage = kPageSize;

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool ExtensionIs(std::string_view extension, std::initializer_list<std::string_view> names) {
  const std::string lower = Lower(extension);
  return std::find(names.begin(), names.end(), lower) != names.end();
}

// Pages of a file without structure: head, what follows it, tail, and page 6 after page 2.
Detection Plain(std::uint8_t code, std::uint64_t size) {
  Detection d;
  d.type_code = code;
  d.page_origin[0] = 0;
  d.page_origin[1] = kPage;
  d.page_origin[2] = size > kPage ? size - kPage : 0;
  d.page_origin[5] = 2 * kPage;
  return d;
}

struct Section {
  std::uint64_t virtual_address, virtual_size, raw_size, raw_offset;
};

Detection DetectPe(const ByteView& b, std::uint64_t pe, std::uint64_t size) {
  Detection d = Plain(type_code::kWin32Exe, size);
  d.page_origin[1].reset();
  d.page_origin[5].reset();
  const auto section_count = b.Le(pe + 6, 2);
  const auto optional_size = b.Le(pe + 20, 2);
  const auto entry = b.Le(pe + 24 + 16, 4);
  const auto header_size = b.Le(pe + 24 + 60, 4);
  if (!section_count || !optional_size || !entry) {
    d.type_code = type_code::kWin32ExeZeroEntry;
    return d;
  }
  const std::uint64_t table = pe + 24 + *optional_size;
  std::uint64_t image_end = 0, last_raw = 0;
  bool any_raw = false;
  std::optional<Section> entry_section;
  for (std::uint64_t i = 0; i < std::min<std::uint64_t>(*section_count, limits::kMaxExecutableSections); ++i) {
    const std::uint64_t at = table + i * 40;
    const auto vsize = b.Le(at + 8, 4), va = b.Le(at + 12, 4), raw_size = b.Le(at + 16, 4), raw_offset = b.Le(at + 20, 4);
    if (!vsize || !va || !raw_size || !raw_offset) break;
    const Section s{*va, *vsize, *raw_size, *raw_offset};
    if (s.raw_size > 0) {
      image_end = std::max(image_end, s.raw_offset + s.raw_size);
      if (!any_raw || s.raw_offset >= last_raw) last_raw = s.raw_offset;
      any_raw = true;
    }
    const std::uint64_t span = std::max(s.virtual_size, s.raw_size);
    if (*entry >= s.virtual_address && *entry - s.virtual_address < span && *entry - s.virtual_address < s.raw_size) {
      if (!entry_section) entry_section = s;
    }
  }
  if (any_raw) d.page_origin[3] = last_raw;
  if (image_end > 0 && image_end < size) {
    d.page_origin[4] = image_end;
    d.overlay_start = image_end;
  }
  if (*entry != 0 && entry_section) {
    d.page_origin[1] = entry_section->raw_offset + (*entry - entry_section->virtual_address);
    d.page_origin[5] = entry_section->raw_offset;
  } else if (*entry != 0 && header_size && *entry < *header_size && *entry < size) {
    d.page_origin[1] = *entry;  // entry inside the headers, which map one to one
  } else {
    d.type_code = type_code::kWin32ExeZeroEntry;
  }
  return d;
}

// DOS entry CS:IP and load image end from the MZ header.
void DosEntryAndImage(const ByteView& b, std::uint64_t size, Detection& d) {
  const auto last_page_bytes = b.Le(2, 2), pages = b.Le(4, 2), header_paragraphs = b.Le(8, 2), ip = b.Le(0x14, 2),
             cs = b.Le(0x16, 2);
  if (header_paragraphs && ip && cs) {
    const std::uint64_t entry = *header_paragraphs * 16 + ((*cs * 16 + *ip) & 0xFFFFF);
    if (entry < size) d.page_origin[1] = entry;
  }
  if (pages && last_page_bytes && *pages > 0) {
    const std::uint64_t image = *pages * 512 - (*last_page_bytes ? 512 - std::min<std::uint64_t>(*last_page_bytes, 512) : 0);
    if (image < size) {
      d.page_origin[3] = image;
      d.overlay_start = image;
    }
  }
}

void NeEntry(const ByteView& b, std::uint64_t ne, std::uint64_t size, Detection& d) {
  const auto ip = b.Le(ne + 0x14, 2), cs = b.Le(ne + 0x16, 2), segment_table = b.Le(ne + 0x22, 2),
             shift = b.Le(ne + 0x32, 2);
  if (!ip || !cs || !segment_table || !shift || *cs == 0 || *shift > 16) return;
  const auto sector = b.Le(ne + *segment_table + (*cs - 1) * 8, 2);
  if (!sector) return;
  const std::uint64_t entry = (*sector << *shift) + *ip;
  if (entry < size) d.page_origin[1] = entry;
}

Detection DetectMz(const ByteView& b, std::uint64_t size) {
  Detection d = Plain(type_code::kDosExe, size);
  d.page_origin[1].reset();
  d.page_origin[5].reset();
  if (const auto lfanew = b.Le(0x3C, 4); lfanew && *lfanew >= 0x40) {
    if (b.Starts(*lfanew, "PE\0\0"sv)) return DetectPe(b, *lfanew, size);
    if (b.Starts(*lfanew, "NE"sv)) {
      d.type_code = type_code::kWin16Exe;
      NeEntry(b, *lfanew, size, d);
      if (!d.page_origin[1]) DosEntryAndImage(b, size, d);
      d.page_origin[3].reset();
      d.overlay_start.reset();
      return d;
    }
    if (b.Starts(*lfanew, "LE"sv) || b.Starts(*lfanew, "LX"sv)) {
      d.type_code = type_code::kOs2Exe;
      DosEntryAndImage(b, size, d);
      d.page_origin[3].reset();
      d.overlay_start.reset();
      return d;
    }
  }
  DosEntryAndImage(b, size, d);
  return d;
}

Detection DetectElf(const ByteView& b, std::uint64_t size) {
  Detection d = Plain(type_code::kElf, size);
  const bool wide = b.Le(4, 1) == 2u;
  if (b.Le(5, 1) != 1u) return d;  // big-endian ELF: no entry mapping
  const auto entry = wide ? b.Le(24, 8) : b.Le(24, 4);
  const auto phoff = wide ? b.Le(32, 8) : b.Le(28, 4);
  const auto phentsize = wide ? b.Le(54, 2) : b.Le(42, 2);
  const auto phnum = wide ? b.Le(56, 2) : b.Le(44, 2);
  if (!entry || !phoff || !phentsize || !phnum || *phentsize == 0) return d;
  for (std::uint64_t i = 0; i < std::min<std::uint64_t>(*phnum, limits::kMaxExecutableSections); ++i) {
    const std::uint64_t at = *phoff + i * *phentsize;
    if (b.Le(at, 4) != 1u) continue;  // PT_LOAD
    const auto offset = wide ? b.Le(at + 8, 8) : b.Le(at + 4, 4);
    const auto vaddr = wide ? b.Le(at + 16, 8) : b.Le(at + 8, 4);
    const auto filesz = wide ? b.Le(at + 32, 8) : b.Le(at + 16, 4);
    if (!offset || !vaddr || !filesz) break;
    if (*entry >= *vaddr && *entry - *vaddr < *filesz) {
      const std::uint64_t file_offset = *offset + (*entry - *vaddr);
      if (file_offset < size) d.page_origin[1] = file_offset;
      break;
    }
  }
  return d;
}

bool LooksLikeText(const ByteView& b) {
  const std::string_view text = b.Head(limits::kTextProbeSize).AsText();
  if (text.empty()) return false;
  std::size_t odd = 0;
  for (unsigned char c : text) {
    if (c == 0) return false;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A) ++odd;
  }
  return odd * 50 <= text.size();  // at most 2 % control characters
}

// Field names that stand in mail headers and hardly anywhere else.
constexpr std::string_view kMailFields[] = {
    "from", "to", "cc", "bcc", "subject", "message-id", "return-path", "received", "delivered-to", "reply-to",
    "sender", "x-mailer", "in-reply-to", "references", "newsgroups", "organization", "x-priority",
    "disposition-notification-to", "dkim-signature", "authentication-results", "arc-seal",
    "arc-message-signature", "arc-authentication-results", "x-original-to", "envelope-to", "received-spf",
    "x-received", "list-id", "list-unsubscribe", "thread-topic", "thread-index", "x-originating-ip"};
// Fields of MIME entities that other formats (HTTP headers) write as well.
constexpr std::string_view kMimeFields[] = {"date", "mime-version", "content-type", "content-transfer-encoding",
                                            "content-disposition"};
// Stray lines without a colon passed over in a row inside a header block; prose has more.
constexpr int kMaxStrayLinesInRow = 2;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// An RFC 5322 field line: a name of printable characters (no blank; blanks
// before the colon, an old form, allowed), a colon, the value.
std::optional<std::string> FieldName(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view name = line.substr(0, colon);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  if (name.empty()) return std::nullopt;
  for (unsigned char c : name) {
    if (c < 33 || c > 126) return std::nullopt;
  }
  return Lower(name);
}

// Header text carries no control characters but TAB.
bool IsHeaderText(std::string_view line) {
  return std::none_of(line.begin(), line.end(), [](unsigned char c) { return (c < 32 && c != '\t') || c == 127; });
}

// Mail as a mail program recognises it: a block of header lines at the start
// (folded lines included, stray lines without a colon among them tolerated,
// folded lines before the first field passed over), or an mbox "From " line
// (any case) followed by one, with mail's own field names in it. Lines end at
// CR LF, LF or CR alone (old Mac mail); a UTF-8 byte-order mark may come first.
// Read over the whole head, so long folded blocks (signatures, relay chains)
// count, and independent of what follows the block (a body may hold any bytes).
// A block the head's end cuts, however long its first line, is judged by the
// field names the head holds, the cut line's included: no other format writes
// a header longer than the head.
// `whole_file`: the head is all of the file, so its last line is complete.
bool LooksLikeMail(std::string_view head, bool whole_file) {
  if (head.starts_with(kUtf8ByteOrderMark)) head.remove_prefix(kUtf8ByteOrderMark.size());
  struct Line {
    std::string_view text;
    bool whole;  // ended inside the head
  };
  std::size_t at = 0;
  const auto next_line = [&head, &at, whole_file]() -> std::optional<Line> {
    if (at >= head.size()) return std::nullopt;
    const std::size_t end = head.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      const Line line{head.substr(at), whole_file};
      at = head.size();
      return line;
    }
    const Line line{head.substr(at, end - at), true};
    at = end + 1;
    if (head[end] == '\r' && at < head.size() && head[at] == '\n') ++at;
    return line;
  };
  auto line = next_line();
  bool mbox = false;
  if (line && line->text.size() >= 5 && Lower(line->text.substr(0, 5)) == "from ") {
    mbox = true;
    line = next_line();
  }
  int mail_fields = 0, mime_fields = 0, extension_fields = 0, fields = 0, strays_in_row = 0;
  bool mime_version = false, content_type = false, multipart = false;
  bool cut = false;  // the head ends inside the block
  for (;; line = next_line()) {
    if (!line) {
      cut = !whole_file;
      break;
    }
    const std::string_view text = line->text;
    if (text.empty() || !IsHeaderText(text)) break;
    cut = !line->whole;
    if (text[0] == ' ' || text[0] == '\t') {
      if (cut) break;
      continue;  // a fold, or a folded line before the first field
    }
    const std::optional<std::string> name = FieldName(text);
    if (!name) {
      // A stray line needs a field before it; the third in a row ends the block.
      if (fields == 0 || ++strays_in_row > kMaxStrayLinesInRow || cut) break;
      continue;
    }
    ++fields;
    strays_in_row = 0;
    if (std::find(std::begin(kMailFields), std::end(kMailFields), *name) != std::end(kMailFields)) ++mail_fields;
    if (std::find(std::begin(kMimeFields), std::end(kMimeFields), *name) != std::end(kMimeFields)) ++mime_fields;
    if (name->starts_with("x-")) ++extension_fields;
    mime_version = mime_version || *name == "mime-version";
    if (*name == "content-type") {
      content_type = true;
      multipart = multipart || Lower(text).find("multipart/") != std::string::npos;
    }
    if (cut) break;
  }
  if (mbox) return mail_fields + mime_fields >= 1;
  // A block longer than the head: one mail field, or mail's extension fields making up most
  // of it (a mail service stamps dozens), says mail.
  if (cut && (mail_fields >= 1 || 2 * extension_fields > fields)) return true;
  // A MIME document (a saved web archive, a multipart body) is read as mail too.
  return (mail_fields >= 1 && mail_fields + mime_fields >= 2) || (content_type && (mime_version || multipart));
}

std::uint8_t DetectText(const ByteView& b, std::string_view extension, bool whole_file) {
  const std::string lower = Lower(b.Head(limits::kTextProbeSize).AsText());
  const auto has = [&](std::string_view needle) { return lower.find(needle) != std::string::npos; };
  if (ExtensionIs(extension, {"hta"}) || has("<hta:application")) return type_code::kHta;
  if (ExtensionIs(extension, {"vbs", "vbe"})) return type_code::kVbScript;
  if (ExtensionIs(extension, {"js", "jse"})) return type_code::kJScript;
  if (ExtensionIs(extension, {"bat", "cmd"}) || lower.starts_with("@echo off")) return type_code::kBatch;
  if (ExtensionIs(extension, {"mrc"}) || (has("[script]") && has("n0="))) return type_code::kIrcScript;
  if (LooksLikeMail(b.AsText(), whole_file)) return type_code::kMailMessage;
  if (ExtensionIs(extension, {"ps1", "sh", "pl", "py", "wsf", "wsh", "reg", "php"}) || lower.starts_with("#!") ||
      lower.starts_with("regedit4") || has("<script")) {
    return type_code::kScript;
  }
  if (has("wscript.") || has("createobject(")) {
    return has("function ") || has("var ") ? type_code::kJScript : type_code::kVbScript;
  }
  if (lower.starts_with("{\\rtf") || has("<html") || has("<?xml")) return type_code::kOtherDocument;
  return type_code::kNoCategory;
}

std::optional<std::uint8_t> DetectByMagic(const ByteView& b, std::string_view extension) {
  struct Magic {
    std::uint64_t offset;
    std::string_view bytes;
    std::uint8_t code;
  };
  static constexpr Magic kMagics[] = {
      {0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, type_code::kOle},
      {0, "Rar!\x1A\x07"sv, type_code::kRar},
      {0, "PK\x03\x04"sv, type_code::kZip},
      {0, "PK\x05\x06"sv, type_code::kZip},
      {0, "PK\x07\x08"sv, type_code::kZip},
      {0, "\x60\xEA"sv, type_code::kArj},
      {0, "MSCF\0\0\0\0"sv, type_code::kCab},
      {2, "-lh"sv, type_code::kLha},
      {2, "-lz"sv, type_code::kLha},
      {0, "\x1F\x8B"sv, type_code::kGzip},
      {257, "ustar"sv, type_code::kTar},
      {0, "7z\xBC\xAF\x27\x1C"sv, type_code::kSevenZip},
      {0, "BZh"sv, type_code::kBzip2},
      {7, "**ACE**"sv, type_code::kAce},
      {0, "\xCF\xAD\x12\xFE"sv, type_code::kOeBase},
      {0, "JMF6"sv, type_code::kOe4Base},
      {0, "%PDF-"sv, type_code::kPdf},
      {0, "ITSF"sv, type_code::kChm},
      {0, "FWS"sv, type_code::kSwf},
      {0, "CWS"sv, type_code::kSwf},
      {0, "ZWS"sv, type_code::kSwf},
      {8, "\x19\x04\x00\x10"sv, type_code::kSis},
      {0, "\x7A\x1A\x20\x10"sv, type_code::kSis},
      {0, "\xCA\xFE\xBA\xBE"sv, type_code::kJavaClass},
      {0, "\xFF\xD8\xFF"sv, type_code::kJpeg},
      {0, "GIF87a"sv, type_code::kGif},
      {0, "GIF89a"sv, type_code::kGif},
      {0, "\x89PNG\r\n\x1A\n"sv, type_code::kPng},
      {8, "AVI "sv, type_code::kVideo},
      {0, "\x00\x00\x01\xBA"sv, type_code::kVideo},
      {0, "\x00\x00\x01\xB3"sv, type_code::kVideo},
      {0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv, type_code::kVideo},
      {0, "L\0\0\0\x01\x14\x02\0"sv, type_code::kOtherDocument},  // shell link
      {0, "\xCC\x61"sv, type_code::kMacro},                        // _VBA_PROJECT stream
  };
  for (const Magic& m : kMagics) {
    if (!b.Starts(m.offset, m.bytes)) continue;
    if (m.code == type_code::kLha && b.Le(6, 1) != '-') continue;
    if (m.code == type_code::kVideo && m.offset == 8 && !b.Starts(0, "RIFF"sv)) continue;
    return m.code;
  }
  // A PDF header may follow some junk within the first kilobyte.
  if (b.Head(1024).AsText().find("%PDF-") != std::string_view::npos) return type_code::kPdf;
  // BMP: "BM", the reserved words zero, the pixel offset inside the file.
  if (b.Starts(0, "BM"sv) && b.Le(6, 4) == 0u && b.Le(10, 4).value_or(0) >= 26) return type_code::kBmp;
  // A compressed VBA module: container signature 1, then source starting "Attribut".
  if (b.Le(0, 1) == 1u && b.Head(1024).AsText().find("Attribut") != std::string_view::npos) return type_code::kMacro;
  if (ExtensionIs(extension, {"tbb"})) return type_code::kTheBatBase;
  return std::nullopt;
}

// The standard anti-virus test file is a DOS .COM program made of printable characters.
// Its published form is what makes it recognisable without a header: the 68 characters at
// the start of the file, then nothing but whitespace (space, tab, CR, LF, Ctrl-Z), 128
// bytes at most in all. Kept in two halves so that this source is not itself the file.
bool IsAntivirusTestFile(const ByteView& b, std::uint64_t size) {
  static constexpr std::string_view kHalves[] = {"X5O!P%@AP[4\\PZX54(P^)7CC)7}$"sv,
                                                 "EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"sv};
  constexpr std::uint64_t kMaxSize = 128;
  if (size > kMaxSize || b.size() != size || !b.Starts(0, kHalves[0]) || !b.Starts(kHalves[0].size(), kHalves[1])) {
    return false;
  }
  const std::string_view rest = b.Head(kMaxSize).AsText().substr(kHalves[0].size() + kHalves[1].size());
  return rest.find_first_not_of(" \t\r\n\x1A"sv) == std::string_view::npos;
}

Detection DosCom(std::uint64_t size) {
  Detection d = Plain(type_code::kDosCom, size);
  d.page_origin[1] = 0;  // a .COM program starts at its first byte
  return d;
}

// Headers can name offsets past the end of the file: such a page has no origin (all zero),
// and an overlay must begin inside the file.
Detection KeepInside(Detection d, std::uint64_t size) {
  for (auto& origin : d.page_origin) {
    if (origin && *origin > 0 && *origin >= size) origin.reset();
  }
  if (d.overlay_start && *d.overlay_start >= size) d.overlay_start.reset();
  return d;
}

Detection DetectUnbounded(const FileProbe& probe) {
  const ByteView b(probe.head);
  if (probe.size == 0 || b.size() == 0) return Plain(type_code::kNoCategory, probe.size);
  if (b.Starts(0, "MZ"sv) || b.Starts(0, "ZM"sv)) return DetectMz(b, probe.size);
  if (b.Starts(0, "\x7F" "ELF"sv)) return DetectElf(b, probe.size);
  if (const auto code = DetectByMagic(b, probe.extension)) return Plain(*code, probe.size);
  // A .COM program has no header: by content only the test file can be told, under any
  // name. Any other file named .com is what the system runs as one, so the extension is
  // asked before the text heuristic (such a program may consist of printable bytes).
  if (IsAntivirusTestFile(b, probe.size)) return DosCom(probe.size);
  if (ExtensionIs(probe.extension, {"com"}) && probe.size <= limits::kMaxComSize) return DosCom(probe.size);
  const bool whole_file = b.size() == probe.size;
  if (LooksLikeText(b)) return Plain(DetectText(b, probe.extension, whole_file), probe.size);
  // A mail file is mail whatever its body holds (8-bit text, stray NULs).
  if (LooksLikeMail(b.AsText(), whole_file)) return Plain(type_code::kMailMessage, probe.size);
  return Plain(type_code::kBinary, probe.size);
}

}  // namespace

Detection Detect(const FileProbe& probe) { return KeepInside(DetectUnbounded(probe), probe.size); }

std::wstring_view FileExtension(std::wstring_view path) {
  const std::size_t slash = path.find_last_of(L"\\/:");
  std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
  const std::size_t kept = name.find_last_not_of(L". ");
  name = kept == std::wstring_view::npos ? std::wstring_view{} : name.substr(0, kept + 1);
  const std::size_t dot = name.rfind(L'.');
  return dot == std::wstring_view::npos ? std::wstring_view{} : name.substr(dot + 1);
}

}  // namespace zarnkit::kernel
