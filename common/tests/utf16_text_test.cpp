// UTF-16 as Windows holds it, worked on as char16_t units: the same answers in
// both builds, where the wide text of the Windows build is UTF-16 itself and
// that of the native build one code point per character.
#include <gtest/gtest.h>

#include <string>

#include "common/reg_script.h"
#include "common/utf16_text.h"

namespace tuvora {
namespace {

using namespace std::string_literals;

std::wstring NoAnsi(std::string_view) { return L"(ANSI)"; }

TEST(Utf16Text, JoinsPairsAndKeepsLoneHalvesAsTheyStand) {
  const std::u16string units = {u'a', 0xD83D, 0xDE00, 0xD83D, u'b', 0xDE00, 0xDE00, 0xD83D};
  EXPECT_EQ(CodePointAt(units, 1).value, U'\U0001F600');
  EXPECT_EQ(CodePointAt(units, 1).units, 2u);
  EXPECT_EQ(CodePointAt(units, 3).value, 0xD83Du);  // a high half before a letter
  EXPECT_EQ(CodePointAt(units, 5).value, 0xDE00u);  // a low half first
  EXPECT_EQ(CodePointAt(units, 7).value, 0xD83Du);  // a high half at the end
  EXPECT_EQ(CodePointAt(units, 7).units, 1u);
  // The wide text holds every unit (Windows) or every code point (native), and gives them back.
  EXPECT_EQ(WideFromUtf16(units).size(), sizeof(wchar_t) == 2 ? units.size() : units.size() - 1);
  EXPECT_EQ(Utf16FromWide(WideFromUtf16(units)), units);
  EXPECT_EQ(Utf16FromWide(L"\U0001F600"), u"\U0001F600");
}

TEST(Utf16Text, ReadsUtf8AsItsCodePointsWithEveryBrokenByteReplaced) {
  EXPECT_EQ(Utf16FromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80"), u"caf\u00E9 \U0001F600");
  // A cut sequence, a stray continuation, an overlong slash, an encoded surrogate, past U+10FFFF.
  EXPECT_EQ(Utf16FromUtf8("\xE2\x82|\x80|\xC0\xAF|\xED\xA0\x80|\xF4\x90\x80\x80"),
            u"\uFFFD\uFFFD|\uFFFD|\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD\uFFFD");
  std::string bytes;
  for (char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}) AppendUtf8(bytes, c);
  EXPECT_EQ(bytes, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(Utf16Text, UndoFilesKeepLoneHalvesAndPairsByteForByte) {
  // What an undo file written from a registry export may hold: a name with a
  // lone half, one with a pair. Both read back and are written again exactly.
  const std::string file = "\xFF\xFE"
                           "a\0\x3D\xD8\r\0\n\0"
                           "\x00\xDE"
                           "b\0\r\0\n\0"
                           "\x3D\xD8\x00\xDE\r\0\n\0"s;
  const std::vector<std::wstring> lines = DecodeTextLines(file, NoAnsi);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Utf16FromWide(lines[0]), (std::u16string{u'a', 0xD83D}));
  EXPECT_EQ(Utf16FromWide(lines[2]), u"\U0001F600");
  EXPECT_EQ(EncodeUtf16LeLines(lines), file);
  EXPECT_EQ(DecodeTextLines("\xFE\xFF\xD8\x3D\xDE\x00"s, NoAnsi), (std::vector<std::wstring>{L"\U0001F600"}));
}

}  // namespace
}  // namespace tuvora
