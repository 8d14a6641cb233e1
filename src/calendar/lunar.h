// The Chinese lunar calendar of 1901-2050, from a fixed table of one 4-byte descriptor per
// Gregorian year; no astronomy at run time.
//
// Every result passes through the lunar date code: month * 100 + day for an ordinary month,
// -(month * 100 + day) in a leap month, 0 outside 1901-2050. For code 0 the texts are empty.
// Only the date part of a TDateTime is used. Pure functions over constant data; safe from any
// thread; nothing here throws.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "calendar/date_time.h"

namespace dlr::calendar {

inline constexpr int kLunarFirstYear = 1901;
inline constexpr int kLunarLastYear = 2050;

// One descriptor per year 1901..2050, four bytes each: byte 0 bit 7 the month in progress on
// 1 January (1 = 腊月, 0 = 冬月), bits 0-6 its day; bytes 1-2 a big-endian mask of the lengths of
// the 16 months of the run (set = 30 days); byte 3 the month followed by a leap month, 0 none.
extern const std::array<std::uint32_t, kLunarLastYear - kLunarFirstYear + 1> LunarYearTable;

// Month names 1..12 and day names 1..30 (index 0 is empty).
extern const std::array<const char*, 13> CnMonthNames;
extern const std::array<const char*, 31> CnDayNames;

int GetDayOfYear(TDateTime d);
int GetLunarDate(TDateTime d);
// The month text (正月, 冬月, 闰四 ...) and, through month_num, the month number (negative in a
// leap month, 0 outside the table).
std::string GetLunarMonth(int& month_num, TDateTime d);
std::string GetLunarDay(TDateTime d);
std::string GetLunarMonthText(TDateTime d);
std::string GetLunarText(TDateTime d);

}  // namespace dlr::calendar
