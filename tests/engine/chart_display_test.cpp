/*
 * Tests the chart display helpers. It covers NatalText, the header-plus-body text BuildKeText
 * writes for each of six layouts and two header styles, and MemoLayout. It also covers the search
 * for the next solar term and its text, and InsertBeforeFirstEmptyLine. ChartTextWithJieqi is
 * expected to put the term line at the end of the header, just before the empty line that
 * separates header and body. Most cases use one chart dated 2020-02-04 17:04, and the solar-term
 * cases also reach past the end of the term table in 2051.
 */
#include "engine/chart_display.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "calendar/lunar.h"
#include "calendar/solar_terms.h"

namespace dlr::engine {
namespace {

using calendar::EncodeDateTime;
using calendar::SolarTerm;

// Splits on CRLF only and keeps the piece after the last break. Text ending in CRLF therefore
// yields a final empty string.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos;
       start = at + 2, at = text.find("\r\n", start))
    lines.push_back(text.substr(start, at - start));
  lines.push_back(text.substr(start));
  return lines;
}

TEST(NatalTextTest, EachChosenPartIsNamedAndNoChoiceIsLeftOut) {
  struct Case {
    const char* ben_ming;
    const char* xing_nian;
    const char* expected;
  };
  // "<无>" and an empty string both count as no choice. A chosen birth pillar gets 命 after it and a
  // chosen year gets 年.
  for (const Case& c : std::vector<Case>{{"<无>", "<无>", ""},
                                         {"", "", ""},
                                         {"甲子", "<无>", "甲子命"},
                                         {"<无>", "寅", "寅年"},
                                         {"甲子", "寅", "甲子命寅年"}})
    EXPECT_EQ(NatalText(c.ben_ming, c.xing_nian), c.expected) << c.ben_ming << c.xing_nian;
}

// The chart cast at 2020-02-04 17:04, just after 立春; the next term is 雨水 on 19 February at
// 12:57.
class ChartDisplayTest : public ::testing::Test {
 protected:
  ChartDisplayTest() { ke_.SetDateTime(EncodeDateTime(2020, 2, 4, 17, 4)); }
  T6r ke_;
};

TEST_F(ChartDisplayTest, EveryLayoutFollowsTheHeaderAndItsEmptyLine) {
  const std::vector<std::size_t> body_lines = {14, 14, 14, 15, 7, 8};
  for (int layout = 0; layout < 6; ++layout) {
    const std::vector<std::string> lines = SplitLines(BuildKeText(ke_, layout, {}));
    ASSERT_EQ(lines.size(), 5 + body_lines[static_cast<std::size_t>(layout)]) << layout;
    EXPECT_EQ(lines[0], "公历：2020年2月4日");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5].find('<'), std::string::npos) << "layout " << layout << ": " << lines[5];
  }
}

TEST_F(ChartDisplayTest, HeaderStyleAndNatalChoicesShapeTheHeader) {
  ChartTextOptions options;
  options.BenMing = "甲子";
  options.XingNian = "寅";
  // With natal choices, the full header gains a 年命 line at index 4.
  EXPECT_EQ(SplitLines(BuildKeText(ke_, 0, options))[4], "年命：甲子命寅年");
  options.StyleHeadID = 1;
  const std::vector<std::string> concise = SplitLines(BuildKeText(ke_, 0, options));
  // The concise style leads with 占人 and the natal text, uses a space instead of the colon after
  // 公历, and drops the leading line when both choices are none.
  EXPECT_EQ(concise[0], "占人甲子命寅年");
  EXPECT_EQ(concise[1], "公历 2020年2月4日");
  options.BenMing = "<无>";
  options.XingNian = "<无>";
  EXPECT_EQ(SplitLines(BuildKeText(ke_, 0, options))[0], "公历 2020年2月4日");
}

TEST_F(ChartDisplayTest, LayoutOutsideTheSixIsRefused) {
  // Both ends of the range throw, not just indexes past the end.
  EXPECT_THROW(BuildKeText(ke_, -1, {}), std::out_of_range);
  EXPECT_THROW(BuildKeText(ke_, 6, {}), std::out_of_range);
}

TEST(MemoLayoutTest, WideLayoutsShowAsTheFirst) {
  // Layouts 4 and 5 map to layout 0; the others map to themselves.
  const std::vector<int> expected = {0, 1, 2, 3, 0, 0};
  for (int id = 0; id < 6; ++id) EXPECT_EQ(MemoLayout(id), expected[static_cast<std::size_t>(id)]);
}

