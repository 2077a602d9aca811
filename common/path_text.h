// Text utilities for paths and registry-editor files. Platform-free: no
// windows.h here, so they are tested natively and fuzzed.
#pragma once

#include <string>

namespace tuvora {

// Doubles every backslash, as a registry-editor file spells a string.
std::wstring EscapeRegString(const std::wstring& text);

// Decimal text of the number, "0"-padded to two digits (7 -> "07", 100 -> "100").
std::wstring TwoDigits(int number);

}  // namespace tuvora
