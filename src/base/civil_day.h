// Day arithmetic of the proleptic Gregorian calendar, shared by the calendar and the table store,
// which count days from different epochs: both convert through the count of days since
// 1970-01-01 given here and add their own epoch.
//
// Pure constexpr functions; safe from any thread; nothing throws. The caller keeps years within
// about ±2^53 (far beyond any date either user accepts) so that no step overflows.
#pragma once

#include <cstdint>

namespace dlr::base {

inline constexpr std::int64_t kMsPerDay = 86'400'000;

// a / b rounded towards negative infinity (b != 0).
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

constexpr bool IsLeapYear(std::int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Days of a month 1 ... 12; 0 for any other month.
constexpr int DaysInMonth(std::int64_t year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

struct CivilDay {
  std::int64_t year = 0;
  int month = 0;  // 1 ... 12
  int day = 0;    // 1 ... 31
  friend constexpr bool operator==(const CivilDay&, const CivilDay&) = default;
};

// Days from 1970-01-01 to a valid date, by counting 400-year eras from 0000-03-01.
constexpr std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The date that lies days after 1970-01-01 (before it when negative).
constexpr CivilDay CivilFromDays(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  CivilDay date;
  date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = yoe + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

}  // namespace dlr::base
