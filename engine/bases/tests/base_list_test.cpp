/*
 * Tests the reading of a base list. ReadBaseList splits the text into lines, drops lines that
 * start with ';' or ':', and stops at a line limit. BaseNameForLine then turns each kept line into
 * a full base name using the engine folder.
 */
#include "engine/bases/base_list.h"

#include <gtest/gtest.h>

#include "engine/api/limits.h"

namespace zarnkit {
namespace {

tuvora::ByteView Text(const std::string& s) { return tuvora::ByteView(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

TEST(BaseList, CommentsAreDroppedAndLinesWithoutAFolderLieBesideTheList) {
  // ';comment' and ':old.AVB' are dropped, but the empty line between the CR LF pairs is kept.
  const std::string list = "Base/a.AVB\r\n;comment\r\n:old.AVB\r\n\r\nC:\\x\\b.AVB\r\n";
  const auto lines = ReadBaseList(Text(list));
  ASSERT_EQ(lines, (std::vector<std::string>{"Base/a.AVB", "", "C:\\x\\b.AVB"}));
  const std::string folder = "C:\\Program Files\\Tuvora\\";
  EXPECT_EQ(BaseNameForLine(folder, lines[0]), folder + "Base/a.AVB");
  // An empty line yields the folder itself.
  EXPECT_EQ(BaseNameForLine(folder, lines[1]), folder);
  EXPECT_EQ(BaseNameForLine(folder, lines[2]), "C:\\x\\b.AVB");
  EXPECT_EQ(BaseNameForLine(folder, "Base\\c.AVB"), "Base\\c.AVB");
  EXPECT_EQ(BaseNameForLine(folder, "D:d.AVB"), "D:d.AVB");
}

TEST(BaseList, LinesEndInCrLfOrCrLfAndKeepTheirSpaces) {
  // A lone CR, a lone LF and a CR LF pair each end a line, and spaces are kept. Trailing text with
  // no line end still counts as a line.
  EXPECT_EQ(SplitListLines(Text("a\rb\nc\r\n d \n\nlast")),
            (std::vector<std::string>{"a", "b", "c", " d ", "", "last"}));
  // The lone CR ends "a", then the CR LF pair ends an empty line.
  EXPECT_EQ(SplitListLines(Text("a\r\r\nb")), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(SplitListLines(Text("")).empty());
}

TEST(BaseList, AVeryLongListIsCutAtItsLimit) {
  std::string list;
  for (size_t i = 0; i < limits::kMaxBaseListLines + 10; ++i) {
    list += std::to_string(i);
    list += ".AVB\n";
  }
  const auto lines = ReadBaseList(Text(list));
  ASSERT_EQ(lines.size(), limits::kMaxBaseListLines);
  // Numbering starts at 0, so the last kept line is number kMaxBaseListLines - 1.
  EXPECT_EQ(lines.back(), std::to_string(limits::kMaxBaseListLines - 1).append(".AVB"));
}

TEST(BaseList, TheSignatureLineIsSkippedAlsoAfterTheUpdatesRewrite) {
  const std::string signature = ";ZARNSIG1 0123456789abcdef QUJD\r\n";
  EXPECT_EQ(ReadBaseList(Text("a.AVB\r\n" + signature)), (std::vector<std::string>{"a.AVB"}));
  // Written after "Base/", the signature line still counts as a comment and is dropped.
  EXPECT_EQ(ReadBaseList(Text("Base/a.AVB\r\nBase/" + signature)), (std::vector<std::string>{"Base/a.AVB"}));
}

}  // namespace
}  // namespace zarnkit
