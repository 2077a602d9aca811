/*
 * Table-driven tests of the address parser. Each row either sets the text of one address item or
 * parses it as a list, then checks the parsed name and address and the rendered text. The rows
 * cover quoted names with commas, comments, encoded words and groups. An address without '@'
 * renders empty, and list parsing drops it.
 */
#include <gtest/gtest.h>

#include "engine/mail/addresses.h"

namespace tuvora::mail {
namespace {

TEST(MailAddresses, ParsesAndRendersSingleAddresses) {
  struct Row {
    // rendered is the expected result of Text(), which can differ from the input, for example when
    // quotes are added or a comment is dropped.
    std::string text, name, address, rendered;
  } rows[] = {
      {"John Smith <john@example.com>", "John Smith", "john@example.com", "John Smith <john@example.com>"},
      {"\"Smith, John\" <john@example.com>", "Smith, John", "john@example.com",
       "\"Smith, John\" <john@example.com>"},
      {"john@example.com", "", "john@example.com", "john@example.com"},
      {"john@example.com (John Smith)", "", "john@example.com", "john@example.com"},  // comment dropped
      {"  postmaster  ", "", "postmaster", ""},                 // no '@': renders empty
      {"Boss <postmaster>", "Boss", "postmaster", "Boss <>"},
      {"<\"john smith\"@example.com>", "", "john smith@example.com", "<\"john smith\"@example.com>"},
      {"=?iso-8859-1?Q?Jos=E9?= <jose@example.com>", "Jos\xE9", "jose@example.com",
       "\"Jos\xE9\" <jose@example.com>"},
      {"", "", "", ""},
  };
  for (const Row& row : rows) {
    // The trace tags each failing check with the row's input text.
    SCOPED_TRACE(row.text);
    TmIdEMailAddressItem item;
    item.SetText(row.text);
    EXPECT_EQ(item.Name, row.name);
    EXPECT_EQ(item.Address, row.address);
    EXPECT_EQ(item.Text(), row.rendered);
  }
  TmIdEMailAddressItem encoded;
  encoded.SetText("=?koi8-r?Q?=F0?= <p@example.com>");
  // The encoded word's charset is kept in the case it has in the text.
  EXPECT_EQ(encoded.CharSetAddr, "koi8-r");
}

TEST(MailAddresses, ParsesListsWithQuotedCommasGroupsAndDroppedItems) {
  struct Row {
    std::string text;
    std::vector<std::string> rendered;
  } rows[] = {
      {"a@example.com, b@example.com", {"a@example.com", "b@example.com"}},
      {"\"Doe, Jane\" <jane@example.com>, bob@example.com",
       {"\"Doe, Jane\" <jane@example.com>", "bob@example.com"}},
      {"Team: carol@example.com;", {"carol@example.com"}},
      {"Team: carol@example.com, dave@example.com;", {"carol@example.com", "dave@example.com"}},
      {"nobody, x@example.com", {"x@example.com"}},     // a word without '@' renders empty: dropped
      {"single@example.com", {"single@example.com"}},
      {"   ", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    TmIdEMailAddressList list;
    ParseAddressList(list, row.text);
    std::vector<std::string> got;
    // Each kept item is rendered in turn, so a dropped item or a group's name shows as a missing
    // entry.
    for (const TmIdEMailAddressItem& item : list.Items) got.push_back(item.Text());
    EXPECT_EQ(got, row.rendered);
  }
}

}  // namespace
}  // namespace tuvora::mail
