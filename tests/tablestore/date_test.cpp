/*
 * Tests the store's calendar and clock arithmetic. Day numbers count from 1 January of year 1 as
 * day 1 in the Gregorian calendar, extended backwards with a year 0, and CivilFromDayNumber
 * inverts them. Millisecond counts split into clock fields, floating date-time values split into a
 * day and a millisecond, and ISO-style text reads into an optional day and an optional time. Each
 * conversion is checked both ways where an inverse exists.
 */
#include "tablestore/value/date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace dlr::store {
namespace {

TEST(StoreDateTest, DayNumbersCountFromTheFirstOfJanuaryOfYearOne) {
  struct Case {
    std::int64_t year;
    int month;
    int day;
    std::int64_t number;
  };
  // Year 1 has 365 days, so 2 January of year 2 is day 366. Day 0 is 31 December of year 0, and 1
  // January of year -1 is -730 because year 0 has 366 days.
  const Case cases[] = {
      {1, 1, 1, 1},
      {1, 1, 2, 2},
      {1, 12, 31, 365},
      {2, 1, 1, 366},
      {1899, 12, 30, 693'594},
      {1900, 3, 1, 693'655},
      {1970, 1, 1, 719'163},
      {2000, 2, 29, 730'179},
      {2020, 1, 2, 737'426},
      {0, 12, 31, 0},
      {-1, 1, 1, -730},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumberFromCivil(c.year, c.month, c.day), c.number) << c.year << "-" << c.month;
    const auto back = CivilFromDayNumber(c.number);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->year, c.year);
    EXPECT_EQ(back->month, c.month);
    EXPECT_EQ(back->day, c.day);
  }
}

TEST(StoreDateTest, EveryDayOfFourCenturiesRoundTrips) {
  // The span 1800 to 2200 covers the non-leap centuries 1800, 1900, 2100 and 2200 as well as the
  // leap year 2000.
  const std::int64_t first = DayNumberFromCivil(1800, 1, 1);
  const std::int64_t last = DayNumberFromCivil(2200, 12, 31);
  for (std::int64_t n = first; n <= last; ++n) {
    const auto d = CivilFromDayNumber(n);
    // ASSERT stops at the first bad day instead of reporting thousands of failures.
    ASSERT_TRUE(d && IsValidCivilDate(d->year, d->month, d->day)) << n;
    ASSERT_EQ(DayNumberFromCivil(d->year, d->month, d->day), n);
  }
}

TEST(StoreDateTest, ValidDatesAndExtremeDayNumbers) {
  EXPECT_TRUE(IsValidCivilDate(2000, 2, 29));
  EXPECT_FALSE(IsValidCivilDate(1900, 2, 29));
  EXPECT_FALSE(IsValidCivilDate(2021, 4, 31));
  EXPECT_FALSE(IsValidCivilDate(2021, 13, 1));
  EXPECT_FALSE(IsValidCivilDate(2021, 0, 1));
  EXPECT_FALSE(IsValidCivilDate(2021, 1, 0));
  // Day numbers at the int64 limits give no date rather than a wrapped one, while the int32
  // maximum still maps to a date.
  EXPECT_FALSE(CivilFromDayNumber(std::numeric_limits<std::int64_t>::max()).has_value());
  EXPECT_FALSE(CivilFromDayNumber(std::numeric_limits<std::int64_t>::min()).has_value());
  EXPECT_TRUE(CivilFromDayNumber(std::numeric_limits<std::int32_t>::max()).has_value());
}

TEST(StoreDateTest, ClockAndDateTimeSplits) {
  // 37,845,123 ms is 36,000,000 (10 h) plus 1,800,000 (30 min) plus 45,000 (45 s) plus 123 ms.
  const TClockTime t = ClockFromMs(37'845'123);
  EXPECT_EQ(t.hour, 10);
  EXPECT_EQ(t.minute, 30);
  EXPECT_EQ(t.second, 45);
  EXPECT_EQ(t.millisecond, 123);
  // Negative counts wrap to the previous day: -1 ms becomes 23:59:59.999.
  const TClockTime before_midnight = ClockFromMs(-1);
  EXPECT_EQ(before_midnight.hour, 23);
  EXPECT_EQ(before_midnight.millisecond, 999);

  const auto split = SplitDateTime(DateTimeValue(737'426, 37'800'000));
  ASSERT_TRUE(split.has_value());
  EXPECT_EQ(split->day, 737'426);
  EXPECT_EQ(split->ms, 37'800'000);
  // The value counts milliseconds and is floored to the day, so -1.0 is the last millisecond of
  // day -1, not midnight of day -1.
  const auto negative = SplitDateTime(-1.0);
  ASSERT_TRUE(negative.has_value());
  EXPECT_EQ(negative->day, -1);
  EXPECT_EQ(negative->ms, kMsPerDay - 1);
  // NaN, infinity and 1e19 are refused; 1e19 is beyond the int64 range of about 9.22e18.
  EXPECT_FALSE(SplitDateTime(std::nan("")).has_value());
  EXPECT_FALSE(SplitDateTime(HUGE_VAL).has_value());
  EXPECT_FALSE(SplitDateTime(1e19).has_value());
}

TEST(StoreDateTest, ReadsIsoDatesAndTimes) {
  const std::int64_t day = DayNumberFromCivil(2020, 1, 2);
  struct Case {
    std::string text;
    std::optional<std::int64_t> day;
    std::optional<std::int64_t> ms;
  };
  // A date alone, a time alone, or both joined by spaces or T. Outer spaces are trimmed, and
  // single-digit month, day and hour are accepted, but the minute always has two digits.
  const Case cases[] = {
      {"2020-01-02", day, {}},
      {" 2020-1-2 ", day, {}},
      {"10:30", {}, 37'800'000},
      {"9:05", {}, 32'700'000},
      {"10:30:15", {}, 37'815'000},
      {"10:30:15.25", {}, 37'815'250},
      {"23:59:59.999", {}, kMsPerDay - 1},
      {"2020-01-02 10:30", day, 37'800'000},
      {"2020-01-02T10:30:00", day, 37'800'000},
      {"2020-01-02   00:00", day, 0},
  };
  for (const Case& c : cases) {
    const auto r = ReadIsoTemporal(c.text);
    ASSERT_TRUE(r.has_value()) << c.text;
    EXPECT_EQ(r->day, c.day) << c.text;
    EXPECT_EQ(r->ms, c.ms) << c.text;
  }
  // Among the refusals: hour 24, minute or second 60, a one-digit minute, a fraction with no
  // digits, a date with only an hour, a time before a date, a signed year, and a two-digit year.
  for (const char* bad : {"", "2020", "20-01-02", "2020-13-01", "2021-02-29", "2020-01-02x",
                          "24:00", "10:60", "10:30:60", "10:3", "10:30:15.", "2020-01-02 10",
                          "10:30 2020-01-02", "-2020-01-02", "甲子"}) {
    EXPECT_FALSE(ReadIsoTemporal(bad).has_value()) << bad;
  }
}

// The clock is not fixed, so only a plausible range is checked.
TEST(StoreDateTest, NowIsAPlausibleDateTime) {
  const auto split = SplitDateTime(LocalNowDateTime());
  ASSERT_TRUE(split.has_value());
  EXPECT_GT(split->day, DayNumberFromCivil(2020, 1, 1));
  EXPECT_LT(split->day, DayNumberFromCivil(2200, 1, 1));
}

}  // namespace
}  // namespace dlr::store
