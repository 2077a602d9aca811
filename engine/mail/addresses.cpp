/*
 * Parses mail address headers into a display name and an address and renders them back. SetText
 * decodes encoded words, then Parse walks the text as a small state machine (comment depth,
 * quotes, angle brackets, a seen '@'), searching each time for the specials of the current state.
 * Text quotes the local part or the name only when needed. ParseAddressList cuts a header at
 * commas and group marks, keeping quoted and commented text whole, and feeds each piece to a fresh
 * item.
 */
#include "engine/mail/addresses.h"

#include "engine/mail/header_words.h"
#include "engine/mail/text_util.h"

namespace tuvora::mail {

namespace {

// A local part whose first character outside this set is a dot, or that has none, is rendered
// without quotes.
constexpr std::string_view kAtomChars =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!#$%&'*+-/=?_`{}|~";

bool IsAtomChar(char c) { return kAtomChars.find(c) != std::string_view::npos; }
bool IsNameChar(char c) { return c == ' ' || IsAtomChar(c); }

// Puts a backslash before each backslash and double quote, so a"b becomes a\"b.
std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string_view TrimBoth(std::string_view text) { return TrimTabSpace(Trim(text)); }

// Trims without copying what stays, so a text with many '<' stays linear.
void TrimNameInPlace(std::string& name) {
  while (!name.empty() && IsTrimmable(name.back())) name.pop_back();
  std::size_t lead = 0;
  while (lead < name.size() && IsTrimmable(name[lead])) ++lead;
  if (lead > 0) name.erase(0, lead);
}

}  // namespace

bool TmIdEMailAddressItem::SetText(std::string_view text) {
  Address.clear();
  Name.clear();
  CharSetAddr.clear();
  // Parsing runs on the decoded text, and CharSetAddr takes the decoder's charset.
  const DecodedWords decoded = DecodeHeaderWords(Trim(text));
  CharSetAddr = decoded.charset;
  Parse(decoded.text);
  return !decoded.malformed;
}

void TmIdEMailAddressItem::Parse(std::string_view all) {
  if (all.empty()) return;
  // A text with none of these specials is the whole address, e.g. "box" or "first.last".
  if (all.find_first_of("(\"< @\\\t") == std::string_view::npos) {
    Address = all;
    return;
  }
  std::string_view t = all;
  bool inAddress = false, bracketed = false, in_quotes = false, atSeen = false;
  int depth = 0;
  for (;;) {
    // Inside a comment only parentheses and backslash count, and inside quotes only the quote and
    // backslash. After '@' the specials are dots, comments and the end mark ('>' when bracketed, a
    // space otherwise). In an address before '@' they are quotes, comments, '@' and '>'.
    std::string_view specials;
    if (depth > 0) specials = "()\\";
    else if (in_quotes) specials = "\"\\";
    else if (atSeen) specials = bracketed ? std::string_view(".>(") : std::string_view(".( ");
    else if (inAddress) specials = "\"(@>";
    else specials = "(\"< @\\\t";
    const std::size_t p = t.find_first_of(specials);
    if (p == std::string_view::npos) break;
    const std::string_view before = t.substr(0, p);
    switch (t[p]) {
      case '\t':
      case ' ':
        // A word before a blank goes to Name with the blank: "John Smith <a@b>" builds "John Smith
        // ", which '<' then trims to "John Smith".
        if (p == 0) {
          t.remove_prefix(1);
        } else {
          if (atSeen) Address += Trim(before);
          else Name += t.substr(0, p + 1);
          t.remove_prefix(p + 1);
        }
        break;
      case '"':
        if (in_quotes) {
          (bracketed ? Address : Name) += Trim(before);
          t.remove_prefix(p + 1);
          in_quotes = false;
        } else {
          // Text in front of an opening quote belongs to the name.
          in_quotes = true;
          if (p > 0) Name += before;
          t.remove_prefix(p + 1);
        }
        break;
      case '(':
        ++depth;
        if (p == 0) {
          t.remove_prefix(1);
        } else {
          if (inAddress) Address += Trim(before);
          else if (depth == 1) Name += before;
          t.remove_prefix(p + 1);
        }
        break;
      case ')':
        // The text before a ')' is dropped along with the ')' itself.
        t.remove_prefix(p + 1);
        --depth;
        break;
      case '.':
        if (bracketed) {
          Address += TrimBoth(before);
          Address += '.';
          t = TrimLeft(t.substr(p + 1));
        } else {
          Address += t.substr(0, p + 1);
          t.remove_prefix(p + 1);
        }
        break;
      case '<':
        if (p > 0) Name += before;
        TrimNameInPlace(Name);
        bracketed = true;
        inAddress = true;
        t.remove_prefix(p + 1);
        break;
      case '>':
        inAddress = false;
        atSeen = false;
        Address += TrimBoth(before);
        t.remove_prefix(p + 1);
        break;
      // Outside brackets the first '@' starts the address with the text before it; after a closed
      // bracket it is skipped.
      case '@':
        atSeen = true;
        if (inAddress) {
          Address += t.substr(0, p + 1);
        } else if (!bracketed) {
          inAddress = true;
          Address += t.substr(0, p + 1);
        }
        t.remove_prefix(p + 1);
        break;
      case '\\': {
        const std::string_view literal = t.substr(p + 1, 1);
        // The escaped character goes to Address only inside a quoted bracketed part, otherwise to
        // Name; at the end of the text the literal is empty and the prefix removal stops at the
        // end.
        std::string& target = (in_quotes && inAddress) ? Address : Name;
        target += before;
        target += literal;
        t.remove_prefix(std::min(t.size(), p + 2));
        break;
      }
      default:
        t.remove_prefix(p + 1);
        break;
    }
  }
  // An unbracketed address has no end mark, so the rest completes it: "box@host" gives "box@",
  // then "host".
  if (inAddress && !bracketed) Address += TrimBoth(t);
}

std::string TmIdEMailAddressItem::Text() const {
  std::string form;
  if (Address.empty()) {
    if (!Name.empty()) form = "<>";
  } else {
    const std::size_t at = Address.rfind('@');
    std::string_view local, domain;
    if (at != std::string::npos) {
      local = std::string_view(Address).substr(0, at);
      domain = std::string_view(Address).substr(at);
    }
    std::size_t odd = 0;
    while (odd < local.size() && IsAtomChar(local[odd])) ++odd;
    // Only the first non-atom character decides: if it is not a dot, the local part is quoted and
    // escaped, so "John Smith@host" renders as <"John Smith"@host>.
    if (odd < local.size() && local[odd] != '.') {
      form += "<\"";
      form += Escaped(local);
      form += '"';
      form += domain;
      form += '>';
    } else if (!Name.empty()) {
      form += '<';
      form += local;
      form += domain;
      form += '>';
    } else {
      form += local;
      form += domain;
    }
  }
  // A name equal to the upper-cased address is not rendered.
  if (Name.empty() || Name == UpperCase(Address)) return form;
  bool plain = true;
  for (char c : Name) plain = plain && IsNameChar(c);
  // Names of atom characters and spaces go out bare; others are quoted, so Smith, John becomes
  // "Smith, John" <a@b>.
  if (plain) return Name + " " + form;
  std::string quoted = "\"";
  quoted += Escaped(Name);
  quoted += "\" ";
  quoted += form;
  return quoted;
}

bool ParseAddressList(TmIdEMailAddressList& list, std::string_view text) {
  list.Clear();
  // Blank text gives an empty list and answers true.
  if (Trim(text).empty()) return true;
  bool well_formed = true;
  // With dropEmpty, a piece that renders empty or as "<>" is not added, so "a@x,,b@y" gives two
  // items.
  auto add = [&list, &well_formed](std::string_view itemText, bool dropEmpty) {
    TmIdEMailAddressItem item;
    if (!item.SetText(TrimLeft(itemText))) well_formed = false;
    if (dropEmpty) {
      const std::string rendered(Trim(item.Text()));
      if (rendered.empty() || rendered == "<>") return;
    }
    list.Items.push_back(std::move(item));
  };
  // Text with none of the separators is one item.
  if (text.find_first_of(":;(\",\t ") == std::string_view::npos) {
    add(text, false);
    return well_formed;
  }
  std::string_view t = text;
  std::string c;
  int depth = 0;
  bool in_quotes = false;
  for (;;) {
    std::string_view specials;
    if (depth > 0) specials = "(\\)";
    else if (in_quotes) specials = "\"\\";
    else specials = ":;(\",\\ \t";
    const std::size_t p = t.find_first_of(specials);
    if (p == std::string_view::npos) break;
    switch (t[p]) {
      case ' ':
      case '\t':
      case '"':
      case '(':
      case ')':
        // Blanks, quotes and parentheses are copied into the piece while quote and comment state
        // is tracked, so a comma inside quotes or a comment never splits.
        c += t.substr(0, p + 1);
        if (t[p] == '"') in_quotes = !in_quotes;
        if (t[p] == '(') ++depth;
        if (t[p] == ')') --depth;
        t.remove_prefix(p + 1);
        break;
      case ',':
        c += t.substr(0, p);
        t.remove_prefix(p + 1);
        add(c, true);
        c.clear();
        break;
      case ':':
        // A ':' opens a group: the group name and anything gathered before it are dropped, so
        // "team: a@x, b@y;" yields a@x and b@y.
        t.remove_prefix(p + 1);
        c.clear();
        break;
      case ';':
        c += t.substr(0, p);
        t.remove_prefix(p + 1);
        if (!Trim(c).empty()) add(c, false);
        c.clear();
        break;
      case '\\':
        // A backslash is copied with the character after it, so an escaped comma or quote neither
        // splits nor toggles.
        c += t.substr(0, p + 2);
        t.remove_prefix(std::min(t.size(), p + 2));
        break;
    }
  }
  // A blank rest after the last separator ends the list; otherwise the rest becomes one more item.
  if (IsBlank(c) && IsBlank(t)) return well_formed;
  c += t;
  add(c, true);
  return well_formed;
}

}  // namespace tuvora::mail
