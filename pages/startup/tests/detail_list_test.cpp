// The detail wizard's walk through the entries.
#include "pages/startup/logic/detail_list.h"

#include <gtest/gtest.h>

namespace tuvora::startup {
namespace {

// Builds rows p0, p1, and so on, each with tag HKCU1 and a location C:\\<name>.exe. Each row is
// marked as it is added, cycling System, User choice and Virus, so row i has digit i % 3.
StartupList ListOf(int count) {
  StartupList list;
  for (int i = 0; i < count; ++i) {
    const std::wstring name = L"p" + std::to_wstring(i);
    list.Add({L"u", name, L"C:\\" + name + L".exe", L"HKCU1", name});
    list.SetMark(static_cast<size_t>(i), static_cast<StartupMark>(i % 3));
  }
  return list;
}

// Returns the shown program, or "(none)" when current is null.
std::wstring Shown(const DetailList& details) {
  return details.current() ? details.current()->program : L"(none)";
}

TEST(DetailListTest, BackOnTheFirstShowsTheLastAndNextOnTheLastShowsTheFirst) {
  DetailList details;
  details.Fill(ListOf(3));
  EXPECT_EQ(Shown(details), L"p0");
  // Back from index 0 wraps to the last of three entries.
  details.Back();
  EXPECT_EQ(Shown(details), L"p2");
  details.Next();
  EXPECT_EQ(Shown(details), L"p0");
  details.Next();
  details.Next();
  // Two Nexts from p0 reach p2, whose mark digit is '2' because 2 % 3 is 2.
  EXPECT_EQ(Shown(details), L"p2");
  EXPECT_EQ(details.current()->mark, L'2');
  EXPECT_EQ(details.current()->location, L"C:\\p2.exe");
}

TEST(DetailListTest, RememberedIndexIsClampedWhenTheListHasShrunk) {
  DetailList details;
  details.Fill(ListOf(5));
  details.Back();  // index 4
  // Fill keeps the index, so Clamp lowers 4 to 1, the last of two entries.
  details.Fill(ListOf(2));
  EXPECT_EQ(details.index(), 1);
  EXPECT_EQ(Shown(details), L"p1");
  details.Next();
  EXPECT_EQ(Shown(details), L"p0");
  details.Fill(ListOf(0));
  EXPECT_EQ(details.index(), 0);
  EXPECT_EQ(details.current(), nullptr);
  // On the empty list, Back wraps to -1 and Clamp restores 0, and Next wraps 1 back to 0.
  details.Back();
  details.Next();
  EXPECT_EQ(details.index(), 0);
}

TEST(DetailListTest, DeletionShowsTheEntryTwoFurtherOnOrWrapsToTheFirst) {
  // Deleting entry i of n shows the old entry i + 2 when i <= n - 3, else the first.
  struct Case {
    int count, removed;
    const wchar_t* shown;
  };
  // For example, in {5, 3} removing p3 leaves p0 p1 p2 p4; the index steps to 4 and wraps to p0.
  const Case cases[] = {{5, 0, L"p2"}, {5, 2, L"p4"}, {5, 3, L"p0"}, {5, 4, L"p0"}, {2, 0, L"p1"},
                        {2, 1, L"p0"}, {1, 0, L"(none)"}};
  for (const Case& c : cases) {
    DetailList details;
    details.Fill(ListOf(c.count));
    // Each Next moves one entry closer to the one that will be removed.
    for (int i = 0; i < c.removed; ++i) details.Next();
    details.RemoveCurrent();
    EXPECT_EQ(details.size(), static_cast<size_t>(c.count - 1));
    EXPECT_EQ(Shown(details), c.shown) << c.count << " " << c.removed;
  }
  DetailList empty;
  empty.RemoveCurrent();
  EXPECT_EQ(empty.index(), 0);
}

TEST(DetailListTest, EntriesKeepTheExactNameAndAnUnjudgedRowHasNoMark) {
  StartupList list;
  list.Add({L"u", L"a=b", L"C:\\x=y.exe", L"HKCU1", L"a=b"});
  // A disabled entry whose shown text differs from its sub-key name, so program and name must be
  // kept apart.
  list.Add({L"u", L"Item text", L"C:\\z.exe", L"\\SOFTWARE\\Microsoft\\Shared Tools\\MSConfig\\startupreg\\",
            L"sub key"});
  // Only row 0 is judged, so row 1 lies past the mark text and gets no mark.
  list.SetMark(0, StartupMark::Virus);
  DetailList details;
  details.Fill(list);
  EXPECT_EQ(details.current()->program, L"a=b");
  EXPECT_EQ(details.current()->location, L"C:\\x=y.exe");
  details.Next();
  EXPECT_EQ(details.current()->name, L"sub key");
  EXPECT_EQ(details.current()->mark, 0);
}

TEST(SearchAddressTest, PercentEncodesTheProgramNameAsUtf8) {
  EXPECT_EQ(SearchAddress(kDefaultSearchHost, L"Tool Updater"),
            L"http://www.google.com/search?hl=en&q=Tool%20Updater");
  // Every reserved URL character here is escaped, and a blank becomes %20, never +.
  EXPECT_EQ(SearchAddress(L"h", L"a&b=c#d%e+f/g?"), L"http://h/search?hl=en&q=a%26b%3Dc%23d%25e%2Bf%2Fg%3F");
  EXPECT_EQ(PercentEncode(L"Az09-._~"), L"Az09-._~");
  EXPECT_EQ(PercentEncode(L"\u00E9\u20AC"), L"%C3%A9%E2%82%AC");
  // A code point beyond the Basic Multilingual Plane becomes four UTF-8 bytes.
  EXPECT_EQ(PercentEncode(L"\U0001F600"), L"%F0%9F%98%80");
  EXPECT_EQ(PercentEncode(L"\r\n"), L"%0D%0A");
  EXPECT_EQ(PercentEncode(L""), L"");
}

TEST(SearchAddressTest, PercentEncodesUtf16AsWindowsHoldsIt) {
  EXPECT_EQ(PercentEncode(u"\U0001F600"), L"%F0%9F%98%80");                          // a pair
  // A high half followed by a letter is a lone half: it gives the replacement character's bytes,
  // and the letter stays as it is.
  EXPECT_EQ(PercentEncode(std::u16string{0xD83D, u'a'}), L"%EF%BF%BDa");               // a lone high half
  // A low half before a high half forms no pair, so each is replaced on its own.
  EXPECT_EQ(PercentEncode(std::u16string{0xDE00, 0xD83D}), L"%EF%BF%BD%EF%BF%BD");     // halves the wrong way round
  EXPECT_EQ(PercentEncode(u"a b"), L"a%20b");
}

}  // namespace
}  // namespace tuvora::startup
