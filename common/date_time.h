// Date-time values as the settings table stores them: whole days since
// 30 December 1899 plus the fraction of the day for the time, held in an
// IEEE 754 double (8 bytes, little-endian in the registry).
#pragma once

#include <cstdint>

namespace tuvora {

struct CivilDateTime {
  int year = 1899;
  int month = 12;  // 1..12
  int day = 30;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Whole days since 30 December 1899 of the date part (the time is ignored).
double DateValue(const CivilDateTime& when);
// The fraction of a day of the time part, 0 <= result < 1 (the date is ignored).
double TimeOfDayValue(const CivilDateTime& when);

}  // namespace tuvora
