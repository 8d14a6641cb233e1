// Dates and times as the table store keeps them: an ftDate is a day number with 0001-01-01 as
// day 1 (proleptic Gregorian calendar), an ftTime the milliseconds since midnight, and an
// ftDateTime the day number times 86 400 000 plus the milliseconds, held in a double. This
// module converts between those numbers and calendar fields and reads ISO date and time texts.
//
// Pure functions without state, safe from any thread, except LocalNowDateTime, which asks ICU
// for the current time and the default time zone. Nothing here throws; a value that has no
// calendar reading gives nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/civil_day.h"

namespace dlr::store {

using base::kMsPerDay;
// Day number of 1970-01-01, the epoch of ICU and of the system clock.
inline constexpr std::int64_t kUnixEpochDayNumber = 719'163;

struct TCivilDate {
  std::int64_t year = 0;
  int month = 0;  // 1 ... 12
  int day = 0;    // 1 ... 31
};

struct TClockTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// A date-time value split into its day number and the milliseconds of that day (0 ... 86 399 999).
struct TDayAndMs {
  std::int64_t day = 0;
  std::int64_t ms = 0;
};

bool IsValidCivilDate(std::int64_t year, int month, int day);
// The day number of a valid date (years 1 ... 9999 and beyond, negative ones included).
std::int64_t DayNumberFromCivil(std::int64_t year, int month, int day);
// The calendar date of a day number, or nothing when the number is too large to have one
// (beyond about ±4.6e18).
std::optional<TCivilDate> CivilFromDayNumber(std::int64_t day_number);

// Hours, minutes, seconds and milliseconds of a time; values outside one day are taken modulo
// a day, so -1 reads as 23:59:59.999.
TClockTime ClockFromMs(std::int64_t ms_of_day);

double DateTimeValue(std::int64_t day_number, std::int64_t ms_of_day);
// Nothing for a value that is not finite or too large for a 64-bit millisecond count.
std::optional<TDayAndMs> SplitDateTime(double date_time);

// "2020-02-04" for a day number of the years 1 ... 9999; nothing for any other day.
std::optional<std::string> IsoDateText(std::int64_t day_number);
// "01:02:03.004" for 0 ... 86 399 999 milliseconds; nothing for any other count.
std::optional<std::string> IsoTimeText(std::int64_t ms_of_day);

// What a date or time text holds: a day number, a time of day, or both.
struct TTemporalText {
  std::optional<std::int64_t> day;
  std::optional<std::int64_t> ms;
};

// Reads "2020-01-02", "10:30", "10:30:00", "10:30:00.250" and a date followed by a blank or "T"
// and a time. The year has four digits, month and day one or two, the hour one or two; the
// fields must form a real date and time. Leading and trailing blanks are ignored.
std::optional<TTemporalText> ReadIsoTemporal(std::string_view text);

// The present moment in the default time zone, as an ftDateTime value.
double LocalNowDateTime();

}  // namespace dlr::store
