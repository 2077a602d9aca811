// The settings table: the values under the current user's key
// "SOFTWARE\Brivane Labs\Tuvora" that the main program, the scheduler and the
// booster share. Strings are REG_SZ, integers and booleans REG_DWORD (a boolean
// is true for any value but 0), date-times REG_BINARY of 8 bytes holding the
// little-endian double of DateValue/TimeOfDayValue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/host_name.h"
#include "common/language_files.h"
#include "pages/schedule/logic/schedule_rules.h"

namespace tuvora::app {

// The key is kSettingsKey (common/language_files.h): every program and the
// pages shown without the main window read their language there.

namespace setting {
inline constexpr wchar_t kDisplayName[] = L"DisplayName";
inline constexpr wchar_t kVersion[] = L"Version";
inline constexpr wchar_t kLanguage[] = L"Language";
inline constexpr wchar_t kUpdate[] = L"Update";
inline constexpr wchar_t kShowPrimeWindow[] = L"ShowPrimeWindow";
// The schedule's values: schedule::value (pages/schedule/logic/schedule_rules.h).
// The maker's addresses. Read when present, never written: a missing value
// means the built-in address below.
inline constexpr wchar_t kHomePageHost[] = L"HomePageHost";
inline constexpr wchar_t kSupportMailbox[] = L"SupportMailbox";
inline constexpr wchar_t kSearchHost[] = L"SearchHost";
}  // namespace setting

inline constexpr wchar_t kDisplayNameDefault[] = L"Tuvora";
inline constexpr wchar_t kVersionDefault[] = L"3.7";
inline constexpr wchar_t kScheduleDaysDefault[] = L"0000000";
inline constexpr wchar_t kHomePageHostDefault[] = L"www.brivanelabs.com";
inline constexpr wchar_t kSupportMailboxDefault[] = L"support@brivanelabs.com";
inline constexpr wchar_t kSearchHostDefault[] = L"www.google.com";

// The settings key as one registry object sees it. A read answers nothing when
// the value is missing or has another registry type than the one asked for.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::optional<std::wstring> ReadString(std::wstring_view name) = 0;
  virtual std::optional<std::uint32_t> ReadDword(std::wstring_view name) = 0;
  virtual std::optional<double> ReadDateTime(std::wstring_view name) = 0;
  virtual void WriteString(std::wstring_view name, std::wstring_view value) = 0;
  virtual void WriteDword(std::wstring_view name, std::uint32_t value) = 0;
  virtual void WriteDateTime(std::wstring_view name, double value) = 0;
};

// The main program's copies of the schedule values (s_Date is never read: the
// copy is always today's date); the schedule dialog shows and writes them.
using ScheduleCopies = schedule::ScheduleValues;

struct StartupSettings {
  std::int32_t languageId = 1;  // kept as read, even outside 1..6
  bool updatePending = false;   // downloaded files wait in the update folder
  ScheduleCopies schedule;
};

// The start-up walk: every value with a default is read into its copy when it
// is present and readable, else written from the copy, in the table's order
// (DisplayName, Version, Language, ShowPrimeWindow, s_Enable, s_Exec, s_Time,
// s_Day, s_Mode). Update is only read; s_Date is neither read nor written.
// A value of another type, an s_Time that is no date-time or an s_Day that is not seven
// "0"/"1" characters counts as missing and is rewritten from the default.
StartupSettings WalkStartupSettings(SettingsStore& store, double today, double timeOfDay);

// The maker's addresses, from the settings when present and well-formed.
struct MakerAddresses {
  std::wstring homePageHost = kHomePageHostDefault;
  std::wstring supportMailbox = kSupportMailboxDefault;
  std::wstring searchHost = kSearchHostDefault;
};
MakerAddresses ReadMakerAddresses(SettingsStore& store);

// local-part@host with a plain host (IsPlainHostName, common/host_name.h) and
// a local part of letters, digits and ".-_+" only.
bool IsPlainMailbox(std::wstring_view mailbox);

// The web addresses built from the hosts.
std::wstring HomePageUrl(const MakerAddresses& addresses);     // https://host/tuvora/index.html
std::wstring AdvertUrl(const MakerAddresses& addresses);       // https://host/brivane_prime/
std::wstring SupportMailUrl(const MakerAddresses& addresses);  // mailto:mailbox

}  // namespace tuvora::app
