#include "engine/chart_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calendar/date_time.h"
#include "cast_fixture.h"

namespace dlr::engine {
namespace {

using testing::CastByJu;

constexpr const char* kCrLf = "\r\n";

// The 甲子-day chart of course 2 (general 亥 at the 子 hour): lessons 甲/丑 丑/子 子/亥 亥/戌,
// transmissions 子 亥 戌 over 丑 子 亥, generals 虎 常 玄 on them; 戌 and 亥 are the xun's empty
// branches.
class ChartTextTest : public ::testing::Test {
 protected:
  ChartTextTest() : settings_(std::make_shared<EngineSettings>()), ke_(settings_) {
    CastByJu(ke_, "甲子", 2);
  }

  // The body alone: no header line is asked for, so the text is the empty line and the body.
  std::string Body(std::string_view tmpl) const {
    const std::string text =
        ke_.OutputKeText(tmpl, "", "", false, false, false, false, false, false);
    EXPECT_EQ(text.substr(0, 2), kCrLf);
    return text.substr(2);
  }

  std::shared_ptr<EngineSettings> settings_;
  T6r ke_;
};

TEST_F(ChartTextTest, LessonRowsReadFourToOneUnlessLeftToRight) {
  const std::string tmpl = "<K2|4> <K2|3> <K2|2> <K2|1>^<K1|4> <K1|3> <K1|2> <K1|1>";
  EXPECT_EQ(Body(tmpl), "戌 亥 子 丑\r\n亥 子 丑 甲");
  settings_->Left2Right = true;
  EXPECT_EQ(Body(tmpl), "丑 子 亥 戌\r\n甲 丑 子 亥");
  // The raw form keeps lesson n at marker n and leaves "^" alone.
  EXPECT_EQ(ke_.OutputKeText1(tmpl), "戌 亥 子 丑^亥 子 丑 甲");
}

TEST_F(ChartTextTest, MarkersAreFilledWhereverTheyStandAndOthersStayAsWritten) {
  struct Case {
    const char* tmpl;
    const char* expected;
  };
  const std::vector<Case> cases = {
      // The closing ">" keeps column 1 apart from columns 10 to 12.
      {"<P2|1>,<P2|10>,<P2|11>,<P2|12>", "亥,申,酉,戌"},
      {"<P2|1><P2|1>", "亥亥"},
      {"<p2|1> <k1|1> <c2|1> <P3|1>", "亥 甲 子 常"},
      {"<C2|1><C2|2><C2|3> <C4|1><C4|2><C4|3> <C6|1><C6|2><C6|3>", "子亥戌 甲\u3000\u3000 父父财"},
      {"[<C5|1>][<C5|2>][<C5|3>]", "[][◎][◎⊙]"},
      // Not markers: rows, columns or letters out of range, leading zeros, broken syntax.
      {"<P1|3>", "<P1|3>"},
      {"<K4|1>", "<K4|1>"},
      {"<P2|13><P2|0><P4|1><K2|5><C1|1><C7|1><C2|4>",
       "<P2|13><P2|0><P4|1><K2|5><C1|1><C7|1><C2|4>"},
      {"<P2|01><P02|1><P2|100><X2|1><P2 |1><P2|1", "<P2|01><P02|1><P2|100><X2|1><P2 |1><P2|1"},
      {"<P2|<P2|1>>", "<P2|亥>"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Body(c.tmpl), c.expected) << c.tmpl;
    EXPECT_EQ(ke_.OutputKeText1(c.tmpl), c.expected) << c.tmpl;
  }
}

TEST_F(ChartTextTest, EmptyBranchMarksShowTheTransmissionThenTheBranchBeneath) {
  // Course 10 of the 甲子 day: 申 over 巳, 亥 over 申, 寅 over 亥.
  CastByJu(ke_, "甲子", 10);
  ASSERT_EQ(ke_.Test(), "申亥寅");
  EXPECT_EQ(Body("[<C5|1>][<C5|2>][<C5|3>]"), "[][◎][⊙]");
}

TEST_F(ChartTextTest, RenamedGeneralsShowOnlyInTheDisplayText) {
  // Every general marker of the plate, the lessons and the transmissions.
  std::string tmpl;
  for (int c = 1; c <= 12; ++c) tmpl += "<P3|" + std::to_string(c) + ">";
  tmpl += "|<K3|1><K3|2><K3|3><K3|4>|<C3|1><C3|2><C3|3>";
  settings_->JiangName[1] = "天";
  // Over many charts the noble falls on lessons and transmissions as well as on the plate.
  for (int day = 1; day <= 60; ++day) {
    for (int general = 1; general <= 12; ++general) {
      testing::Cast(ke_, calendar::JiaziText(calendar::GetJiazi(day)), 1, general);
      const std::string stock = ke_.OutputKeText1(tmpl);
      std::string renamed = stock;
      for (std::size_t at = renamed.find("贵"); at != std::string::npos; at = renamed.find("贵"))
        renamed.replace(at, std::string("贵").size(), "天");
      ASSERT_NE(stock, renamed);
      EXPECT_EQ(Body(tmpl), renamed) << day << " " << general;
    }
  }
  // The course-2 chart has 空 虎 常 玄 on its lessons and 虎 常 玄 on its transmissions.
  CastByJu(ke_, "甲子", 2);
  EXPECT_EQ(ke_.OutputKeText1("<K3|1><K3|2><K3|3><K3|4>|<C3|1><C3|2><C3|3>"), "空虎常玄|虎常玄");
}

TEST_F(ChartTextTest, NamesThatFormMarkersAreFilledInTheFixedOrder) {
  // Display names may hold the characters of a marker; the text is then what replacing each
  // marker in turn gives: a marker formed before its turn is filled, one formed after is not.
  const TKeBase& k = ke_.Ke();
  std::size_t noble_column = 0;
  for (std::size_t c = 1; c <= 12; ++c)
    if (k.Pan[3][c].Number == 1) noble_column = c;
  ASSERT_NE(noble_column, 0u);
  const std::string p3 = "<P3|" + std::to_string(noble_column) + ">";

  struct Case {
    const char* name;
    std::string tmpl;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"<K1|1>", p3, "甲"},              // lessons come after the plate
      {"<p2|1>", p3, "<p2|1>"},          // the heaven plate came before the generals
      {"1", "<K" + p3 + "|1>", "甲"},    // joins the text around it into <K1|1>
      {"^", p3 + "^", "^\r\n"},          // only the template's own "^" breaks lines
      {"<C5|2>", p3 + "<C6|1>", "◎父"},  // rows 5 and 6 come last
  };
  for (const Case& c : cases) {
    settings_->JiangName[1] = c.name;
    EXPECT_EQ(Body(c.tmpl), c.expected) << c.name << " in " << c.tmpl;
  }
}

TEST_F(ChartTextTest, TestJoinsTheThreeTransmissions) {
  EXPECT_EQ(ke_.Test(), "子亥戌");
}

// The header lines of the chart cast at 2020-02-04 17:04 (after 立春, before 雨水).
class ChartHeaderTest : public ::testing::Test {
 protected:
  ChartHeaderTest() { ke_.SetDateTime(calendar::EncodeDateTime(2020, 2, 4, 17, 4)); }
  T6r ke_;
};

TEST_F(ChartHeaderTest, FullAndConciseHeadersWriteTheirLinesInOrder) {
  struct Case {
    const char* what;
    const char* nian_ming;
    const char* mode;
    bool date, cn_date, sizhu, yue_jiang, jian_jie, h_mode;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"full", "", "", true, true, true, true, false, false,
       "公历：2020年2月4日\r\n阴历：正月十一\r\n四柱：庚子 戊寅 丁丑 己酉\r\n"
       "月将：子将甲戌旬申酉空\r\n\r\nB"},
      {"full with natal text and mode line", "甲子命寅年", "课式", true, true, true, true, false,
       true,
       "公历：2020年2月4日\r\n阴历：正月十一\r\n四柱：庚子 戊寅 丁丑 己酉\r\n"
       "月将：子将甲戌旬申酉空\r\n年命：甲子命寅年\r\n课式\r\n\r\nB"},
      {"mode line needs HMode", "", "课式", false, false, false, false, false, false, "\r\nB"},
      {"single flags", "", "", false, true, false, true, false, false,
       "阴历：正月十一\r\n月将：子将甲戌旬申酉空\r\n\r\nB"},
      {"nothing asked", "", "", false, false, false, false, false, false, "\r\nB"},
      {"concise ignores the flags", "", "课式", false, false, false, false, true, true,
       "公历 2020年2月4日\r\n庚子 戊寅 丁丑 己酉\r\n正月子将甲戌旬申酉空\r\n\r\nB"},
      {"concise with natal text", "甲子命", "", true, true, true, true, true, false,
       "占人甲子命\r\n公历 2020年2月4日\r\n庚子 戊寅 丁丑 己酉\r\n正月子将甲戌旬申酉空\r\n\r\nB"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ke_.OutputKeText("B", c.nian_ming, c.mode, c.date, c.cn_date, c.sizhu, c.yue_jiang,
                               c.jian_jie, c.h_mode),
              c.expected)
        << c.what;
}

TEST_F(ChartHeaderTest, PillarLineFollowsTheYmdhSetting) {
  auto settings = std::make_shared<EngineSettings>();
  settings->DisplaySizhuYMDH = true;
  T6r ke(settings);
  ke.SetDateTime(calendar::EncodeDateTime(2020, 2, 4, 17, 4));
  EXPECT_EQ(ke.OutputKeText("", "", "", false, false, true, false, false, false),
            "四柱：庚子年 戊寅月 丁丑日 己酉时\r\n\r\n");
}

TEST_F(ChartHeaderTest, ALateEveningChartIsDatedTheNextDayButItsMonthTextIsNot) {
  // 23:30 on the last day of 2019 belongs to 1 January 2020.
  ke_.SetDateTime(calendar::EncodeDateTime(2019, 12, 31, 23, 30));
  EXPECT_EQ(ke_.OutputKeText("", "", "", true, false, false, false, false, false),
            "公历：2020年1月1日\r\n\r\n");
  // 23:30 on 24 January 2020, the eve of the lunar new year: the date and lunar lines move to
  // 正月初一, the concise month text stays in 腊月.
  ke_.SetDateTime(calendar::EncodeDateTime(2020, 1, 24, 23, 30));
  const std::string full = ke_.OutputKeText("", "", "", true, true, false, false, false, false);
  EXPECT_EQ(full, "公历：2020年1月25日\r\n阴历：正月初一\r\n\r\n");
  const std::string concise = ke_.OutputKeText("", "", "", true, true, true, true, true, false);
  EXPECT_EQ(concise.substr(0, concise.find(kCrLf)), "公历 2020年1月25日");
  EXPECT_NE(concise.find("\r\n腊月子将"), std::string::npos) << concise;
}

}  // namespace
}  // namespace dlr::engine