TEST(NextJieqiTest, IsTheMonthsTermThenItsMidTermThenTheNextMonths) {
  struct Case {
    const char* what;
    calendar::TDateTime moment;
    int index;
    calendar::TDateTime time;
  };
  // SolarTerm(year, k) is term k of that year, and the expected index is k + 1, so the next year's
  // first term appears as 25. A moment exactly on a term moves on to the following term. One
  // minute earlier (1.0 / 1440 of a day) still finds that term itself.
  const std::vector<Case> cases = {
      {"before 小寒", EncodeDateTime(2020, 1, 3), 1, SolarTerm(2020, 0)},
      {"a minute before 立春", SolarTerm(2020, 2) - 1.0 / 1440, 3, SolarTerm(2020, 2)},
      {"exactly at 立春", SolarTerm(2020, 2), 4, SolarTerm(2020, 3)},
      {"after 雨水", EncodeDateTime(2020, 2, 25), 5, SolarTerm(2020, 4)},
      {"between 大雪 and 冬至", EncodeDateTime(2020, 12, 10), 24, SolarTerm(2020, 23)},
      {"December after 冬至", EncodeDateTime(2020, 12, 25), 25, SolarTerm(2021, 0)},
      {"December after 冬至 of 2050", EncodeDateTime(2050, 12, 25), 25, SolarTerm(2051, 0)},
  };
  for (const Case& c : cases) {
    calendar::TSSObject moment;
    moment.SetDateTime(c.moment);
    const std::optional<NextJieqi> next = FindNextJieqi(moment);
    ASSERT_TRUE(next.has_value()) << c.what;
    EXPECT_EQ(next->NextJieqiIndex, c.index) << c.what;
    // Times are compared as whole milliseconds rather than as floating-point day values.
    EXPECT_EQ(calendar::ToMilliseconds(next->NextJieqiTime), calendar::ToMilliseconds(c.time))
        << c.what;
  }
  EXPECT_EQ(JieqiNames[1], "小寒");
  EXPECT_EQ(JieqiNames[24], "冬至");
  EXPECT_EQ(JieqiNames[25], "小寒");
}

TEST(NextJieqiTest, NoneBeyondTheSolarTermTable) {
  // After 冬至 of 2051 the next term would be 小寒 of 2052, which the table does not hold.
  calendar::TSSObject moment;
  moment.SetDateTime(EncodeDateTime(2051, 12, 25));
  EXPECT_FALSE(FindNextJieqi(moment).has_value());
  // Without a next term, the calendar text is the bare lunar text. ChartTextWithJieqi then returns
  // the plain chart even though the term line is asked for.
  EXPECT_EQ(YinliText(moment, std::nullopt), calendar::GetLunarText(moment.DateTime()));

  T6r ke;
  ke.SetDateTime(EncodeDateTime(2051, 12, 25, 10, 1));
  EXPECT_EQ(ChartTextWithJieqi(ke, 0, {}, true), BuildKeText(ke, 0, {}));
}

TEST(JieqiTimeTextTest, WritesNumbersWithoutLeadingZeros) {
  // Seconds are dropped, not rounded: 5:03:59 gives 5时3分.
  EXPECT_EQ(JieqiTimeText(EncodeDateTime(2020, 2, 4, 5, 3, 59)), "2月4日5时3分");
  EXPECT_EQ(JieqiTimeText(EncodeDateTime(2020, 12, 21, 0, 0)), "12月21日0时0分");
}

TEST_F(ChartDisplayTest, SolarTermLineEndsTheHeaderWithTheHeaderStylesSeparator) {
  const std::optional<NextJieqi> next = FindNextJieqi(ke_);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(JieqiLine(*next, 0), "雨水：2月19日12时57分");
  EXPECT_EQ(JieqiLine(*next, 1), "雨水\u30002月19日12时57分");
  // The calendar line always uses the colon.
  EXPECT_EQ(YinliText(ke_, next), "正月十一\u3000雨水：2月19日12时57分");

  for (int head = 0; head <= 1; ++head) {
    ChartTextOptions options;
    options.StyleHeadID = head;
    const std::string plain = BuildKeText(ke_, 3, options);
    EXPECT_EQ(ChartTextWithJieqi(ke_, 3, options, false), plain);
    const std::string with = ChartTextWithJieqi(ke_, 3, options, true);
    // The first CRLF CRLF ends the last header line and then the empty line. Adding 2 points at
    // the empty line itself, which is where the term line and its own CRLF must go.
    const std::size_t header_end = plain.find("\r\n\r\n") + 2;
    EXPECT_EQ(with, plain.substr(0, header_end) + JieqiLine(*next, head) + "\r\n" +
                        plain.substr(header_end));
  }
}

TEST(InsertBeforeFirstEmptyLineTest, GoesInFrontOfTheFirstEmptyLineOnly) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The inserted text is always followed by CRLF, even where the text breaks lines with bare LF. A
  // leading CRLF is an empty first line, so X goes at the very start. Text with no empty line
  // comes back unchanged.
  const std::vector<Case> cases = {
      {"a\r\nb\r\n\r\nc\r\n\r\nd", "a\r\nb\r\nX\r\n\r\nc\r\n\r\nd"},
      {"\r\nbody", "X\r\n\r\nbody"},
      {"a\n\nb", "a\nX\r\n\nb"},
      {"a\r\nb", "a\r\nb"},
      {"a\r\n", "a\r\n"},  // a closing line break opens no empty line
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(InsertBeforeFirstEmptyLine(c.text, "X"), c.expected);
}

}  // namespace
}  // namespace dlr::engine
