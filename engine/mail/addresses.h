// Mail addresses (RFC 822 mailbox forms): display name and address from texts
// such as `Name <box@host>`, `"Last, First" <box@host>`, `box@host (comment)`,
// and lists of them separated by commas, with groups `name: a, b;`. Parsing
// never fails: what it cannot place is dropped. Rendering quotes what needs it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tuvora::mail {

class TmIdEMailAddressItem {
 public:
  std::string Address;
  std::string Name;
  std::string CharSetAddr;  // charset of the last encoded word parsed

  // False when an encoded word of the text was malformed (DecodedWords::malformed).
  bool SetText(std::string_view text);
  std::string Text() const;

 private:
  // Address and name from the decoded text.
  void Parse(std::string_view all);
};

class TmIdEMailAddressList {
 public:
  std::vector<TmIdEMailAddressItem> Items;
  std::size_t Count() const { return Items.size(); }
  void Clear() { Items.clear(); }
};

// False when an encoded word of an address was malformed.
bool ParseAddressList(TmIdEMailAddressList& list, std::string_view text);

}  // namespace tuvora::mail
