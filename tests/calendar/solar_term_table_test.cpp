#include "calendar/solar_term_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "calendar/date_time.h"

namespace dlr::calendar {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;

std::int64_t Term(int year, int k) {
  return kSolarTermSeconds[year - kSolarTermFirstYear][k];
}

// Seconds since 1899-12-30 00:00 of a text such as "1950-01-06 05:39".
std::int64_t SecondsOf(const std::string& text) {
  return ToMilliseconds(ParseIsoMoment(text)) / 1'000;
}

std::string Show(std::int64_t seconds) {
  return FormatIsoMoment(FromMilliseconds(seconds * 1'000));
}

CivilDate DateOf(std::int64_t seconds) {
  // Every moment of the table lies after the epoch, so division truncates to the day.
  return CivilFromDayNumber(seconds / kSecondsPerDay);
}

// Published almanac rows, in term order 小寒 ... 冬至, "MM-DD HH:MM[:SS]" or "MM-DD".
const std::vector<std::string> k1950Row = {
    "01-06 05:39", "01-20 23:00", "02-04 17:21", "02-19 13:18", "03-06 11:36", "03-21 12:36",
    "04-05 16:45", "04-20 00:00", "05-06 10:25", "05-21 23:28", "06-06 14:52", "06-22 07:37",
    "07-08 01:14", "07-23 18:30", "08-08 10:56", "08-23 01:24", "09-08 13:34", "09-23 22:44",
    "10-09 04:52", "10-24 07:45", "11-08 07:44", "11-23 05:03", "12-08 00:22", "12-22 18:14"};
const std::vector<std::string> k2000Row = {
    "01-06 09:00:42", "01-21 02:23:03", "02-04 20:40:24", "02-19 16:33:18", "03-05 14:42:40",
    "03-20 15:35:15", "04-04 19:31:58", "04-20 02:39:30", "05-05 12:50:10", "05-21 01:49:24",
    "06-05 16:58:34", "06-21 09:47:43", "07-07 03:13:56", "07-22 20:42:41", "08-07 13:02:59",
    "08-23 03:48:31", "09-07 15:59:10", "09-23 01:27:35", "10-08 07:38:13", "10-23 10:47:28",
    "11-07 10:48:04", "11-22 08:19:20", "12-07 03:37:02", "12-21 21:37:26"};
const std::vector<std::string> k2030Row = {"01-05", "01-20", "02-04", "02-18", "03-05", "03-20",
                                           "04-05", "04-20", "05-05", "05-21", "06-05", "06-21",
                                           "07-07", "07-23", "08-07", "08-23", "09-07", "09-23",
                                           "10-08", "10-23", "11-07", "11-22", "12-07", "12-22"};

TEST(SolarTermTableTest, SingleSamplesAgreeAtTheirPrecision) {
  // 1984 立春 to the minute (the year pillar turns between 23:18 and 23:20).
  const std::int64_t lichun_1984 = Term(1984, 2);
  EXPECT_EQ((lichun_1984 + 30) / 60 * 60, SecondsOf("1984-02-04 23:19")) << Show(lichun_1984);
  // 2050 立春 by its own date: a moment late in the evening still belongs to that day.
  EXPECT_EQ(DateOf(Term(2050, 2)), (CivilDate{2050, 2, 3})) << Show(Term(2050, 2));
}

TEST(SolarTermTableTest, SamplesThatAstronomyDisprovesHoldTheComputedMoments) {
  struct Case {
    int year;
    int k;
    const char* computed;
  };
  // The almanac prints 1900 小寒 as 01-06 03:08 and 立春 as 02-04 14:58: both more than an hour
  // late, far beyond any uncertainty of the Sun's position or of Delta-T in 1900. It prints 2020
  // 立春 as 17:03:12, as a Delta-T some 8 s larger than observed would give (forecasts made
  // years earlier ran that high); the observed 69.36 s puts it at 17:03:19.7.
  const Case cases[] = {
      {1900, 0, "1900-01-06 02:03:57"},
      {1900, 2, "1900-02-04 13:51:30"},
      {2020, 2, "2020-02-04 17:03:20"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Term(c.year, c.k), SecondsOf(c.computed))
        << c.year << " term " << c.k << " is " << Show(Term(c.year, c.k));
  }
}

TEST(SolarTermTableTest, Row2000AgreesWithinTwoSeconds) {
  for (int k = 0; k < kSolarTermsPerYear; ++k) {
    const std::int64_t printed = SecondsOf("2000-" + k2000Row[k]);
    EXPECT_LE(std::llabs(Term(2000, k) - printed), 2)
        << "term " << k << ": " << Show(Term(2000, k)) << " vs " << k2000Row[k];
  }
}

TEST(SolarTermTableTest, Row1950AgreesWithinAMinuteExceptItsTwoMisprintedDates) {
  // The almanac's 1950 minutes run up to about a minute later than the Sun. Two entries carry a
  // wrong date as well: 谷雨 is printed 04-20 00:00 for a moment just before midnight at the end of
  // that day, and 处暑 08-23 for a moment on 08-24; those two are held at our moments.
  const int kGuyu = 7;
  const int kChushu = 15;
  EXPECT_EQ(Term(1950, kGuyu), SecondsOf("1950-04-20 23:59:05")) << Show(Term(1950, kGuyu));
  EXPECT_EQ(Term(1950, kChushu), SecondsOf("1950-08-24 01:23:09")) << Show(Term(1950, kChushu));

  for (int k = 0; k < kSolarTermsPerYear; ++k) {
    if (k == kGuyu || k == kChushu) continue;
    const std::int64_t to_minute = (Term(1950, k) + 30) / 60 * 60;
    const std::int64_t printed = SecondsOf("1950-" + k1950Row[k]);
    EXPECT_LE(std::llabs(to_minute - printed), 60)
        << "term " << k << ": " << Show(Term(1950, k)) << " vs " << k1950Row[k];
  }
}

TEST(SolarTermTableTest, Row2030FallsOnThePrintedDates) {
  for (int k = 0; k < kSolarTermsPerYear; ++k) {
    // The date of the moment itself, not of the moment rounded to a day.
    EXPECT_EQ(DateOf(Term(2030, k)), DateOf(SecondsOf("2030-" + k2030Row[k])))
        << "term " << k << ": " << Show(Term(2030, k)) << " vs " << k2030Row[k];
  }
}

TEST(SolarTermTableTest, EveryTermFallsInItsOwnGregorianMonth) {
  for (int year = kSolarTermFirstYear; year <= kSolarTermLastYear; ++year) {
    for (int k = 0; k < kSolarTermsPerYear; ++k) {
      const CivilDate date = DateOf(Term(year, k));
      EXPECT_EQ(date.year, year) << year << " term " << k;
      EXPECT_EQ(date.month, k / 2 + 1) << year << " term " << k << " " << Show(Term(year, k));
    }
  }
}

TEST(SolarTermTableTest, TermsIncreaseFourteenToSixteenDaysApartAcrossYears) {
  // Runs through the year boundaries too: 冬至 to the next 小寒 is a step like any other.
  std::int64_t previous = Term(kSolarTermFirstYear, 0);
  for (int year = kSolarTermFirstYear; year <= kSolarTermLastYear; ++year) {
    for (int k = year == kSolarTermFirstYear ? 1 : 0; k < kSolarTermsPerYear; ++k) {
      const std::int64_t gap = Term(year, k) - previous;
      EXPECT_GE(gap, 14 * kSecondsPerDay) << year << " term " << k;
      EXPECT_LE(gap, 16 * kSecondsPerDay) << year << " term " << k;
      previous = Term(year, k);
    }
  }
}

}  // namespace
}  // namespace dlr::calendar
