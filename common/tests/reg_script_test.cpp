// Line forms, refusals and encodings of the .reg files, natively and under Wine.
#include "common/reg_script.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace tuvora {
namespace {

using Lines = std::vector<std::wstring>;

// The encodability check handed to RegScript: any character above 0xFF is refused, so é passes and
// 一 fails.
bool Latin1Only(const std::wstring& line) {
  for (wchar_t c : line) {
    if (static_cast<uint32_t>(c) > 0xFF) return false;
  }
  return true;
}

// Maps each byte to the code point with the same number; passed to DecodeTextLines as the decoding
// for text with no byte-order mark, so caf\xE9 becomes café.
std::wstring Latin1(std::string_view bytes) {
  std::wstring text;
  for (char c : bytes) text += static_cast<wchar_t>(static_cast<uint8_t>(c));
  return text;
}

TEST(RegBlock, WritesEveryLineFormWithNamesAndDataEscaped) {
  const uint8_t bytes[] = {1, 0xAB, 0};
  const uint8_t dword[] = {0x1A, 0, 0, 0};
  const uint8_t multi[] = {'x', 0, 0, 0};
  const uint8_t sz[] = {'a', 0, '\\', 0, '"', 0, 0, 0};
  const RegBlock block = RegBlock(RegRoot::CurrentUser, L"Software\\Test\\")
                             .DeleteValue(L"Old")
                             .DeleteValue(L"")
                             .SetString(L"Path", L"C:\\a\\\"b")
                             .SetString(L"", L"def")
                             .SetDword(L"Minus", 0xFFFFFFFF)
                             .SetRaw(L"Bin", kRegBinary, bytes)
                             .SetRaw(L"EmptyBin", kRegBinary, {})
                             .SetRaw(L"Dw", kRegDword, dword)
                             .SetRaw(L"Short", kRegDword, std::span(dword, 2))
                             .SetRaw(L"Multi", kRegMultiSz, multi)
                             .SetRaw(L"Q", kRegQword, std::span(dword, 4))
                             .SetRaw(L"Sz", kRegSz, sz)
                             .SetRaw(L"n\\\"", kRegNone, {});
  ASSERT_TRUE(block.valid());
  // Deleting writes =-, and an empty name is written @. Backslashes and quotes are escaped.
  // SetDword writes eight upper-case hex digits. Raw DWORD data of exactly four bytes
  // (1A,00,00,00) reads 0000001A, while two bytes fall back to hex(4). String data loses its
  // terminator, and other types use hex(n) with n in lower-case hex, b for QWORD. The key's
  // trailing backslash is dropped.
  EXPECT_EQ(block.lines(), (Lines{
                               L"[HKEY_CURRENT_USER\\Software\\Test]",
                               L"\"Old\"=-",
                               L"@=-",
                               L"\"Path\"=\"C:\\\\a\\\\\\\"b\"",
                               L"@=\"def\"",
                               L"\"Minus\"=dword:FFFFFFFF",
                               L"\"Bin\"=hex:01,AB,00",
                               L"\"EmptyBin\"=hex:",
                               L"\"Dw\"=dword:0000001A",
                               L"\"Short\"=hex(4):1A,00",
                               L"\"Multi\"=hex(7):78,00,00,00",
                               L"\"Q\"=hex(b):1A,00,00,00",
                               L"\"Sz\"=\"a\\\\\\\"\"",
                               L"\"n\\\\\\\"\"=hex(0):",
                           }));
}

TEST(RegBlock, RefusesLineBreaksNulsAndKeyPathsThatBreakOut) {
  // The explicit length keeps the embedded NUL, which a plain literal would end at.
  const std::wstring nul(L"a\0b", 3);
  struct Row {
    const char* what;
    std::wstring key, name, data;
  };
  const Row rows[] = {
      {"CR LF in a name", L"\\S", L"a\r\n[-HKEY_CURRENT_USER\\Software]", L"d"},
      {"LF in data", L"\\S", L"n", L"d\n\"x\"=-"},
      {"CR in data", L"\\S", L"n", L"d\r"},
      {"NUL in a name", L"\\S", nul, L"d"},
      {"closing bracket in a key", L"\\S]\r\n[-HKEY_USERS\\x", L"n", L"d"},
      {"bracket alone in a key", L"\\a]b", L"n", L"d"},
      {"quote in a key", L"\\a\"b", L"n", L"d"},
      {"LF in a key", L"\\a\nb", L"n", L"d"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RegScript script(kRegedit4Header);
    EXPECT_FALSE(script.SetString(RegRoot::LocalMachine, row.key, row.name, row.data));
    EXPECT_FALSE(script.Add(
        RegBlock(RegRoot::LocalMachine, row.key).DeleteValue(L"ok").SetString(row.name, row.data)));
    // Each row fails both the direct SetString and the whole block, and nothing is added. The
    // first row shows why: its CR LF would start a new line that deletes a whole key.
    EXPECT_FALSE(script.HasChanges());
  }
  const uint8_t unterminated[] = {'a', 0};
  const uint8_t crlf[] = {'\r', 0, '\n', 0, 0, 0};
  // Raw string data must end in a UTF-16 NUL and decode without line breaks. The same CR LF bytes
  // are accepted as binary, whose hex form cannot break a line.
  EXPECT_FALSE(RegBlock(RegRoot::Users, L"\\k").SetRaw(L"v", kRegSz, unterminated).valid());
  EXPECT_FALSE(RegBlock(RegRoot::Users, L"\\k").SetRaw(L"v", kRegSz, crlf).valid());
  EXPECT_TRUE(RegBlock(RegRoot::Users, L"\\k").SetRaw(L"v", kRegBinary, crlf).valid());
}

TEST(RegScript, AddsBlocksWithAnEmptyLineAndRefusesRootsAndUnencodableLines) {
  RegScript script(kRegedit4Header, Latin1Only);
  // A fresh script holds only the header followed by an empty line.
  EXPECT_EQ(script.lines(), (Lines{L"REGEDIT4", L""}));
  EXPECT_TRUE(script.DeleteKey(RegRoot::ClassesRoot, L"\\CLSID\\{x}\\"));
  EXPECT_TRUE(script.SetDword(RegRoot::LocalMachine, L"\\K", L"C:\\A\\b.dll", 1));
  EXPECT_TRUE(script.DeleteValue(RegRoot::CurrentUser, L"\\K", L"caf\u00e9"));
  EXPECT_FALSE(script.DeleteValue(RegRoot::CurrentUser, L"\\K", L"\u4e00"));
  EXPECT_FALSE(script.DeleteKey(RegRoot::CurrentUser, L"\u4e00"));
  EXPECT_FALSE(script.DeleteKey(RegRoot::CurrentUser, L""));
  // An empty key and a bare backslash would name the root itself, so both are refused, like the 一
  // that Latin1Only rejects.
  EXPECT_FALSE(script.DeleteKey(RegRoot::CurrentUser, L"\\"));
  // Each accepted call adds its block and then an empty line; refused calls leave nothing behind.
  EXPECT_EQ(script.lines(), (Lines{L"REGEDIT4", L"", L"[-HKEY_CLASSES_ROOT\\CLSID\\{x}]", L"",
                                   L"[HKEY_LOCAL_MACHINE\\K]", L"\"C:\\\\A\\\\b.dll\"=dword:00000001", L"",
                                   L"[HKEY_CURRENT_USER\\K]", L"\"caf\u00e9\"=-", L""}));
  script.Clear();
  EXPECT_FALSE(script.HasChanges());
}

TEST(RegScript, AddsSeparatedBlocksWithEmptyLinesOnlyBetweenThemAndAllOrNone) {
  RegScript script(kRegedit4Header, Latin1Only);
  RegBlock first(RegRoot::LocalMachine, L"SOFTWARE\\A");
  first.SetDword(L"One", 1);
  RegBlock second(RegRoot::CurrentUser, L"\\SOFTWARE\\B\\");
  second.SetString(L"Two", L"3000");
  const RegBlock both[] = {first, second};
  EXPECT_TRUE(script.AddSeparated(both));
  // Unlike single calls, AddSeparated puts empty lines only between its blocks, none after the
  // last. Leading and trailing backslashes of the keys are dropped.
  EXPECT_EQ(script.lines(), (Lines{L"REGEDIT4", L"", L"[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]", L"\"One\"=dword:00000001",
                                   L"", L"[HKEY_CURRENT_USER\\SOFTWARE\\B]", L"\"Two\"=\"3000\""}));

  // One refused block (a line the file's encoding cannot carry, a broken
  // name) leaves every block out.
  RegBlock unencodable(RegRoot::CurrentUser, L"\\C");
  unencodable.SetDword(L"\u4e00", 1);
  RegBlock broken(RegRoot::CurrentUser, L"\\C");
  broken.SetDword(L"a\r\nb", 1);
  for (const RegBlock& refused : {unencodable, broken}) {
    script.Clear();
    const RegBlock mixed[] = {first, refused};
    EXPECT_FALSE(script.AddSeparated(mixed));
    // Clear returns the script to the header alone, so the check shows that even first, accepted
    // on its own, was left out.
    EXPECT_EQ(script.lines(), (Lines{L"REGEDIT4", L""}));
  }
  // An empty batch succeeds and changes nothing.
  EXPECT_TRUE(script.AddSeparated({}));
  EXPECT_FALSE(script.HasChanges());
}

TEST(IsRegeditExportOf, AcceptsTheEditorsOwnLinesOnlyUnderTheExportedKey) {
  // Accepted lines: escaped \r\n inside a quoted name is text, not a line break; lower-case dword
  // digits; hex continued on an indented line; a subkey matched regardless of case; and a bracket
  // inside a key name when the line ends in ].
  const Lines good = {
      L"[HKEY_CURRENT_USER\\Software\\T]",
      L"@=\"x\"",
      L"\"a\\r\\n[-HKEY_CURRENT_USER\\\\Software]\"=\"d\\\"\"",
      L"\"d\"=dword:0000001a",
      L"\"e\"=hex(2):25,00,78,00,\\",
      L"  25,00,00,00",
      L"\"b\"=hex:",
      L"",
      L"[HKEY_CURRENT_USER\\software\\t\\Sub]",
      L"[HKEY_CURRENT_USER\\Software\\T\\a]b]",
  };
  EXPECT_TRUE(IsRegeditExportOf(good, RegRoot::CurrentUser, L"\\Software\\T\\"));
  EXPECT_FALSE(IsRegeditExportOf(good, RegRoot::LocalMachine, L"\\Software\\T"));
  // The root must match, and the parent key is not under Sub.
  EXPECT_FALSE(IsRegeditExportOf(good, RegRoot::CurrentUser, L"\\Software\\T\\Sub"));

  // Refused forms include deletions, a key that only starts with the same text, unbalanced quotes,
  // text after the data, a bad hex digit, a continuation that ends the file or is followed by a
  // key, a short dword and a comment.
  const Lines bad[] = {
      {L"[HKEY_CURRENT_USER\\Software\\T\\x", L"[-HKEY_CURRENT_USER\\Software]"},
      {L"[HKEY_CURRENT_USER\\Software\\T]", L"\"x\"=-"},
      {L"[HKEY_CURRENT_USER\\Software\\Tother]"},
      {L"[HKEY_CURRENT_USER\\Software\\T]", L"\"open=\"x\""},
      {L"[HKEY_CURRENT_USER\\Software\\T]", L"\"x\"=\"a\" trailing"},
      {L"[HKEY_CURRENT_USER\\Software\\T]", L"\"x\"=hex:0g"},
      {L"[HKEY_CURRENT_USER\\Software\\T]", L"\"x\"=hex:01,\\"},  // continuation never comes
      {L"[HKEY_CURRENT_USER\\Software\\T]", L"\"x\"=hex:01,\\", L"[HKEY_CURRENT_USER\\Software\\T]"},
      {L"[HKEY_CURRENT_USER\\Software\\T]", L"\"x\"=dword:1"},
      {L"; comment"},
  };
  for (const Lines& lines : bad) {
    SCOPED_TRACE(testing::Message() << "case " << (&lines - bad));
    EXPECT_FALSE(IsRegeditExportOf(lines, RegRoot::CurrentUser, L"\\Software\\T"));
  }
}

TEST(TextFiles, EncodeUtf16LeWithBomAndDecodeByTheirMark) {
  const Lines lines = {L"Windows Registry Editor Version 5.00", L"", L"\u00e9\u4e00"};
  const std::string bytes = EncodeUtf16LeLines(lines);
  EXPECT_EQ(bytes, std::string("\xFF\xFE"
                               "W\0i\0n\0d\0o\0w\0s\0 \0R\0e\0g\0i\0s\0t\0r\0y\0 \0E\0d\0i\0t\0o\0r\0 \0"
                               "V\0e\0r\0s\0i\0o\0n\0 \0"
                               "5\0.\0"
                               "0\0"
                               "0\0\r\0\n\0\r\0\n\0\xE9\0\0N\r\0\n\0",
                               2 + 36 * 2 + 4 + 4 + 4 + 4));
  EXPECT_EQ(DecodeTextLines(bytes, Latin1), lines);
  // FE FF marks big-endian UTF-16, and the last line needs no terminator.
  EXPECT_EQ(DecodeTextLines(std::string("\xFE\xFF\0a\0\r\0\n\0b", 10), Latin1), (Lines{L"a", L"b"}));
  EXPECT_EQ(DecodeTextLines("\xEF\xBB\xBF"
                            "caf\xC3\xA9\nx\xFF",
                            Latin1),
            (Lines{L"caf\u00e9", L"x\uFFFD"}));
  // CR alone, CR LF and LF each end a line, and a final terminator adds no empty line.
  EXPECT_EQ(DecodeTextLines("a\rb\r\n\r\nc\n", Latin1), (Lines{L"a", L"b", L"", L"c"}));
  EXPECT_EQ(DecodeTextLines("caf\xE9", Latin1), (Lines{L"caf\u00e9"}));
  EXPECT_TRUE(DecodeTextLines("", Latin1).empty());
  const std::wstring astral = DecodeTextLines(EncodeUtf16LeLines(Lines{L"\U0001F600"}), Latin1).at(0);
  // A character outside the basic plane survives as its surrogate pair through decoding and
  // encoding again.
  EXPECT_EQ(EncodeUtf16LeLines(Lines{astral}), "\xFF\xFE\x3D\xD8\x00\xDE\r\0\n\0"s);
}

TEST(UndoFileNameFor, JoinsTwoDigitPartsWithHyphens) {
  EXPECT_EQ(UndoFileNameFor(2010, 5, 17, 1), L"Undo 10-05-17-01.reg");
  // The year keeps its last two digits, and each part is padded to two digits, so 100 stays three.
  EXPECT_EQ(UndoFileNameFor(2026, 12, 3, 100), L"Undo 26-12-03-100.reg");
}

}  // namespace
}  // namespace tuvora
