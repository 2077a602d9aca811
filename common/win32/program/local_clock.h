// The local clock as the settings store dates and times (common/date_time.h):
// the main program's start-up walk and the scheduler's due decision read it.
#pragma once

namespace tuvora {

// Today's date and the present time of day in the settings' date-time form,
// taken from one reading of the clock.
struct SettingsClock {
  double today = 0;
  double timeOfDay = 0;
};
SettingsClock LocalSettingsClock();

}  // namespace tuvora
