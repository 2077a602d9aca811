// Small builders of the startup windows' labels and pictures, and the
// message-box and shell calls both windows make.
#pragma once

#include <string>

#include "pages/startup/forms/startup_forms.h"

namespace tuvora::startup::forms {

inline constexpr ui::Colour kTeal = ui::Rgb(0, 128, 128);
inline constexpr ui::Colour kLinkBlue = ui::Rgb(0, 0, 255);

// A label: the page kit's builder (width 0 sizes it to its caption).
using kit::AddTextLabel;
// A picture from the program's resources (none when resource is null).
ui::Picture& AddPicture(ui::Form& form, const std::string& name, ui::Bounds bounds, const wchar_t* resource,
                        std::string onClick = "", std::wstring hint = std::wstring());


}  // namespace tuvora::startup::forms
