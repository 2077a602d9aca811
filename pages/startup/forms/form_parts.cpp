#include "pages/startup/forms/form_parts.h"

#include <shellapi.h>

namespace tuvora::startup::forms {

ui::Picture& AddPicture(ui::Form& form, const std::string& name, ui::Bounds bounds, const wchar_t* resource,
                        std::string onClick, std::wstring hint) {
  ui::PictureArgs args;
  args.name = name;
  args.bounds = bounds;
  args.transparent = true;
  args.hint = std::move(hint);
  if (resource) args.picture = ui::Bitmap::FromResource(resource);
  if (!onClick.empty()) {
    args.on_click = std::move(onClick);
    args.cursor = ui::Cursor::Hand;
  }
  return form.Add<ui::Picture>(args);
}

std::wstring ReadText(const StartupFormContext& context, std::wstring_view section, std::wstring_view key,
                      std::wstring_view englishDefault) {
  return context.texts.Read(std::wstring(section).c_str(), std::wstring(key).c_str(),
                            std::wstring(englishDefault).c_str());
}

bool AskYes(const StartupFormContext& context, const std::wstring& text) {
  context.confirmBox.SetMessage(text);
  context.confirmBox.ShowModal();
  return context.confirmBox.Answer() == ui::ConfirmBox::kYes;
}

void Tell(const StartupFormContext& context, const std::wstring& text) {
  context.infoBox.SetMessage(text);
  context.infoBox.ShowModal();
}

void HighlightButtonOf(ui::SkinForm& form, const ui::Component& sender) {
  for (const auto& [number, imageButton] : form.buttons()) {
    if (&sender == imageButton.a || &sender == imageButton.b || &sender == imageButton.label) {
      form.HighlightButton(number);
      return;
    }
  }
}

void OpenShell(HWND owner, const std::wstring& target) {
  ShellExecuteW(owner, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace tuvora::startup::forms
