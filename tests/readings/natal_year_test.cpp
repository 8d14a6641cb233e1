/*
 * Tests the natal-year readings. The natal pair (NianMing) is the cycle pair of the lunar year of
 * birth. The walking pair (XingNian) starts at 丙寅 for a man and 壬申 for a woman in the birth year,
 * then moves one step per year, forward for a man and backward for a woman. Lunar new year divides
 * the years inside the 1901–2050 lunar table, and Gregorian years are used outside it. The file
 * also covers IsSameLunarYear, the numbers DecodeNianMing stores, errors on undecodable dates, box
 * and header texts, and CheckBirthday's checks on three text boxes.
 */
#include "readings/natal_year.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace dlr::readings {
namespace {

using calendar::EncodeDateTime;

// Keeps the tables short; At turns the date into the TDateTime the functions under test take.
struct Ymd {
  int y, m, d;
  TDateTime At() const { return EncodeDateTime(y, m, d); }
};

struct NatalCase {
  const char* what;
  bool is_male;
  Ymd birth;
  Ymd moment;
  const char* nian_ming;
  const char* xing_nian;
};

TEST(NatalYearTest, NatalAndWalkingPairs) {
  // Worked example for a man at 37: 1984 to lunar 2020 is 36 years, and 丙寅 is cycle position 3, so
  // 3+36=39, which is 壬寅. For a woman, 壬申 is position 9, and 9−36+60=33, which is 丙申. A moment
  // before the birth moves one step the other way: the man gets 2 (乙丑) and the woman gets 10 (癸酉).
  const std::vector<NatalCase> cases = {
      {"a man at 37", true, {1984, 3, 1}, {2020, 6, 1}, "甲子", "壬寅"},
      {"a woman at 37", false, {1984, 3, 1}, {2020, 6, 1}, "甲子", "丙申"},
      {"born in the twelfth month before the new year",
       true,
       {1984, 1, 15},
       {2020, 6, 1},
       "癸亥",
       "癸卯"},
      {"born in the leap eleventh month of 2033",
       true,
       {2034, 1, 10},
       {2034, 6, 1},
       "癸丑",
       "丁卯"},
      {"born in the eleventh month of 1901", true, {1902, 1, 1}, {1902, 6, 15}, "辛丑", "丁卯"},
      {"a man in his year of birth", true, {2020, 2, 1}, {2020, 12, 31}, "庚子", "丙寅"},
      {"a woman in her year of birth", false, {2020, 2, 1}, {2020, 12, 31}, "庚子", "壬申"},
      // 2021-01-15 is still the twelfth month of lunar 2020.
      {"a moment before the next lunar new year",
       true,
       {2020, 6, 1},
       {2021, 1, 15},
       "庚子",
       "丙寅"},
      {"a moment before the birth steps back for a man",
       true,
       {2020, 6, 1},
       {2019, 6, 1},
       "庚子",
       "乙丑"},
      {"a moment before the birth steps forward for a woman",
       false,
       {2020, 6, 1},
       {2019, 6, 1},
       "庚子",
       "癸酉"},
      // No lunar month outside the table: the moment counts as in its own Gregorian year.
      {"a moment after the lunar table", true, {2050, 6, 1}, {2051, 2, 1}, "庚午", "丁卯"},
      {"a moment before the lunar table", true, {1901, 6, 1}, {1900, 2, 1}, "辛丑", "乙丑"},
  };
  for (const NatalCase& c : cases) {
    SCOPED_TRACE(c.what);
    const NianMingXingNian r = GetNianMingXingNian(c.is_male, c.birth.At(), c.moment.At());
    EXPECT_EQ(calendar::JiaziText(r.NianMing), c.nian_ming);
    EXPECT_EQ(calendar::JiaziText(r.XingNian), c.xing_nian);
  }
}

// True when the date lies in the lunar year that carries the same number as its Gregorian year.
// Dates before lunar new year are false, and dates outside the table are always true.
TEST(NatalYearTest, LunarNewYearDividesTheYears) {
  const std::vector<std::pair<Ymd, bool>> cases = {
      {{2020, 1, 24}, false},  // 腊月三十
      {{2020, 1, 25}, true},   // 正月初一
      {{2020, 4, 1}, true},    // April on, whatever the lunar month
      {{2034, 1, 10}, false},  // 闰冬
      {{1901, 1, 1}, false},   // 冬月
      {{2051, 1, 15}, true},   // outside the table
      {{1900, 3, 1}, true},
  };
  for (const auto& [date, same] : cases) {
    SCOPED_TRACE(calendar::FormatIsoDate(date.At()));
    EXPECT_EQ(IsSameLunarYear(date.At()), same);
  }
}

TEST(NatalYearTest, DecodeNianMingStoresCyclePositionAndBranch) {
  const TDateTime moment = EncodeDateTime(2020, 6, 1, 10, 30);
  // The time of day of the birth date plays no part.
  const TDateTime birth = EncodeDateTime(1984, 3, 1, 23, 59);
  // The first number is NianMing's cycle position (甲子 is 1). The second is the branch number of
  // XingNian: 寅 is 3 for the man's 壬寅, and 申 is 9 for the woman's 丙申.
  EXPECT_EQ(DecodeNianMing(true, birth, moment), (NatalReading{1, 3}));
  EXPECT_EQ(DecodeNianMing(false, birth, moment), (NatalReading{1, 9}));
}

TEST(NatalYearTest, UndecodableMomentIsAnErrorNotACrash) {
  const TDateTime birth = EncodeDateTime(1984, 3, 1);
  // NaN, infinities and magnitudes far beyond any date must throw, whether they are passed as the
  // moment or as the birth.
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
    EXPECT_THROW(GetNianMingXingNian(true, birth, bad), std::invalid_argument);
    EXPECT_THROW(DecodeNianMing(true, bad, birth), std::invalid_argument);
  }
}

