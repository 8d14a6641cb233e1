/*
 * Checks CaseForm, which holds the chosen pillar and branch as indices into fixed lists of the
 * sixty pillars and twelve branches, plus a title and a text. SetData maps texts to indices, using
 * -1 for no match, and GetData maps them back, with -1 giving empty text. Validate reports the
 * first problem in pillar, branch, title, text order together with the control to focus;
 * NewCaseFromChart fills a new case from a chart.
 */
#include "cases/case_form.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "calendar/ganzhi.h"
#include "engine/chart_display.h"

namespace dlr::cases {
namespace {

TEST(CaseFormTest, ListsHoldTheSixtyPillarsAndTwelveBranchesInOrder) {
  ASSERT_EQ(PillarItems().size(), 60u);
  EXPECT_EQ(PillarItems().front(), "甲子");
  EXPECT_EQ(PillarItems()[1], "乙丑");
  EXPECT_EQ(PillarItems().back(), "癸亥");
  ASSERT_EQ(BranchItems().size(), 12u);
  EXPECT_EQ(BranchItems().front(), "子");
  EXPECT_EQ(BranchItems().back(), "亥");
  // ItemIndex returns -1 for any text not in the list, including the empty text.
  EXPECT_EQ(ItemIndex(PillarItems(), "乙丑"), 1);
  EXPECT_EQ(ItemIndex(PillarItems(), "甲丑"), -1);
  EXPECT_EQ(ItemIndex(BranchItems(), ""), -1);
}

TEST(CaseFormTest, StartsOnTheFirstPillarAndNoBranch) {
  const CaseForm form;
  EXPECT_EQ(form.RiIndex(), 0);
  EXPECT_EQ(form.GanIndex(), -1);
}

TEST(CaseFormTest, SetDataSelectsTheItemsAndGetDataReadsThemBack) {
  CaseForm form;
  // Line breaks in the text come back unchanged.
  const TAnliFormData data{"丙寅", "午", "标题", "第一行\r\n第二行"};
  form.SetData(data);
  EXPECT_EQ(form.RiIndex(), 2);
  EXPECT_EQ(form.GanIndex(), 6);
  EXPECT_EQ(form.GetData(), data);

  // A text that is no item leaves its list without a selection.
  form.SetData({"甲丑", "午午", "t", "x"});
  EXPECT_EQ(form.RiIndex(), -1);
  EXPECT_EQ(form.GanIndex(), -1);
  EXPECT_EQ(form.GetData(), (TAnliFormData{"", "", "t", "x"}));

  // Index 60 is one past the last pillar.
  form.SetRiIndex(60);  // past the list: no selection
  EXPECT_EQ(form.RiIndex(), -1);
}

TEST(CaseFormTest, ValidationReportsTheFirstFailureAndWhereTheFocusGoes) {
  struct Case {
    TAnliFormData data;
    std::optional<CaseFormProblem> problem;
  };
  // With every field empty, only the pillar is reported, since it is checked first; 甲 is a stem,
  // not a branch item.
  const Case cases[] = {
      {{"", "", "", ""}, CaseFormProblem{"请输入正确的日柱。", CaseFormControl::cbRi}},
      {{"甲丑", "子", "t", "x"}, CaseFormProblem{"请输入正确的日柱。", CaseFormControl::cbRi}},
      {{"甲子", "", "t", "x"}, CaseFormProblem{"请输入正确的干上神。", CaseFormControl::cbGan}},
      {{"甲子", "甲", "t", "x"}, CaseFormProblem{"请输入正确的干上神。", CaseFormControl::cbGan}},
      {{"甲子", "子", "", ""}, CaseFormProblem{"请输入标题。", CaseFormControl::edtTitle}},
      {{"甲子", "子", "t", ""}, CaseFormProblem{"请输入内容。", CaseFormControl::memText}},
      {{"甲子", "子", "t", "x"}, std::nullopt},
  };
  for (const Case& c : cases) {
    CaseForm form;
    form.SetData(c.data);
    EXPECT_EQ(form.Validate(), c.problem) << c.data.Ri << "/" << c.data.Gan << "/" << c.data.Title;
  }
}

TEST(CaseFormTest, ANewCaseTakesThePillarAndTheBranchOverTheDayStemFromTheChart) {
  engine::T6r ke;
  ke.SetRiZhu(calendar::JiaziFromText("丁卯"));
  ke.QiKe(calendar::ZhiFromName("巳"), true);
  engine::ChartTextOptions options;
  options.BenMing = "甲子";
  options.XingNian = "丙寅";

  // Without the second flag, only the pillar and the branch come from the chart, and the title and
  // text stay empty.
  const TAnliFormData plain = NewCaseFromChart(ke, false, 4, options);
  EXPECT_EQ(plain, (TAnliFormData{"丁卯", "巳", "", ""}));

  // The chart page's 保存: the text of the stored layout (a wide one too), with the natal text,
  // without the solar-term line.
  const TAnliFormData saved = NewCaseFromChart(ke, true, 4, options);
  EXPECT_EQ(saved.Text, engine::BuildKeText(ke, 4, options));
  EXPECT_EQ(saved.Text, engine::ChartTextWithJieqi(ke, 4, options, false));
  EXPECT_NE(saved.Text.find(engine::NatalText("甲子", "丙寅")), std::string::npos);
  EXPECT_NE(saved.Text, engine::ChartTextWithJieqi(ke, 4, options, true));
  // A third argument of 6 throws std::out_of_range, while 4 is accepted.
  EXPECT_THROW(NewCaseFromChart(ke, true, 6, options), std::out_of_range);
}

}  // namespace
}  // namespace dlr::cases
