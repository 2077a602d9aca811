/*
 * Reads the local clock once and turns that one reading into both the settings' date and
 * time-of-day values.
 */
#include "common/win32/program/local_clock.h"

#include <windows.h>

#include "common/date_time.h"

namespace tuvora {

SettingsClock LocalSettingsClock() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  const CivilDateTime now{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
  return {DateValue(now), TimeOfDayValue(now)};
}

}  // namespace tuvora
