#include "calendar/lunar.h"

#include <gtest/gtest.h>

#include <vector>

#include "calendar/date_time.h"

namespace dlr::calendar {
namespace {

struct LunarCase {
  int y, m, d;
  int code;
  const char* text;
};

TEST(LunarTest, DateCodesAndTexts) {
  const std::vector<LunarCase> cases = {
      {1901, 1, 1, 1111, "冬月十一"},
      {2020, 1, 24, 1230, "腊月三十"},
      {2020, 1, 25, 101, "正月初一"},
      {2000, 2, 5, 101, "正月初一"},
      {2020, 5, 22, 430, "四月三十"},
      {2020, 5, 23, -401, "闰四初一"},
      {2020, 6, 20, -429, "闰四廿九"},
      {2020, 6, 21, 501, "五月初一"},
      {1984, 11, 23, -1001, "闰十初一"},
      {1984, 12, 21, -1029, "闰十廿九"},
      // A leap month that spans New Year, found through the look-back into the previous year.
      {2033, 12, 22, -1101, "闰冬初一"},
      {2034, 1, 1, -1111, "闰冬十一"},
      {2034, 1, 19, -1129, "闰冬廿九"},
      {2034, 1, 20, 1201, "腊月初一"},
      {2034, 2, 19, 101, "正月初一"},
      {2050, 12, 31, 1118, "冬月十八"},
      {1900, 12, 31, 0, ""},
      {2051, 1, 1, 0, ""},
  };
  for (const LunarCase& c : cases) {
    const TDateTime d = EncodeDateTime(c.y, c.m, c.d, 12);
    EXPECT_EQ(GetLunarDate(d), c.code) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(GetLunarText(d), c.text) << c.y << "-" << c.m << "-" << c.d;
  }
}

// Two descriptors were corrected so that months begin on the day of the new moon in China
// Standard Time; the neighbouring months move with them and nothing else does.
TEST(LunarTest, CorrectedYearsBeginMonthsOnTheNewMoonDay) {
  const std::vector<LunarCase> cases = {
      {1989, 7, 31, 629, "六月廿九"}, {1989, 8, 1, 630, "六月三十"},  {1989, 8, 2, 701, "七月初一"},
      {1989, 8, 30, 729, "七月廿九"}, {1989, 8, 31, 801, "八月初一"}, {2013, 6, 7, 429, "四月廿九"},
      {2013, 6, 8, 501, "五月初一"},  {2013, 6, 12, 505, "五月初五"}, {2013, 7, 7, 530, "五月三十"},
      {2013, 7, 8, 601, "六月初一"},
  };
  for (const LunarCase& c : cases) {
    const TDateTime d = EncodeDateTime(c.y, c.m, c.d);
    EXPECT_EQ(GetLunarDate(d), c.code) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(GetLunarText(d), c.text);
  }
}

TEST(LunarTest, MonthTextAndNumber) {
  int month = 0;
  EXPECT_EQ(GetLunarMonth(month, EncodeDateTime(2020, 5, 23)), "闰四");
  EXPECT_EQ(month, -4);
  EXPECT_EQ(GetLunarMonth(month, EncodeDateTime(2020, 1, 24)), "腊月");
  EXPECT_EQ(month, 12);
  EXPECT_EQ(GetLunarMonth(month, EncodeDateTime(1900, 6, 1)), "");
  EXPECT_EQ(month, 0);
  EXPECT_EQ(GetLunarDay(EncodeDateTime(2020, 5, 23)), "初一");
  EXPECT_EQ(GetLunarMonthText(EncodeDateTime(2020, 1, 25)), "正月");
}

TEST(LunarTest, DayOfYear) {
  EXPECT_EQ(GetDayOfYear(EncodeDateTime(2020, 1, 1)), 1);
  EXPECT_EQ(GetDayOfYear(EncodeDateTime(2020, 12, 31)), 366);
  EXPECT_EQ(GetDayOfYear(EncodeDateTime(1900, 3, 1)), 60);
}

// Every date of the table's range has a code whose day follows the previous date's day, or
// begins a new month after a 29th or 30th.
TEST(LunarTest, EveryDateContinuesThePreviousOne) {
  int previous = GetLunarDate(EncodeDateTime(1901, 1, 1));
  for (std::int64_t day = DayNumber(1901, 1, 2); day <= DayNumber(2050, 12, 31); ++day) {
    const int code = GetLunarDate(static_cast<double>(day));
    const int prev_day = std::abs(previous) % 100;
    const int cur_day = std::abs(code) % 100;
    ASSERT_NE(code, 0) << day;
    ASSERT_GE(cur_day, 1);
    ASSERT_LE(cur_day, 30);
    if (cur_day == 1) {
      ASSERT_TRUE(prev_day == 29 || prev_day == 30) << FormatIsoDate(static_cast<double>(day));
    } else {
      ASSERT_EQ(cur_day, prev_day + 1) << FormatIsoDate(static_cast<double>(day));
      ASSERT_EQ(code / 100, previous / 100) << FormatIsoDate(static_cast<double>(day));
    }
    previous = code;
  }
}

}  // namespace
}  // namespace dlr::calendar
