// UTF-8 <-> UTF-16 for messages that cross from std::exception into the window texts.
#pragma once

#include <string>
#include <string_view>

namespace tuvora::ui {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace tuvora::ui
