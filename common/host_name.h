// Host names as settings give them (the maker's web and mail hosts, the update
// server): a name that can stand in a URL or reach the FTP control connection
// without changing what it says. Platform-free: no windows.h.
#pragma once

#include <string_view>

namespace tuvora {

// Letters, digits, '-' and '.' only, no empty label (so no leading, trailing
// or doubled dot), at most limits::kMaxHostName characters.
bool IsPlainHostName(std::wstring_view host);
bool IsPlainHostName(std::string_view host);

}  // namespace tuvora