TEST(NatalYearTest, BoxTextsAndHeaderText) {
  // Zero means none. BenMingText takes cycle positions 1 to 60, and XingNianText takes branch
  // numbers 1 to 12.
  EXPECT_EQ(BenMingText(0), "<无>");
  EXPECT_EQ(BenMingText(1), "甲子");
  EXPECT_EQ(BenMingText(60), "癸亥");
  EXPECT_EQ(XingNianText(0), "<无>");
  EXPECT_EQ(XingNianText(3), "寅");
  EXPECT_EQ(XingNianText(12), "亥");

  struct Case {
    const char* ben_ming;
    const char* xing_nian;
    const char* expected;
  };
  // NatalText appends 命 to the natal text and 年 to the walking text, and drops any part that is
  // "<无>".
  for (const Case& c : std::vector<Case>{{"甲子", "寅", "甲子命寅年"},
                                         {"甲子", "<无>", "甲子命"},
                                         {"<无>", "寅", "寅年"},
                                         {"<无>", "<无>", ""},
                                         // A hand-picked text is taken as it stands.
                                         {"乙丑", "申", "乙丑命申年"}}) {
    EXPECT_EQ(engine::NatalText(c.ben_ming, c.xing_nian), c.expected)
        << c.ben_ming << " " << c.xing_nian;
  }
}

struct BirthdayCase {
  const char* year;
  const char* month;
  const char* day;
  BirthdayStatus status;
  Ymd accepted;  // when accepted
};

TEST(NatalYearTest, BirthdayTextsAreCheckedAsTheBoxesDo) {
  // A three- or five-digit year, or an empty month or day, is incomplete, while a four-character
  // year in Chinese numerals passes the length check. A real date outside 1901–2050 is out of
  // range.
  const std::vector<BirthdayCase> cases = {
      {"200", "1", "1", BirthdayStatus::kIncomplete, {}},
      {"20000", "1", "1", BirthdayStatus::kIncomplete, {}},
      {"2000", "", "1", BirthdayStatus::kIncomplete, {}},
      {"2000", "1", "", BirthdayStatus::kIncomplete, {}},
      {"2000", "2", "31", BirthdayStatus::kInvalidDate, {}},
      {"2001", "2", "29", BirthdayStatus::kInvalidDate, {}},
      {"2000", "13", "1", BirthdayStatus::kInvalidDate, {}},
      {"0000", "1", "1", BirthdayStatus::kInvalidDate, {}},
      {"1900", "12", "31", BirthdayStatus::kOutOfRange, {}},
      {"2051", "1", "1", BirthdayStatus::kOutOfRange, {}},
      {"1901", "1", "1", BirthdayStatus::kAccepted, {1901, 1, 1}},
      {"2050", "12", "31", BirthdayStatus::kAccepted, {2050, 12, 31}},
      {"2000", "2", "29", BirthdayStatus::kAccepted, {2000, 2, 29}},
      {"1984", "03", "01", BirthdayStatus::kAccepted, {1984, 3, 1}},
      // Texts that are not numbers count as 1970, 1 and 1.
      {"abcd", "x", "5", BirthdayStatus::kAccepted, {1970, 1, 5}},
      {"二〇〇〇", "1", "1", BirthdayStatus::kAccepted, {1970, 1, 1}},
  };
  for (const BirthdayCase& c : cases) {
    SCOPED_TRACE(std::string(c.year) + "-" + c.month + "-" + c.day);
    const BirthdayCheck r = CheckBirthday(c.year, c.month, c.day);
    EXPECT_EQ(r.status, c.status);
    // Only invalid and out-of-range results carry a message; incomplete input stays silent.
    switch (c.status) {
      case BirthdayStatus::kIncomplete:
      case BirthdayStatus::kAccepted:
        EXPECT_EQ(r.message, "");
        break;
      case BirthdayStatus::kInvalidDate:
        EXPECT_EQ(r.message, "日期输入错误，请检查！");
        break;
      case BirthdayStatus::kOutOfRange:
        EXPECT_EQ(r.message, "日期必须在1901-2050年范围内");
        break;
    }
    if (c.status == BirthdayStatus::kAccepted) {
      EXPECT_EQ(r.birthday, c.accepted.At());
    }
  }
}

}  // namespace
}  // namespace dlr::readings
