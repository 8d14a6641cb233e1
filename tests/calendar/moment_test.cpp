/*
 * Checks the four pillars a TSSObject derives from a moment: the year turns at the exact 立春
 * moment, the month at the term moments, and the day and hour pillars run an hour ahead of the
 * clock. PillarsAt returns year, month, day and hour texts in that order. The file also covers the
 * moment's terms and ten-day group, pillar setters that recompute dependent stems, the packed
 * pillar number, the shared display flag, and the refusal of moments outside the tables.
 */
#include "calendar/moment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calendar/solar_terms.h"

namespace dlr::calendar {
namespace {

std::vector<std::string> PillarsAt(TDateTime t) {
  TSSObject m;
  m.SetDateTime(t);
  return {JiaziText(m.NianZhu()), JiaziText(m.YueZhu()), JiaziText(m.RiZhu()),
          JiaziText(m.ShiZhu())};
}

TEST(MomentTest, PillarsAroundTheTermsAndMidnight) {
  struct Case {
    TDateTime t;
    const char* year;
    const char* month;
    const char* day;
    const char* hour;
  };
  const std::vector<Case> cases = {
      // The year turns at the exact moment of 立春 (2020: 17:03:20), not at the lunar new year.
      {EncodeDateTime(2020, 2, 4, 17, 3), "己亥", "丁丑", "丁丑", "己酉"},
      {EncodeDateTime(2020, 2, 4, 17, 4), "庚子", "戊寅", "丁丑", "己酉"},
      {EncodeDateTime(1984, 2, 4, 23, 18), "癸亥", "乙丑", "己巳", "甲子"},
      {EncodeDateTime(1984, 2, 4, 23, 20), "甲子", "丙寅", "己巳", "甲子"},
      // 1 January before and after 小寒 (2021: 01-05 11:23): 子 and 丑 month of the old year.
      {EncodeDateTime(2021, 1, 1, 12), "庚子", "戊子", "己酉", "庚午"},
      {EncodeDateTime(2021, 1, 5, 12), "庚子", "己丑", "癸丑", "戊午"},
      // Day and hour pillars run one hour ahead of the clock.
      {EncodeDateTime(2000, 1, 1, 0, 0), "己卯", "丙子", "戊午", "壬子"},
      {EncodeDateTime(1999, 12, 31, 23, 0), "己卯", "丙子", "戊午", "壬子"},
      {EncodeDateTime(1999, 12, 31, 22, 59), "己卯", "丙子", "丁巳", "辛亥"},
      {EncodeDateTime(1900, 1, 1, 12), "己亥", "丙子", "甲戌", "庚午"},
  };
  for (const Case& c : cases) {
    const auto p = PillarsAt(c.t);
    EXPECT_EQ(p[0], c.year) << FormatIsoMoment(c.t);
    EXPECT_EQ(p[1], c.month) << FormatIsoMoment(c.t);
    EXPECT_EQ(p[2], c.day) << FormatIsoMoment(c.t);
    EXPECT_EQ(p[3], c.hour) << FormatIsoMoment(c.t);
  }
}

TEST(MomentTest, TheMomentOfATermAlreadyBelongsToTheNewMonth) {
  for (const int year : {1950, 2000, 2030, 2051}) {
    // Year 2051 is included; one second before the term the month is still 丑.
    const TDateTime jie = SolarTerm(year, 2);  // 立春
    TSSObject m;
    m.SetDateTime(jie);
    EXPECT_EQ(m.YueZhu().Zhi.Name, "寅") << year;
    m.SetDateTime(FromMilliseconds(ToMilliseconds(jie) - 1000));
    EXPECT_EQ(m.YueZhu().Zhi.Name, "丑") << year;
  }
}

TEST(MomentTest, FirstMinuteOfEveryDoubleHour) {
  const char* branches[] = {"子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌", "亥"};
  for (int h = 0; h < 24; ++h) {
    TSSObject m;
    m.SetDateTime(EncodeDateTime(2021, 6, 15, h, 0));
    // The double-hour of h is ((h + 1) / 2) % 12: 23 and 0 give 子, and 1 and 2 give 丑, so each
    // double-hour begins on an odd hour.
    EXPECT_EQ(m.ShiZhu().Zhi.Name, branches[((h + 1) / 2) % 12]) << h;
    m.SetDateTime(EncodeDateTime(2021, 6, 15, h, 59, 59));
    EXPECT_EQ(m.ShiZhu().Zhi.Name, branches[((h + 1) / 2) % 12]) << h;
  }
}

TEST(MomentTest, TermsOfTheGregorianMonthAndTheXun) {
  TSSObject m;
  m.SetDateTime(EncodeDateTime(2020, 2, 4, 17, 4));
  // For a February moment, Jie is term 2 and Qi is term 3 of that year; 丁丑 is position 14, so its
  // group begins at 甲戌 (11).
  EXPECT_EQ(FormatIsoMoment(m.Jie()), FormatIsoMoment(SolarTerm(2020, 2)));
  EXPECT_EQ(FormatIsoMoment(m.Qi()), FormatIsoMoment(SolarTerm(2020, 3)));
  EXPECT_EQ(JiaziText(m.Xun()), "甲戌");  // 丁丑 day
  EXPECT_EQ(GetXunKong(m.Xun()), "申酉");
}

TEST(MomentTest, XunIsEmptyUntilTheMomentIsFirstWritten) {
  TSSObject m;
  EXPECT_EQ(m.Xun().Gan.Number, 0);
  EXPECT_TRUE(m.Xun().Zhi.Name.empty());
  m.SetDateTime(EncodeDateTime(2020, 1, 1));
  EXPECT_EQ(m.Xun().Gan.Name, "甲");
}

TEST(MomentTest, LunarTextIsOfTheMomentPlusOneHour) {
  TSSObject m;
  // 23:30 already counts as the next day, 2020-01-25, which is the first day of the lunar year.
  m.SetDateTime(EncodeDateTime(2020, 1, 24, 23, 30));
  EXPECT_EQ(m.CnDate(), "正月初一");
  m.SetDateTime(EncodeDateTime(2020, 1, 24, 22, 59));
  EXPECT_EQ(m.CnDate(), "腊月三十");
}

TEST(MomentTest, PillarWritesKeepDependentStemsConsistent) {
  TSSObject m;
  m.SetDateTime(EncodeDateTime(2022, 3, 1, 12));  // 壬寅 year, 壬寅 month
  m.SetYueZhu(GetJiazi(15));                      // 戊寅: only the branch counts
  // A new year pillar recomputes the month stem from it: a 甲 year turns the 寅 month into 丙寅.
  m.SetNianZhu(GetJiazi(1));                      // 甲子 year
  EXPECT_EQ(JiaziText(m.YueZhu()), "丙寅");
  m.SetYueZhu(GetJiazi(13));  // any stem with 子
  EXPECT_EQ(JiaziText(m.YueZhu()), "丙子");
  m.SetShiZhu(GetJiazi(7));  // 庚午: only the branch counts
  // The hour stem likewise follows the day: a 甲 day turns the 午 hour into 庚午.
  m.SetRiZhu(GetJiazi(1));
  EXPECT_EQ(JiaziText(m.ShiZhu()), "庚午");
}

TEST(MomentTest, SizhuNumberPacksCyclePositions) {
  TSSObject m;
  // Two decimal digits per pillar in year, month, day, hour order: 01 03 05 12. Zero puts every
  // pillar at position 0, which is 癸亥 and reads back as 60 each.
  m.SetSizhuNumber(1030512);
  EXPECT_EQ(m.SizhuNumber(), 1030512);
  EXPECT_EQ(m.SizhuString(), "甲子 丙寅 戊辰 乙亥");
  m.SetSizhuNumber(0);
  EXPECT_EQ(m.SizhuString(), "癸亥 癸亥 癸亥 癸亥");
  EXPECT_EQ(m.SizhuNumber(), 60606060);
}

TEST(MomentTest, PillarTextFollowsTheSharedFlag) {
  // The settings are shared, so a flag set after construction still changes the text.
  auto settings = std::make_shared<CalendarSettings>();
  TSSObject m(settings);
  m.SetSizhuNumber(1030512);
  settings->DisplaySizhuYMDH = true;
  EXPECT_EQ(m.SizhuString(), "甲子年 丙寅月 戊辰日 乙亥时");
}

TEST(MomentTest, MomentsOutsideTheTablesAreRefusedAndChangeNothing) {
  TSSObject m;
  const TDateTime good = EncodeDateTime(2020, 5, 5, 10);
  m.SetDateTime(good);
  const int packed = m.SizhuNumber();
  // Both out-of-range moments throw CalendarRangeError and leave the stored moment and pillars
  // unchanged; the last minute of 2051 and the first of 1900 are accepted.
  for (const TDateTime bad : {EncodeDateTime(1899, 12, 31, 12), EncodeDateTime(2052, 1, 1)}) {
    EXPECT_THROW(m.SetDateTime(bad), CalendarRangeError);
    EXPECT_EQ(m.DateTime(), good);
    EXPECT_EQ(m.SizhuNumber(), packed);
  }
  EXPECT_NO_THROW(m.SetDateTime(EncodeDateTime(2051, 12, 31, 23, 59)));
  EXPECT_NO_THROW(m.SetDateTime(EncodeDateTime(1900, 1, 1)));
}

}  // namespace
}  // namespace dlr::calendar
