// The text of the files the registry editor imports: undo journals
// ("Windows Registry Editor Version 5.00", saved UTF-16LE with a byte-order
// mark) and fix scripts ("REGEDIT4", saved in the ANSI code page). Both are
// lines: a header line, an empty line, then blocks, each a key line and its
// value lines followed by an empty line:
//
//   [HKEY_CURRENT_USER\Software\Key]        key line: the value lines act on it
//   [-HKEY_CURRENT_USER\Software\Key]       deletes the key and its sub-keys
//   "Name"="C:\\Path \"quoted\""            string (backslashes doubled, then \")
//   @="data"                                the key's default value
//   "Name"=dword:0000001A                   32-bit value, eight hex digits
//   "Name"=hex:01,AB,00                     raw bytes
//   "Name"=hex(2):43,00,3A,00,00,00         any other type N, its exact bytes
//   "Name"=-                                deletes the value
//
// Every name and datum is outside input. This writer is the only place that
// makes these lines, and it refuses what could change what a file does: a
// key path holding CR, LF, NUL, ']' or '"' (the last would break the
// registry editor's command line when the key is exported), a name or string
// datum holding CR, LF or NUL, a key deletion of a whole root, and text the
// file's encoding cannot carry exactly. A refused block leaves no line.
// Platform-free: no windows.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tuvora {

// The roots the suite's files name.
enum class RegRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS".
std::wstring_view RegRootName(RegRoot root);

// Registry value types (the numbers are the registry's own).
inline constexpr uint32_t kRegNone = 0;
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;
inline constexpr uint32_t kRegQword = 11;

inline constexpr std::wstring_view kVersion5Header = L"Windows Registry Editor Version 5.00";
inline constexpr std::wstring_view kRegedit4Header = L"REGEDIT4";

// Whether a key path may stand in a key line (and on the export command line).
bool IsSafeRegKeyPath(std::wstring_view keyPath);
// Whether a value name or string datum may stand between quotes in a value line.
bool IsSafeRegText(std::wstring_view text);

// The key path as a file spells it after the root name: one leading
// backslash, one final backslash removed. Callers pass either form.
std::wstring RegFileKeyPath(std::wstring_view keyPath);

// Backslashes doubled, then a backslash before every double quote.
std::wstring EscapeRegValueText(std::wstring_view text);

// Decides whether a whole line may go into a file: the fix script passes the
// ANSI code page's exact conversion; nullptr accepts every line.
using RegLineCheck = bool (*)(const std::wstring& line);

// A key line and the value lines under it, built first and added as a whole.
class RegBlock {
 public:
  RegBlock(RegRoot root, std::wstring_view keyPath);

  // Each adds one value line; an empty name is the key's default value ("@").
  RegBlock& DeleteValue(std::wstring_view name);
  RegBlock& SetString(std::wstring_view name, std::wstring_view data);
  RegBlock& SetDword(std::wstring_view name, uint32_t value);
  // Exact type and bytes as read (undo journal): REG_SZ takes the string
  // form and is refused unless its bytes are one safe NUL-terminated text; a
  // 4-byte REG_DWORD the dword form, REG_BINARY "hex:", any other "hex(N):".
  RegBlock& SetRaw(std::wstring_view name, uint32_t type, std::span<const uint8_t> data);

  bool valid() const { return valid_; }
  const std::vector<std::wstring>& lines() const { return lines_; }

 private:
  bool AddNamed(std::wstring_view name, const std::wstring& rightSide);

  std::vector<std::wstring> lines_;
  bool valid_ = true;
};

// The lines of one file, starting with its header and an empty line.
class RegScript {
 public:
  explicit RegScript(std::wstring_view header, RegLineCheck check = nullptr);

  // Back to the header and the empty line.
  void Clear();
  // More than the two header lines: worth saving.
  bool HasChanges() const { return lines_.size() > 2; }
  const std::vector<std::wstring>& lines() const { return lines_; }

  // Adds the block and an empty line; false (and nothing added) when the
  // block or one of its lines is refused.
  bool Add(const RegBlock& block);
  // Adds the blocks with an empty line between each two and none after the
  // last (a file whose blocks are separated rather than ended); all or
  // none: false and nothing added when one of them is refused.
  bool AddSeparated(std::span<const RegBlock> blocks);
  // "[-root\key]" and an empty line; refused for a root itself.
  bool DeleteKey(RegRoot root, std::wstring_view keyPath);
  // Shortcuts for one-line blocks.
  bool DeleteValue(RegRoot root, std::wstring_view keyPath, std::wstring_view name);
  bool SetString(RegRoot root, std::wstring_view keyPath, std::wstring_view name, std::wstring_view data);
  bool SetDword(RegRoot root, std::wstring_view keyPath, std::wstring_view name, uint32_t value);
  // Lines checked by IsRegeditExportOf, added as they stand.
  bool AddExportLines(std::span<const std::wstring> lines);

  // Whether every line of the block would pass this file's line check.
  bool Accepts(const RegBlock& block) const;

 private:
  bool AddLines(std::span<const std::wstring> lines);

  std::wstring header_;
  RegLineCheck check_;
  std::vector<std::wstring> lines_;
};

// Whether the lines after the header of a registry editor's export (from the
// third line on) are plain key lines under root + keyPath and well-formed
// value lines: no key deletion, no value deletion, no line that a name
// written raw could have broken off. A key export is appended to an undo
// journal only when this holds.
bool IsRegeditExportOf(std::span<const std::wstring> lines, RegRoot root, std::wstring_view keyPath);

// The bytes of an undo file: FF FE, then each line in UTF-16LE and CR LF.
std::string EncodeUtf16LeLines(std::span<const std::wstring> lines);

// Turns an ANSI text into Unicode (the system code page on Windows).
using AnsiDecoder = std::wstring (*)(std::string_view bytes);

// The lines of a text file, its encoding told by its byte-order mark
// (UTF-16LE, UTF-16BE, UTF-8; none: ANSI through decodeAnsi). Lines end at
// CR LF, LF or CR; a final line break makes no extra empty line.
std::vector<std::wstring> DecodeTextLines(std::string_view bytes, AnsiDecoder decodeAnsi);

// "Undo YY-MM-DD-NN.reg" (YY the last two digits of the year).
std::wstring UndoFileNameFor(int year, int month, int day, int number);

}  // namespace tuvora
