// The objects the main window makes before any page and owns until it closes:
// the language file, the download list, the one information box, the maker's
// addresses and the schedule copies. Pages read them; only the main window
// creates and frees them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/language.h"
#include "app/core/settings_table.h"
#include "ui/boxes/message_boxes.h"
#include "ui/core/language.h"
#include "ui/core/skin_form.h"

namespace tuvora::app {

struct MainShared {
  std::int32_t languageId = 1;
  std::unique_ptr<ui::IniTexts> languageIni;  // LanguageIni
  std::vector<std::wstring> updateList;       // UpdateList of the online update
  std::unique_ptr<ui::InfoBox> infoBox;       // the single TForm9a
  ui::ConfirmBox* confirmBox = nullptr;       // the TForm9b made in the start-up order
  MakerAddresses addresses;
  std::wstring homePageUrl;     // HomePageUrl
  std::wstring supportMailUrl;  // SupportMailUrl
  std::wstring advertUrl;
  ScheduleCopies schedule;  // ScheduleEnabled ... ScheduleDays
};

MainShared& Shared();

// The language file when open, else the English defaults.
const ui::Texts& Texts();

// The window layer's texts as the platform-free code reads them.
class LayerTexts final : public TextSource {
 public:
  explicit LayerTexts(const ui::Texts& texts) : texts_(texts) {}
  std::wstring Text(std::wstring_view section, std::wstring_view key, std::wstring_view englishDefault) const override;

 private:
  const ui::Texts& texts_;
};

// Adds a label; width 0 makes it size itself to its caption; onClick makes it a link.
ui::Label& AddTextLabel(ui::Form& form, const std::string& name, ui::Bounds bounds, ui::TextFont font,
                        ui::Alignment alignment = ui::Alignment::Left, bool wrap = false, std::string onClick = "");
// Adds a picture with the hand cursor that answers a click (and a mouse move).
ui::Picture& AddClickablePicture(ui::Form& form, const std::string& name, ui::Bounds bounds, std::string onClick,
                                 std::string onMouseMove = "");

// For the picture programs that show a page without the main window: the
// application, the folders, the texts of the Language setting (the language
// files in the working folder) and the two message boxes, made as the main
// window makes them; the boxes live until the program ends.
void StartWithoutMainWindow(HINSTANCE instance);

// The window of a 500 by 500 wizard page after the first, with the handlers
// every such page publishes: CreateForm, ShowForm, CloseForm, FormKeyDown
// and WMNCHitTest.
ui::FormArgs WizardPageArgs(const wchar_t* className, const wchar_t* caption, ui::TextFont font);
// The top of such a page: skin, title "Tuvora", the Help and Close glyphs,
// TopLabel (teal bold, centred), ActionIcon and ActionHint (bold, centred,
// wrapped) in the page's text colour.
void AddPageHeader(ui::SkinForm& page, ui::Colour text);
// At CreateForm: the skin "Form1", the glyphs' and the icon's pictures and the
// two header texts.
void LoadPageHeader(ui::SkinForm& page, const std::wstring& topText, const std::wstring& hintText);

// Opens a web or mail address with the shell's "open" verb, the window as owner.
void OpenLink(HWND owner, const std::wstring& address);
// Opens AppDir + "Tuvora.chm" with the shell's "open" verb; false when the file is missing.
bool OpenHelpFile(HWND owner);
// OpenHelpFile, or the information box with Messages/HelpNotFound (each
// window has its own English default).
void ShowHelp(HWND owner, const wchar_t* notFoundEnglish);

// The one information box with text, modally.
void Inform(const std::wstring& text);
// The confirmation box with text, modally; true when the answer is Yes.
bool Confirm(const std::wstring& text);
// The pages' Close glyph: asks "Are you sure to skip other steps ?" and on Yes
// sets the wizard's quit flag; true then (the page closes).
bool ConfirmQuitWizard();
// The detail-list window with lines, modally, released afterwards.
void ShowDetailList(const std::vector<std::wstring>& lines);

}  // namespace tuvora::app
