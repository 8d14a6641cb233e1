// Moments as the whole program passes them: a TDateTime is a double counting days since
// 1899-12-30 00:00, its fraction the time of day, in China Standard Time (the time scale of the
// calendar tables). This module converts between that form and civil dates and times.
//
// Decoding is exact: a moment is first rounded to the millisecond and then split with integer
// arithmetic, so 01:00:00 never decodes as 00:59:59.999 (and so never falls into the previous
// double hour). Pure functions, no state; safe from any thread. Nothing here throws except
// ParseIsoMoment, which reports a malformed text with std::invalid_argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/civil_day.h"

namespace dlr::calendar {

using TDateTime = double;

using base::kMsPerDay;

struct CivilDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

struct CivilDateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
  int millisecond = 0;
  friend bool operator==(const CivilDateTime&, const CivilDateTime&) = default;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12
bool IsValidDate(int year, int month, int day);

// Day count since 1899-12-30 of a civil date (proleptic Gregorian); the date need not be valid
// for the arithmetic, but callers check IsValidDate first where it matters.
std::int64_t DayNumber(int year, int month, int day);
CivilDate CivilFromDayNumber(std::int64_t day_number);

// The moment rounded to whole milliseconds since 1899-12-30 00:00.
std::int64_t ToMilliseconds(TDateTime moment);
TDateTime FromMilliseconds(std::int64_t ms);

TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0);
CivilDateTime DecodeDateTime(TDateTime moment);

// "YYYY-MM-DDTHH:MM:SS" (seconds truncated from the millisecond-rounded moment).
std::string FormatIsoMoment(TDateTime moment);
// "YYYY-MM-DD".
std::string FormatIsoDate(TDateTime moment);

// Reads "YYYY-MM-DD", "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS" (a space may replace the T).
// Throws std::invalid_argument naming the text when it is not such a moment or not a valid date.
TDateTime ParseIsoMoment(std::string_view text);

// The machine's local wall-clock time now.
TDateTime Now();

}  // namespace dlr::calendar
