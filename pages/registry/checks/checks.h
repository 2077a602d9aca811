// The sixteen registry checks in five groups. Each walks one area of the
// registry and reports every broken item to its CheckContext as a Finding;
// none changes the registry itself. Written once for the page and the
// scheduler: CheckContext::variant() picks the scheduler's rules where they
// differ (CheckCOM1, CheckActiveX).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pages/registry/checks/check_context.h"

namespace tuvora::registry {

// Group 1, software locations.
void CheckSoftwareLocations(CheckContext& context);
void CheckSharedPrograms(CheckContext& context);
void CheckKnownPrograms(CheckContext& context);
// root is RegRoot::ClassesRoot with base "\" or RegRoot::LocalMachine with "\SOFTWARE\Classes\".
void CheckExtensions(CheckContext& context, RegRoot root, const std::wstring& base);

// Group 2, help, fonts and sounds (keys under the local machine).
void CheckFonts(CheckContext& context, const std::wstring& key);
void CheckSounds(CheckContext& context);
void CheckHelp(CheckContext& context, const std::wstring& key);

// Group 3, COM classes and file types; group 4, interfaces and type libraries.
void CheckCOM1(CheckContext& context);
void CheckCOM2(CheckContext& context);
void CheckActiveX(CheckContext& context);
void CheckInterfaces(CheckContext& context);
void CheckTypeLib(CheckContext& context);

// Group 5, startup and uninstall entries.
void CheckStartup(CheckContext& context, RegRoot root);
void CheckUninstall1(CheckContext& context);
void CheckUninstall2(CheckContext& context);
void CheckUninstall3(CheckContext& context);

// The keys the checks read.
inline constexpr wchar_t kAppPathsKey[] = L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
inline constexpr wchar_t kSharedDllsKey[] = L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs\\";
inline constexpr wchar_t kApplicationsKey[] = L"\\Applications\\";
inline constexpr wchar_t kMachineClassesKey[] = L"\\SOFTWARE\\Classes\\";
inline constexpr wchar_t kFontsKey[] = L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts\\";
inline constexpr wchar_t kFontsNtKey[] = L"\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts\\";
inline constexpr wchar_t kSoundsKey[] = L"\\AppEvents\\Schemes\\Apps\\.Default\\";
inline constexpr wchar_t kHelpKey[] = L"\\SOFTWARE\\Microsoft\\Windows\\Help\\";
inline constexpr wchar_t kHtmlHelpKey[] = L"\\SOFTWARE\\Microsoft\\Windows\\HTML Help\\";
inline constexpr wchar_t kClassesKey[] = L"\\CLSID\\";
inline constexpr wchar_t kMachineClsidKey[] = L"\\SOFTWARE\\Classes\\CLSID\\";
inline constexpr wchar_t kInterfaceKey[] = L"\\Interface\\";
inline constexpr wchar_t kTypeLibKey[] = L"\\Typelib\\";
inline constexpr wchar_t kStartupKey[] = L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\";
inline constexpr wchar_t kUninstallKey[] = L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
inline constexpr wchar_t kArpCacheKey[] = L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Management\\ARPCache";
inline constexpr wchar_t kInstallerFoldersKey[] = L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders";

// One step of the scan order: its group, the check(s) it runs and whether
// the page tests for a cancel after it.
struct CheckStep {
  int group;
  void (*run)(CheckContext&);
  bool cancelTestAfter;
};
// The sixteen checks as the page and the scheduler run them, in order.
const std::vector<CheckStep>& CheckSteps();

// The page's scan order: the five groups, each step followed by
// stepDone(group) and, where the page tests between steps, a cancel test.
// False when the run was cancelled before its last step.
bool RunCheckGroups(CheckContext& context, const std::function<void(int group)>& stepDone);

}  // namespace tuvora::registry
