/*
 * Thin forwards to the shared win32 conversions, named for the window layer.
 */
#include "ui/core/text.h"

#include "common/win32/wide_text.h"

namespace tuvora::ui {

std::wstring Wide(std::string_view utf8) { return win32::Utf8ToWide(utf8); }

std::string Utf8(std::wstring_view wide) { return win32::WideToUtf8(wide); }

}  // namespace tuvora::ui
