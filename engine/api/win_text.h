// The engine's interfaces speak ANSI (the system code page): their texts reach the Win32 calls
// through the one conversion of the tree.
#pragma once

#include "common/win32/wide_text.h"

namespace zarnkit {

using tuvora::win32::AnsiToWide;
using tuvora::win32::WideToAnsi;

}  // namespace zarnkit
