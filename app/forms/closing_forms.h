// The three small windows of the end of a run, each made on demand, shown
// modally and released by the main window: the results of the wizard
// (TForm7a), About (TForm8a) and the advert for the maker's other product
// (TForm8b). Captions of their buttons stay black when highlighted.
#pragma once

#include <functional>

#include "app/core/closing_windows.h"
#include "ui/controls/common_controls.h"
#include "ui/core/language.h"
#include "ui/core/skin_form.h"

namespace tuvora::app {

// Fonts and the link look these windows share.
ui::TextFont BodyFont(bool bold = false);
ui::TextFont LinkFont();

class ResultsForm final : public ui::SkinForm {
 public:
  // Reads the totals when created: the wizard creates it right before showing it.
  ResultsForm(const ui::Texts& texts, const WizardTotals& totals, std::wstring homePageUrl);

 private:
  void CreateForm();
  void FriendLabel2Click();
  void Button1Click() { Close(); }
  void FormKeyDown(ui::Component& sender, ui::KeyEvent& key) { CloseOnEscape(sender, key); }
  void Button1MouseMove() { HighlightButton(1); }
  void WndImageMouseMove() { ResetButtons(); }

  const ui::Texts& texts_;
  WizardTotals totals_;
  std::wstring homePageUrl_;
};

class AboutForm final : public ui::SkinForm {
 public:
  AboutForm(const ui::Texts& texts, std::wstring homePageUrl, std::wstring homePageHost,
            std::wstring supportMailUrl, std::wstring supportMailbox);

 private:
  void CreateForm();
  void InternetLabel2Click();
  void MailLabel2Click();
  void Button1Click() { Close(); }
  void WMNCHitTest(ui::Message& message);
  void FormKeyDown(ui::Component& sender, ui::KeyEvent& key) { CloseOnEscape(sender, key); }
  void Button1MouseMove() { HighlightButton(1); }
  void WndImageMouseMove() { ResetButtons(); }

  const ui::Texts& texts_;
  std::wstring homePageUrl_, supportMailUrl_;
};

class AdvertForm final : public ui::SkinForm {
 public:
  // writeDontShow is called with false when the box is ticked and Close is clicked.
  AdvertForm(const ui::Texts& texts, std::int32_t languageId, std::wstring advertUrl, std::wstring homePageUrl,
             std::wstring homePageHost, std::function<void(bool)> writeShowPrimeWindow);

  ui::CheckBox& check() { return *check_; }

 private:
  void CreateForm();
  void Label1bClick();
  void Label3bClick();
  void Button1Click();
  void WMNCHitTest(ui::Message& message);
  void FormKeyDown(ui::Component& sender, ui::KeyEvent& key) { CloseOnEscape(sender, key); }
  void Button1MouseMove() { HighlightButton(1); }
  void WndImageMouseMove() { ResetButtons(); }

  const ui::Texts& texts_;
  std::int32_t languageId_;
  std::wstring advertUrl_, homePageUrl_;
  std::function<void(bool)> writeShowPrimeWindow_;
  ui::CheckBox* check_ = nullptr;
};

}  // namespace tuvora::app
