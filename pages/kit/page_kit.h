// What every wizard page is built from: the context the composition root lends
// each page for its lifetime (texts, the two message boxes, the wizard's state,
// the program's folders and undo journal, the language and the system's
// version), the window of a 500 by 500 page with its header, the label and
// picture builders, help and the Close glyph's question.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/win32/journal/undo_journal.h"
#include "common/win32/program/folders.h"
#include "pages/kit/wizard_contract.h"
#include "ui/boxes/message_boxes.h"
#include "ui/core/language.h"
#include "ui/core/skin_form.h"

namespace tuvora::kit {

// Lent by the main program (or a test or picture program) to a page; everything
// it refers to outlives the page.
struct PageContext {
  const ui::Texts& texts;
  ui::InfoBox& infoBox;
  ui::ConfirmBox& confirmBox;
  WizardState& wizard;
  // The program's folders as the main window set them up (the disk cleaner
  // works out its own copy again each time it is shown).
  const ProgramFolders& folders;
  // The program's one undo journal: a page starts it, fills it and saves it
  // within one change set.
  RegUndoJournal& undoJournal;
  std::int32_t languageId = 1;
  int windowsMajorVersion = 0;  // 0 when unknown

  std::wstring Text(std::wstring_view section, std::wstring_view key, std::wstring_view englishDefault) const;
  // The information box with text, modally.
  void Inform(const std::wstring& text) const;
  // The confirmation box with text, modally; true when the answer is Yes.
  bool Confirm(const std::wstring& text) const;
  // The Close glyph: asks "Are you sure to skip other steps ?" and on Yes sets
  // the wizard's quit flag; true then (the page closes).
  bool ConfirmQuitWizard() const;
  // The help file, or the information box with Messages/HelpNotFound (each
  // window has its own English default).
  void ShowHelp(HWND owner, const wchar_t* notFoundEnglish) const;
  // The detail-list window with lines, modally, released afterwards.
  void ShowDetailList(const std::vector<std::wstring>& lines) const;
};

// Adds a label; width 0 makes it size itself to its caption; onClick makes it a link.
ui::Label& AddTextLabel(ui::Form& form, const std::string& name, ui::Bounds bounds, ui::TextFont font,
                        ui::Alignment alignment = ui::Alignment::Left, bool wrap = false, std::string onClick = "");
// Moves a label so that its right edge stands at right (labels that size
// themselves to their caption, after the caption is set).
void PlaceRightEdge(ui::Form& form, const char* label, int right);
// Adds a picture with the hand cursor that answers a click (and a mouse move).
ui::Picture& AddClickablePicture(ui::Form& form, const std::string& name, ui::Bounds bounds, std::string onClick,
                                 std::string onMouseMove = "");

// A window of the given client size with the handlers the suite's skinned
// windows publish: CreateForm, ShowForm, CloseForm, FormKeyDown and WMNCHitTest.
ui::FormArgs WindowArgs(const wchar_t* className, const wchar_t* caption, int clientWidth, int clientHeight);
// The window of a 500 by 500 wizard page after the first: WindowArgs in the page's font.
ui::FormArgs WizardPageArgs(const wchar_t* className, const wchar_t* caption, ui::TextFont font);
// The top of such a page: skin, title "Tuvora", the Help and Close glyphs,
// TopLabel (teal bold, centred), ActionIcon and ActionHint (bold, centred,
// wrapped) in the page's text colour.
void AddPageHeader(ui::SkinForm& page, ui::Colour text);
// At CreateForm: the skin "Form1", the glyphs' and the icon's pictures and the
// two header texts.
void LoadPageHeader(ui::SkinForm& page, const std::wstring& topText, const std::wstring& hintText);

// The pages' keys: F1 runs help (and is used up), Esc closes the page through
// its normal close, so a busy page can still refuse.
void AnswerPageKey(ui::Form& page, ui::KeyEvent& key, const std::function<void()>& help);

// Opens a web or mail address (or any file) with the shell's "open" verb, the window as owner.
void OpenLink(HWND owner, const std::wstring& address);
// Opens programFolder + "Tuvora.chm" with the shell's "open" verb; false when the file is missing.
bool OpenHelpFile(HWND owner, const std::wstring& programFolder);

}  // namespace tuvora::kit
