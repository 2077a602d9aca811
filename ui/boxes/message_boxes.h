// The suite's own message boxes: the information box (one Ok button) and the
// confirmation box (Yes and No, the answer left in Answer). Callers set the
// message, show the box modally and read the answer.
#pragma once

#include <string>

#include "ui/core/language.h"
#include "ui/core/skin_form.h"

namespace tuvora::ui {

// Shared by both boxes: skin "Form9", the title, the message label and the handlers of the conventions.
class MessageBoxForm : public SkinForm {
 public:
  void SetMessage(const std::wstring& text) { info_label_->SetCaption(text); }
  const std::wstring& message() const { return info_label_->caption(); }
  Label& info_label() { return *info_label_; }

 protected:
  MessageBoxForm(const wchar_t* class_name, const wchar_t* caption, const Texts& texts, std::string show_handler);
  void LoadSkinAndTitle(const wchar_t* title_key, const wchar_t* title_default);

  void WndImageMouseMove() { ResetButtons(); }
  void Button1MouseMove() { HighlightButton(1); }

  const Texts& texts_;
  Label* info_label_ = nullptr;
};

class InfoBox final : public MessageBoxForm {
 public:
  explicit InfoBox(const Texts& texts);

 private:
  void CreateForm();
  void Button1Click() { Close(); }
};

class ConfirmBox final : public MessageBoxForm {
 public:
  static constexpr int kYes = 1;
  static constexpr int kNo = 2;

  // The captions of the two buttons: Buttons/<key>, with its English default.
  struct ButtonText {
    const wchar_t* key;
    const wchar_t* english;
  };
  explicit ConfirmBox(const Texts& texts, const wchar_t* class_name = L"TForm9b", ButtonText yes = {L"Yes", L"Yes"},
                      ButtonText no = {L"No", L"No"});
  // 1 after Yes; 2 after No, Esc or any other close.
  int Answer() const { return answer_; }

 private:
  void CreateForm();
  void ShowForm() { answer_ = kNo; }
  void Button1Click();
  void Button2Click() { Close(); }
  void Button2MouseMove() { HighlightButton(2); }

  ButtonText yes_, no_;
  int answer_ = kNo;
};

}  // namespace tuvora::ui
