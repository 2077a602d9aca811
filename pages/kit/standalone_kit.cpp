#include "pages/kit/standalone_kit.h"

#include "common/language_files.h"
#include "common/win32/folders.h"
#include "common/win32/reg_unit.h"
#include "ui/core/application.h"

namespace tuvora::kit {

namespace {

// The application and the folders come first: the language file is found in AppDir.
std::int32_t StartAndReadLanguage(HINSTANCE instance) {
  ui::Application& application = ui::Application::Instance();
  application.Initialize(instance);
  application.SetTitle(L"Tuvora");
  InitPaths();
  return RegReadInt(HKEY_CURRENT_USER, kSettingsKey, kLanguageSetting);
}

}  // namespace

StandaloneKit::StandaloneKit(HINSTANCE instance)
    : languageId_(StartAndReadLanguage(instance)),
      texts_(AppDir + std::wstring(LanguageFileName(languageId_))),
      infoBox_(texts_),
      confirmBox_(texts_),
      context_{texts_, infoBox_, confirmBox_, wizard_, languageId_} {
  infoBox_.Create();
  confirmBox_.Create();
}

}  // namespace tuvora::kit
