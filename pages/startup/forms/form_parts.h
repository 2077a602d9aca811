// Small builders of the startup windows' labels and pictures, and the
// message-box and shell calls both windows make.
#pragma once

#include <string>

#include "pages/startup/forms/startup_forms.h"

namespace tuvora::startup::forms {

inline constexpr ui::Colour kTeal = ui::Rgb(0, 128, 128);
inline constexpr ui::Colour kLinkBlue = ui::Rgb(0, 0, 255);

// A label; width 0 sizes it to its caption; onClick makes it a link.
ui::Label& AddLabel(ui::Form& form, const std::string& name, ui::Bounds bounds, ui::TextFont font,
                    ui::Alignment alignment = ui::Alignment::Left, bool wrap = false, std::string onClick = "");
// A picture from the program's resources (none when resource is null).
ui::Picture& AddPicture(ui::Form& form, const std::string& name, ui::Bounds bounds, const wchar_t* resource,
                        std::string onClick = "", std::wstring hint = std::wstring());

std::wstring ReadText(const StartupFormContext& context, std::wstring_view section, std::wstring_view key,
                      std::wstring_view englishDefault);
bool AskYes(const StartupFormContext& context, const std::wstring& text);
void Tell(const StartupFormContext& context, const std::wstring& text);
void OpenShell(HWND owner, const std::wstring& target);

}  // namespace tuvora::startup::forms
