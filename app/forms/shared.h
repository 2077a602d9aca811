// The objects the main window makes before any page and owns until it closes:
// the folders, the system's version, the language file, the undo journal, the
// download list, the one information box, the maker's addresses, the schedule
// copies and the wizard's state. The program's own windows are handed what
// they read; the pages get theirs through their context.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/settings_table.h"
#include "common/win32/journal/undo_journal.h"
#include "common/win32/program/folders.h"
#include "pages/kit/page_kit.h"
#include "ui/boxes/message_boxes.h"
#include "ui/core/language.h"
#include "ui/core/skin_form.h"

namespace tuvora::app {

struct MainShared {
  ProgramFolders folders;       // AppDir ... UndoDir
  int windowsMajorVersion = 0;  // WindowsMajorVersion: 0 when unknown
  std::int32_t languageId = 1;
  std::unique_ptr<ui::IniTexts> languageIni;  // LanguageIni
  RegUndoJournal undoJournal;                 // UndoJournal
  std::vector<std::wstring> updateList;       // UpdateList of the online update
  std::unique_ptr<ui::InfoBox> infoBox;       // the single TForm9a
  ui::ConfirmBox* confirmBox = nullptr;       // the TForm9b made in the start-up order
  MakerAddresses addresses;
  std::wstring homePageUrl;     // HomePageUrl
  std::wstring supportMailUrl;  // SupportMailUrl
  std::wstring advertUrl;
  ScheduleCopies schedule;  // ScheduleEnabled ... ScheduleDays
  // The wizard totals and quit flag: the main window resets them, the pages
  // add to them through their context and the results window reads them.
  kit::WizardState wizard;
};

// The page kit's builders and shell call, used by the program's own windows too.
using kit::AddClickablePicture;
using kit::AddTextLabel;
using kit::OpenLink;

}  // namespace tuvora::app
