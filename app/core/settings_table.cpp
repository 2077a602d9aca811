/*
 * Reads the shared settings at start-up and the maker's addresses. Each KeepOrWrite helper either
 * copies a stored value into its copy or, when the value is missing, of another type or rejected,
 * writes the copy's default back, so after the walk every value it handles exists in the store.
 * Address values are only read, and a malformed one leaves the built-in default.
 */
#include "app/core/settings_table.h"

#include "common/host_name.h"
#include "common/limits.h"
#include "pages/schedule/logic/schedule_rules.h"

namespace tuvora::app {
namespace {

bool IsScheduleDays(std::wstring_view days) {
  if (days.size() != schedule::kDayCount) return false;
  for (wchar_t c : days) {
    // "0100010" passes; "0100" or "01x0010" does not.
    if (c != L'0' && c != L'1') return false;
  }
  return true;
}

void KeepOrWriteString(SettingsStore& store, std::wstring_view name, std::wstring& copy,
                       bool (*acceptable)(std::wstring_view)) {
  // With no check given, any string read is kept.
  if (auto value = store.ReadString(name); value && (!acceptable || acceptable(*value))) {
    copy = *value;
  } else {
    store.WriteString(name, copy);
  }
}

void KeepOrWriteBool(SettingsStore& store, std::wstring_view name, bool& copy) {
  if (auto value = store.ReadDword(name)) {
    // Any value but 0 counts as true, 2 included.
    copy = *value != 0;
  } else {
    store.WriteDword(name, copy ? 1 : 0);
  }
}

void KeepOrWriteInt(SettingsStore& store, std::wstring_view name, std::int32_t& copy) {
  if (auto value = store.ReadDword(name)) {
    // Kept as read, with no range check.
    copy = static_cast<std::int32_t>(*value);
  } else {
    store.WriteDword(name, static_cast<std::uint32_t>(copy));
  }
}

void KeepOrWriteDateTime(SettingsStore& store, std::wstring_view name, double& copy) {
  if (auto value = store.ReadDateTime(name); value && schedule::IsDateTime(*value)) {
    copy = *value;
  } else {
    store.WriteDateTime(name, copy);
  }
}

bool IsAsciiAlnum(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

}  // namespace

StartupSettings WalkStartupSettings(SettingsStore& store, double today, double timeOfDay) {
  StartupSettings s;
  // The date copy is always today; the time starts as now and is replaced by a stored s_Time that
  // passes IsDateTime.
  s.schedule.date = today;
  s.schedule.time = timeOfDay;

  // DisplayName, Version and ShowPrimeWindow are only created when missing; their stored values
  // are not copied out.
  if (!store.ReadString(setting::kDisplayName)) store.WriteString(setting::kDisplayName, kDisplayNameDefault);
  if (!store.ReadString(setting::kVersion)) store.WriteString(setting::kVersion, kVersionDefault);
  KeepOrWriteInt(store, setting::kLanguage, s.languageId);
  // A missing Update leaves updatePending false and is not written.
  if (auto update = store.ReadDword(setting::kUpdate)) s.updatePending = *update != 0;
  if (!store.ReadDword(setting::kShowPrimeWindow)) store.WriteDword(setting::kShowPrimeWindow, 1);
  KeepOrWriteBool(store, schedule::value::kEnabled, s.schedule.enabled);
  KeepOrWriteBool(store, schedule::value::kDone, s.schedule.done);
  KeepOrWriteDateTime(store, schedule::value::kTime, s.schedule.time);
  KeepOrWriteString(store, schedule::value::kDays, s.schedule.days, IsScheduleDays);
  KeepOrWriteInt(store, schedule::value::kMode, s.schedule.mode);
  return s;
}

bool IsPlainMailbox(std::wstring_view mailbox) {
  const auto at = mailbox.find(L'@');
  // "@host" fails with the at sign at 0, and a local part longer than kMaxMailboxLocalPart
  // characters fails.
  if (at == std::wstring_view::npos || at == 0 || at > limits::kMaxMailboxLocalPart) return false;
  for (wchar_t c : mailbox.substr(0, at)) {
    if (!IsAsciiAlnum(c) && c != L'.' && c != L'-' && c != L'_' && c != L'+') return false;
  }
  // Everything after the first at sign must pass as a plain host, so a second at sign goes to
  // IsPlainHostName.
  return IsPlainHostName(mailbox.substr(at + 1));
}

MakerAddresses ReadMakerAddresses(SettingsStore& store) {
  MakerAddresses a;
  if (auto v = store.ReadString(setting::kHomePageHost); v && IsPlainHostName(*v)) a.homePageHost = *v;
  if (auto v = store.ReadString(setting::kSupportMailbox); v && IsPlainMailbox(*v)) a.supportMailbox = *v;
  if (auto v = store.ReadString(setting::kSearchHost); v && IsPlainHostName(*v)) a.searchHost = *v;
  return a;
}

std::wstring HomePageUrl(const MakerAddresses& addresses) {
  return L"https://" + addresses.homePageHost + L"/tuvora/index.html";
}

std::wstring AdvertUrl(const MakerAddresses& addresses) {
  return L"https://" + addresses.homePageHost + L"/brivane_prime/";
}

std::wstring SupportMailUrl(const MakerAddresses& addresses) { return L"mailto:" + addresses.supportMailbox; }

}  // namespace tuvora::app
