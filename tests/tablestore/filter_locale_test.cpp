/*
 * Tests TFilterLocale, which reports a decimal separator for a locale name and reads text with
 * ReadTemporal into an optional day number and an optional millisecond-of-day time. The default
 * locale uses "." as its separator. Accepted forms include ISO dates, each locale's short date
 * form, combined date and time, and time alone. Non-dates and out-of-range values yield no result.
 */
#include "tablestore/filter/filter_locale.h"

#include <gtest/gtest.h>

#include <string>

namespace dlr::store {
namespace {

TEST(FilterLocaleTest, DecimalSeparatorFollowsTheLocale) {
  EXPECT_EQ(TFilterLocale().decimal_separator(), ".");
  EXPECT_EQ(TFilterLocale("zh_CN").locale(), "zh_CN");
  EXPECT_EQ(TFilterLocale("de_DE").decimal_separator(), ",");
}

TEST(FilterLocaleTest, ReadsIsoAndTheLocaleShortFormats) {
  // Every case that carries a date expects this same day number for 2020-01-02.
  const std::int64_t day = DayNumberFromCivil(2020, 1, 2);
  struct Case {
    const char* locale;
    const char* text;
    std::optional<std::int64_t> day;
    std::optional<std::int64_t> ms;
  };
  // 10:30 is 10 × 3,600,000 + 30 × 60,000 = 37,800,000 ms, and 15 more seconds give 37,815,000;
  // time-only texts leave day empty, date-only texts leave ms empty, and surrounding spaces are
  // accepted.
  const Case cases[] = {
      {"zh_CN", "2020-01-02", day, {}},
      {"zh_CN", "2020/1/2", day, {}},
      {"zh_CN", " 2020/01/02 ", day, {}},
      {"zh_CN", "2020/1/2 10:30", day, 37'800'000},
      {"zh_CN", "2020/1/2 10:30:15", day, 37'815'000},
      {"zh_CN", "10:30", {}, 37'800'000},
      {"zh_CN", "10:30:15", {}, 37'815'000},
      {"de_DE", "02.01.20", day, {}},
      {"de_DE", "2020-01-02 10:30", day, 37'800'000},
      {"de_DE", "10:30", {}, 37'800'000},
  };
  for (const Case& c : cases) {
    const TFilterLocale locale(c.locale);
    const auto r = locale.ReadTemporal(c.text);
    // ASSERT stops the loop here so r is never dereferenced when reading fails.
    ASSERT_TRUE(r.has_value()) << c.locale << " " << c.text;
    EXPECT_EQ(r->day, c.day) << c.locale << " " << c.text;
    EXPECT_EQ(r->ms, c.ms) << c.locale << " " << c.text;
  }
}

TEST(FilterLocaleTest, RefusesTextsThatAreNoDateOrTime) {
  const TFilterLocale locale;
  // Out-of-range months, days (2020/2/30) and hours (25:00), trailing words and a bare decimal all
  // yield nullopt.
  for (const char* text : {"", "   ", "abc", "甲子", "2020/13/45", "2020/1/2 x", "25:00", "1.5",
                           "2020/2/30", "10:30 tomorrow"})
    EXPECT_FALSE(locale.ReadTemporal(text).has_value()) << text;
}

}  // namespace
}  // namespace dlr::store
