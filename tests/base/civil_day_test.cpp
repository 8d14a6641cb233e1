/*
 * Checks the proleptic Gregorian day count in which 1970-01-01 is day 0: fixed dates in both
 * directions, every day from 1800 to 2199 in sequence, the leap rule and month lengths, and a
 * floor division that rounds negative quotients down.
 */
#include "base/civil_day.h"

#include <gtest/gtest.h>

#include <vector>

namespace dlr::base {
namespace {

TEST(CivilDayTest, KnownDatesHaveTheirDayCounts) {
  struct Case {
    CivilDay date;
    std::int64_t days;
  };
  // Years 0 and -1 show the count runs back past year 1 without a gap, since 0-12-31 is one less
  // than 1-1-1; 1899-12-30 sits at -25569.
  const std::vector<Case> cases = {
      {{1970, 1, 1}, 0},      {{1969, 12, 31}, -1},  {{1899, 12, 30}, -25569},
      {{2000, 2, 29}, 11016}, {{2000, 3, 1}, 11017}, {{1, 1, 1}, -719162},
      {{0, 12, 31}, -719163}, {{-1, 3, 1}, -719834}, {{9999, 12, 31}, 2932896},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DaysFromCivil(c.date.year, c.date.month, c.date.day), c.days) << c.days;
    EXPECT_EQ(CivilFromDays(c.days), c.date) << c.days;
  }
}

TEST(CivilDayTest, EveryDayOfFourCenturiesRoundTrips) {
  std::int64_t days = DaysFromCivil(1800, 1, 1);
  for (std::int64_t year = 1800; year < 2200; ++year) {
    for (int month = 1; month <= 12; ++month) {
      // days rises by one with each calendar day, so any skipped or doubled date, including 29
      // February, breaks the chain.
      for (int day = 1; day <= DaysInMonth(year, month); ++day, ++days) {
        ASSERT_EQ(DaysFromCivil(year, month, day), days);
        ASSERT_EQ(CivilFromDays(days), (CivilDay{year, month, day}));
      }
    }
  }
}

TEST(CivilDayTest, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  // Months 0 and 13 give a length of 0 rather than an error.
  EXPECT_EQ(DaysInMonth(2020, 0), 0);
  EXPECT_EQ(DaysInMonth(2020, 13), 0);
}

TEST(CivilDayTest, FloorDivRoundsTowardsNegativeInfinity) {
  EXPECT_EQ(FloorDiv(7, 2), 3);
  EXPECT_EQ(FloorDiv(-7, 2), -4);
  EXPECT_EQ(FloorDiv(-8, 2), -4);
  EXPECT_EQ(FloorDiv(7, -2), -4);
  EXPECT_EQ(FloorDiv(-1, kMsPerDay), -1);
}

}  // namespace
}  // namespace dlr::base
