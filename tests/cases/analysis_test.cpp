/*
 * Checks the analysis heading built from a cycle position, a course number and day or night; the
 * chart fields read from a T6r; and AnalysisWindow. The window looks up the reference entry for
 * its pillar and course in table zzb and, while shown, filters an optional case library to cases
 * with the same pillar and branch. The fixture builds a two-entry reference file and a four-case
 * library that share one session.
 */
#include "cases/analysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/ganzhi.h"
#include "tablestore/store_file_io.h"
#include "temp_dir.h"

namespace dlr::cases {
namespace {

using testing::TempDir;

TEST(AnalysisHeadingTest, NamesPillarCourseAndDayOrNight) {
  struct Case {
    int ri;
    int ju;
    bool zhouye;
    std::string heading;
  };
  const Case cases[] = {
      {1, 1, true, "甲子一局\u3000昼"},      {1, 1, false, "甲子一局\u3000夜"},
      {60, 12, false, "癸亥十二局\u3000夜"}, {2, 10, true, "乙丑十局\u3000昼"},
      {11, 11, true, "甲戌十一局\u3000昼"},
  };
  for (const Case& c : cases) EXPECT_EQ(AnalysisHeading(c.ri, c.ju, c.zhouye), c.heading);
}

TEST(AnalysisChartTest, TakesPillarCourseBranchAndDayNightFromTheChart) {
  engine::T6r ke;
  ke.SetRiZhu(calendar::JiaziFromText("丁卯"));
  // 丁 lodges in 未; 巳 over it is two steps back: course 3.
  ke.QiKe(calendar::ZhiFromName("巳"), false);
  // 丁卯 is cycle position 4, so Ri is 4; with false passed as the second argument to QiKe, the
  // chart reads as night.
  const AnalysisChart chart = AnalysisChartOf(ke);
  EXPECT_EQ(chart.Ri, 4);
  EXPECT_EQ(chart.Ju, 3);
  EXPECT_EQ(chart.strRi, "丁卯");
  EXPECT_EQ(chart.strGan, "巳");
  EXPECT_FALSE(chart.Zhouye);
}

// A small reference library (two entries) and a case library beside it.
class AnalysisWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reference_ = dir_.File("002.dat");
    const std::string name = reference_.string();
    ASSERT_TRUE(store::TStoreFileIO::CreateDatabase(name, store::TMediumType::mtDisk, nullptr, {}));
    {
      store::TStoreFileIO io;
      io.Open(name);
      ASSERT_TRUE(io.CreateTable("zzb", {{{"ri", store::TFieldType::ftSmallint},
                                          {"ju", store::TFieldType::ftSmallint},
                                          {"text", store::TFieldType::ftMemo}}}));
      ASSERT_TRUE(
          io.CreateIndex("zzb", "index", store::tiPrimary, std::vector<std::string>{"ri", "ju"}));
      io.Flush();
    }
    store::TStoreTable table(session_);
    table.SetDatabaseName(name);
    table.SetTableName("zzb");
    table.Open();
    // There are entries only for 丁卯 course 3 and 甲子 course 1; every other chart finds no text.
    for (const auto& [ri, ju, text] :
         {std::tuple{4, 3, "丁卯三局的分析"}, {1, 1, "甲子一局的分析"}}) {
      table.Append();
      table.FieldByName("ri").SetAsInteger(ri);
      table.FieldByName("ju").SetAsInteger(ju);
      table.FieldByName("text").SetAsString(text);
      table.Post();
    }
    table.Close();

    ASSERT_TRUE(cases_.Open());
    // Cases A and D share 丁卯 and 巳; B differs in its branch and C in its pillar.
    cases_.Add({"丁卯", "巳", "A", "a"});
    cases_.Add({"丁卯", "午", "B", "b"});
    cases_.Add({"甲子", "巳", "C", "c"});
    cases_.Add({"丁卯", "巳", "D", "d"});
  }

