/*
 * Checks that a host name has the plain form the header describes, with one template serving both
 * narrow and wide text.
 */
#include "common/host_name.h"

#include "common/limits.h"

namespace tuvora {
namespace {

template <typename Char>
bool IsPlainHost(std::basic_string_view<Char> host) {
  if (host.empty() || host.size() > limits::kMaxHostName) return false;
  // labelEmpty starts true, so a leading dot fails, and a trailing dot leaves it true at the end:
  // "a..b", ".a" and "a." all fail, while "a-b.c" passes.
  bool labelEmpty = true;
  for (Char c : host) {
    if (c == Char('.')) {
      if (labelEmpty) return false;
      labelEmpty = true;
    } else if ((c >= Char('a') && c <= Char('z')) || (c >= Char('A') && c <= Char('Z')) ||
               (c >= Char('0') && c <= Char('9')) || c == Char('-')) {
      labelEmpty = false;
    } else {
      return false;
    }
  }
  return !labelEmpty;
}

}  // namespace

bool IsPlainHostName(std::wstring_view host) { return IsPlainHost(host); }
bool IsPlainHostName(std::string_view host) { return IsPlainHost(host); }

}  // namespace tuvora
