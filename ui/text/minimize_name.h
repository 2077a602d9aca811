// Shortening a path to a width for a label, as file dialogs and progress texts do:
// folders are dropped from the left and replaced by "...", the file name stays.
// Platform-free: the caller measures text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tuvora::ui {

using TextWidth = std::function<int(std::wstring_view text)>;

// "C:\Windows\System32\drivers\etc\hosts" becomes "C:\...\drivers\etc\hosts", then
// "C:\...\etc\hosts", "C:\...\hosts", "...\hosts" and finally "hosts" until it fits
// max_width; a text that fits, or has no folder, comes back unchanged.
std::wstring MinimizeName(std::wstring_view path, int max_width, const TextWidth& width);

}  // namespace tuvora::ui