  // Reads only the rows the library currently shows, so the result reflects any active filter.
  std::vector<std::string> CaseTitles() {
    std::vector<std::string> titles;
    for (int row = 0; row < cases_.RecordCount(); ++row) titles.push_back(cases_.Row(row).Title);
    return titles;
  }

  TempDir dir_;
  std::filesystem::path reference_;
  store::TStoreSession session_;
  // Declared after session_, so the session is constructed first.
  CaseLibrary cases_{session_, dir_.File("Anli.dat")};
};

TEST_F(AnalysisWindowTest, ShowsHeadingTextAndTheCasesOfTheChartUntilClosed) {
  // Close must lift the filter: afterwards all four cases show again, with the caption 筛选.
  for (const bool zhouye : {true, false}) {
    AnalysisWindow window(session_, reference_, &cases_, {4, 3, "丁卯", "巳", zhouye});
    window.Show();
    EXPECT_FALSE(window.Error().has_value());
    EXPECT_EQ(window.Heading(), zhouye ? "丁卯三局\u3000昼" : "丁卯三局\u3000夜");
    EXPECT_EQ(window.Text(), "丁卯三局的分析");
    EXPECT_EQ(CaseTitles(), (std::vector<std::string>{"A", "D"}));
    window.Close();
    EXPECT_FALSE(cases_.Filtered());
    EXPECT_EQ(cases_.RecordCount(), 4);
    EXPECT_EQ(cases_.FilterCaption(), "筛选");
  }
}

TEST_F(AnalysisWindowTest, AChartWithoutAnEntryShowsItsHeadingAndNoText) {
  // A missing entry for 戊辰 course 2 is not an error; no case matches 戊辰 with 午, so nothing shows
  // until Close.
  AnalysisWindow window(session_, reference_, &cases_, {5, 2, "戊辰", "午", true});
  window.Show();
  EXPECT_FALSE(window.Error().has_value());
  EXPECT_EQ(window.Heading(), "戊辰二局\u3000昼");
  EXPECT_EQ(window.Text(), "");
  EXPECT_EQ(cases_.RecordCount(), 0);
  window.Close();
  EXPECT_EQ(cases_.RecordCount(), 4);
}

TEST_F(AnalysisWindowTest, AMissingLibraryNamesTheFileAndTheRestStillShows) {
  // A missing file is reported with its path and message, yet the heading and the case filter
  // still apply.
  const auto missing = dir_.File("nowhere/002.dat");
  AnalysisWindow window(session_, missing, &cases_, {4, 3, "丁卯", "巳", true});
  window.Show();
  ASSERT_TRUE(window.Error().has_value());
  EXPECT_EQ(window.Error()->Path(), missing);
  EXPECT_NE(window.Error()->Message().find("Cannot open file"), std::string::npos);
  EXPECT_EQ(window.Heading(), "丁卯三局\u3000昼");
  EXPECT_EQ(window.Text(), "");
  EXPECT_EQ(CaseTitles(), (std::vector<std::string>{"A", "D"}));
  window.Close();
  EXPECT_EQ(cases_.RecordCount(), 4);
}

TEST_F(AnalysisWindowTest, WorksWithoutACaseLibrary) {
  AnalysisWindow window(session_, reference_, nullptr, {1, 1, "甲子", "寅", true});
  window.Show();
  window.Close();
  EXPECT_FALSE(window.Error().has_value());
  EXPECT_EQ(window.Text(), "甲子一局的分析");

  // A library that was never opened, on another session, is left alone without error.
  store::TStoreSession other;
  CaseLibrary closed(other, dir_.File("never-opened.dat"));
  AnalysisWindow beside_closed(session_, reference_, &closed, {1, 1, "甲子", "寅", true});
  beside_closed.Show();
  beside_closed.Close();
  EXPECT_FALSE(beside_closed.Error().has_value());
}

}  // namespace
}  // namespace dlr::cases
