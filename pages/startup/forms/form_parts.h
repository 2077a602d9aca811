// Small builders of the startup windows' labels and pictures, and the
// message-box and shell calls both windows make.
#pragma once

#include <string>

#include "app/forms/shared.h"
#include "pages/startup/forms/startup_forms.h"

namespace tuvora::startup::forms {

inline constexpr ui::Colour kTeal = ui::Rgb(0, 128, 128);
inline constexpr ui::Colour kLinkBlue = ui::Rgb(0, 0, 255);

// A label: the main program's own builder (width 0 sizes it to its caption).
using app::AddTextLabel;
// A picture from the program's resources (none when resource is null).
ui::Picture& AddPicture(ui::Form& form, const std::string& name, ui::Bounds bounds, const wchar_t* resource,
                        std::string onClick = "", std::wstring hint = std::wstring());

std::wstring ReadText(const StartupFormContext& context, std::wstring_view section, std::wstring_view key,
                      std::wstring_view englishDefault);
bool AskYes(const StartupFormContext& context, const std::wstring& text);
void Tell(const StartupFormContext& context, const std::wstring& text);
void OpenShell(HWND owner, const std::wstring& target);

}  // namespace tuvora::startup::forms
