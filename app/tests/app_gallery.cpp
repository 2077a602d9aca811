// Shows one window of the main program for pictures of it (not shipped):
//   app_gallery.exe main|results|about|advert [language number]
// run from a folder that holds the language files. "main" is the whole
// program's main window (it writes the language number to the settings first).
#include <windows.h>

#include <string>

#include "app/core/settings_table.h"
#include "app/forms/closing_forms.h"
#include "app/forms/main_form.h"
#include "app/forms/shared.h"
#include "app/win/registry_settings.h"
#include "common/language_files.h"

using namespace tuvora;
using namespace tuvora::app;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  ui::Application& application = ui::Application::Instance();
  application.Initialize(instance);
  application.SetTitle(L"Tuvora");
  const std::wstring args = commandLine ? commandLine : L"";
  const std::wstring mode = args.substr(0, args.find(L' '));
  const std::int32_t language = args.find(L' ') == std::wstring::npos ? 1 : _wtoi(args.c_str() + args.find(L' ') + 1);

  if (mode == L"main") {
    RegistrySettings(HKEY_CURRENT_USER, kSettingsKey).WriteDword(setting::kLanguage, static_cast<std::uint32_t>(language));
    MainForm main;
    main.Create();
    return application.Run(main);
  }
  wchar_t folder[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  ui::IniTexts texts(std::wstring(folder) + L"\\" + std::wstring(LanguageFileName(language)));
  const MakerAddresses addresses;
  if (mode == L"results") {
    ResultsForm results(texts, WizardTotals{27, 1342, 187'432'960, 18}, HomePageUrl(addresses));
    results.Create();
    results.ShowModal();
  } else if (mode == L"about") {
    AboutForm about(texts, HomePageUrl(addresses), addresses.homePageHost, SupportMailUrl(addresses),
                    addresses.supportMailbox);
    about.Create();
    about.ShowModal();
  } else {
    AdvertForm advert(texts, language, AdvertUrl(addresses), HomePageUrl(addresses), addresses.homePageHost, nullptr);
    advert.Create();
    advert.ShowModal();
  }
  return 0;
}
