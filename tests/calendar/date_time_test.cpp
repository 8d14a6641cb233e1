/*
 * Checks the day numbering that puts 1899-12-30 at 0, the decoding of fractional-day moments at
 * exact hours, the ISO text parser and formatter, and Gregorian month lengths.
 */
#include "calendar/date_time.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace dlr::calendar {
namespace {

TEST(DateTimeTest, DayNumbersCountFrom30December1899) {
  EXPECT_EQ(DayNumber(1899, 12, 30), 0);
  EXPECT_EQ(DayNumber(1900, 1, 1), 2);
  EXPECT_EQ(DayNumber(2000, 1, 1), 36526);
  EXPECT_EQ(CivilFromDayNumber(36526), (CivilDate{2000, 1, 1}));
  EXPECT_EQ(CivilFromDayNumber(-1), (CivilDate{1899, 12, 29}));
}

TEST(DateTimeTest, OnTheHourNeverDecodesAsThePreviousHour) {
  for (int h = 0; h < 24; ++h) {
    const CivilDateTime t = DecodeDateTime(EncodeDateTime(2020, 2, 4, h, 0, 0));
    EXPECT_EQ(t.hour, h);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 0);
  }
  // The same through the sum a caller may form: a day plus hour / 24.
  for (int h = 0; h < 24; ++h) {
    // 43865 is the day number of 2020-02-04; h / 24.0 is inexact for most h, so a sum just under
    // the hour must still decode to that hour.
    const double moment = 43865.0 + h / 24.0;
    EXPECT_EQ(DecodeDateTime(moment).hour, h) << h;
  }
}

TEST(DateTimeTest, IsoMomentsParseAndFormat) {
  EXPECT_EQ(FormatIsoMoment(ParseIsoMoment("2020-02-04T17:03:12")), "2020-02-04T17:03:12");
  EXPECT_EQ(FormatIsoMoment(ParseIsoMoment("2020-02-04 17:03")), "2020-02-04T17:03:00");
  EXPECT_EQ(FormatIsoMoment(ParseIsoMoment("2020-02-04")), "2020-02-04T00:00:00");
  EXPECT_EQ(FormatIsoDate(ParseIsoMoment("1999-12-31T23:59:59")), "1999-12-31");
  // Rejected: an impossible date, unpadded fields, hour 24, an hour without minutes, a zone
  // suffix, empty text and non-digits. A space in place of T, missing seconds and a bare date are
  // accepted above.
  for (const char* bad : {"2020-02-30", "2020-2-4", "2020-02-04T24:00", "2020-02-04T10",
                          "2020-02-04T10:00:00Z", "", "abcd-ef-gh"}) {
    EXPECT_THROW(ParseIsoMoment(bad), std::invalid_argument) << bad;
  }
}

TEST(DateTimeTest, DaysInMonthFollowsTheGregorianLeapRule) {
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 13), 0);
  EXPECT_FALSE(IsValidDate(2021, 2, 29));
}

}  // namespace
}  // namespace dlr::calendar
