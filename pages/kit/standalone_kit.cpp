#include "pages/kit/standalone_kit.h"

#include "common/language_files.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "ui/core/application.h"

namespace tuvora::kit {

namespace {

// The application and the folders come first: the language file is found in the program folder.
ProgramFolders StartAndFindFolders(HINSTANCE instance) {
  ui::Application& application = ui::Application::Instance();
  application.Initialize(instance);
  application.SetTitle(L"Tuvora");
  return InitPaths();
}

}  // namespace

StandaloneKit::StandaloneKit(HINSTANCE instance)
    : folders_(StartAndFindFolders(instance)),
      languageId_(RegReadInt(HKEY_CURRENT_USER, kSettingsKey, kLanguageSetting)),
      texts_(folders_.appDir + std::wstring(LanguageFileName(languageId_))),
      infoBox_(texts_),
      confirmBox_(texts_),
      context_{texts_, infoBox_, confirmBox_, wizard_, folders_, undoJournal_, languageId_} {
  infoBox_.Create();
  confirmBox_.Create();
}

}  // namespace tuvora::kit
