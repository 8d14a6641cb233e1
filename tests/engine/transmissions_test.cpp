#include "engine/transmissions.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "cast_fixture.h"

namespace dlr::engine {
namespace {

using calendar::DiZhi;
using calendar::GetZhi;
using calendar::TianGan;
using testing::CastByJu;
using testing::MakeSettings;

std::string ChuanText(const TKeBase& ke) {
  return ke.Chuan[2][1].Name + ke.Chuan[2][2].Name + ke.Chuan[2][3].Name;
}

struct CourseCase {
  const char* day;
  int ju;
  int shType;
  const char* chuan;  // 初 中 末
  int code;
  const char* cong;
  const char* why;
};

void ExpectCourses(const std::vector<CourseCase>& cases) {
  for (const CourseCase& c : cases) {
    T6r ke(MakeSettings(static_cast<std::uint8_t>(c.shType)));
    CastByJu(ke, c.day, c.ju);
    const std::string at = std::string(c.day) + " Ju " + std::to_string(c.ju) + " shType " +
                           std::to_string(c.shType) + ": " + c.why;
    EXPECT_EQ(ke.Ju(), c.ju) << at;
    EXPECT_EQ(ChuanText(ke.Ke()), c.chuan) << at;
    EXPECT_EQ(ke.ZongMen9Ke(), c.code) << at;
    EXPECT_EQ(ke.KegeNameCong(), c.cong) << at;
  }
}

TEST(TransmissionsTest, ControlCoursesTakeTheSingleOrMatchingOrDeepestLesson) {
  ExpectCourses({
      {"甲子", 5, 0, "戌午寅", 20, "重审", "a single 贼 in lesson 1"},
      {"甲子", 3, 0, "戌申午", 10, "元首", "two 克 under one upper branch count as one"},
      {"甲子", 2, 0, "子亥戌", 30, "知一", "two 贼, only lesson 2's 子 matches the day"},
      {"甲子", 2, 1, "子亥戌", 30, "知一", "知一 does not depend on the 涉害 rule"},
      {"丁卯", 3, 0, "丑亥酉", 42, "察微", "lower 卯 (仲) ranks above 丑 (季)"},
      {"丁卯", 3, 1, "亥酉未", 40, "涉害", "lesson 4 goes deeper"},
      {"戊辰", 6, 0, "子未寅", 41, "见机", "a tie of 孟 lower elements is still named 见机"},
      {"戊辰", 6, 1, "子未寅", 43, "复等", "equal depth and class"},
      {"庚午", 3, 0, "午辰寅", 41, "见机", "克 on a 孟 lower element"},
      {"庚午", 3, 1, "寅子戌", 40, "涉害", "lesson 4 goes deeper"},
      {"甲子", 11, 0, "辰午申", 20, "重审", "two 贼 under one upper branch count as one"},
      {"甲寅", 5, 0, "戌午寅", 41, "见机", "two uppers: the last rule takes Pick's name again"},
  });
}

TEST(TransmissionsTest, RemoteAndQuietCoursesFollowTheirOwnRules) {
  ExpectCourses({
      {"丙寅", 4, 0, "亥申巳", 51, "蒿矢", "亥 controls the stem 丙"},
      {"戊辰", 9, 0, "子辰申", 52, "弹射", "the stem 戊 controls 子"},
      {"庚午", 12, 0, "戌未酉", 61, "虎视转蓬", "yang day: above 酉, then lessons 3 and 1"},
      {"丁丑", 4, 0, "子辰戌", 62, "冬蛇掩目", "yin day: beneath 酉, then lessons 1 and 3"},
      {"戊辰", 12, 0, "寅午午", 70, "别责", "yang day: above the lodging of 癸"},
      {"辛未", 4, 0, "亥未未", 70, "别责", "yin day: the next of the 亥卯未 trine"},
      {"甲寅", 9, 0, "申午午", 80, "八专", "yang day: two ahead of lesson 1; 戌 is ignored"},
      {"丁未", 2, 0, "卯午午", 80, "八专", "yin day: two back from lesson 4"},
  });
}

TEST(TransmissionsTest, FuYinAndFanYinPlatesHaveTheirOwnCourses) {
  ExpectCourses({
      {"甲子", 1, 0, "寅巳申", 91, "自任格", "yang day without 贼克 in lesson 1"},
      {"丁卯", 1, 0, "卯子午", 92, "自信格", "yin day: 中 is 子, so 末 is its clash"},
      {"壬申", 1, 0, "亥申寅", 93, "杜传格", "亥 punishes itself; 中 from the day branch"},
      {"丁亥", 1, 0, "亥未丑", 93, "杜传格", "yin day: 亥 punishes itself; 中 from lesson 1"},
      {"乙丑", 1, 0, "辰丑戌", 90, "伏吟", "lesson 1 has 贼; 辰 punishes itself"},
      {"甲子", 7, 0, "寅申寅", 102, "无依格", "反吟 with 贼克"},
      {"戊辰", 7, 0, "巳亥巳", 102, "无依格", "戊辰 starts from 巳, not from 亥"},
      {"丁丑", 7, 0, "亥未丑", 101, "无亲格", "post horse of 丑, then lessons 3 and 1"},
      {"辛未", 7, 0, "巳丑辰", 101, "无亲格", "post horse of 未"},
  });
}

TEST(TransmissionsTest, SixDaysWithAGivenUpperHaveTheirCourseRenamed) {
  // Only the code changes; the transmissions stay as the rules chose them, under either rule.
  for (const int shType : {0, 1}) {
    ExpectCourses({
        {"甲寅", 2, shType, "子亥戌", 30, "知一", "甲寅 with 丑 over the stem"},
        {"甲寅", 8, shType, "子巳戌", 30, "知一", "甲寅 with 未 over the stem"},
        {"己未", 9, shType, "亥卯未", 20, "重审", "己未 with 亥 over the stem"},
        {"庚申", 5, shType, "子申辰", 20, "重审", "庚申 with 辰 over the stem"},
        {"庚申", 11, shType, "子寅辰", 20, "重审", "庚申 with 戌 over the stem"},
        {"甲午", 11, shType, "辰午申", 43, "复等", "甲午 with 辰 over the stem"},
    });
  }
}

TEST(TransmissionsTest, AnUnknownShehaiRuleFallsBackToTheDefault) {
  for (const int shType : {2, 255}) {
    T6r ke(MakeSettings(static_cast<std::uint8_t>(shType)));
    CastByJu(ke, "丁卯", 3);
    EXPECT_EQ(ChuanText(ke.Ke()), "丑亥酉") << shType;
    EXPECT_EQ(ke.ZongMen9Ke(), 42) << shType;
  }
}

TEST(TransmissionsTest, CourseNamesByCode) {
  struct Case {
    std::uint16_t code;
    const char* zhu;
    const char* cong;
  };
  const std::vector<Case> cases = {
      {10, "贼克", "元首"},
      {20, "贼克", "重审"},
      {30, "知一", "知一"},
      {40, "涉害", "涉害"},
      {41, "涉害", "见机"},
      {42, "涉害", "察微"},
      {43, "涉害", "复等"},
      {50, "遥克", "遥克"},
      {51, "遥克", "蒿矢"},
      {52, "遥克", "弹射"},
      {53, "遥克", "error"},
      {60, "昴星", "昴星"},
      {61, "昴星", "虎视转蓬"},
      {62, "昴星", "冬蛇掩目"},
      {70, "别责", "别责"},
      {80, "八专", "八专"},
      {90, "伏吟", "伏吟"},
      {91, "伏吟", "自任格"},
      {92, "伏吟", "自信格"},
      {93, "伏吟", "杜传格"},
      {100, "反吟", "反吟"},
      {101, "反吟", "无亲格"},
      {102, "反吟", "无依格"},
      // Codes outside the table: the method by tens where one exists, no pattern name.
      {0, "", ""},
      {15, "贼克", ""},
      {44, "涉害", ""},
      {110, "", ""},
      {65535, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KegeNameZhu(c.code), c.zhu) << c.code;
    EXPECT_EQ(KegeNameCong(c.code), c.cong) << c.code;
  }
}

TEST(TransmissionsTest, MengZhongJiClassOfBranchesAndStems) {
  struct Case {
    TGanzhiBase x;
    int cls;
  };
  const std::vector<Case> cases = {
      {DiZhi[3], 0},    {DiZhi[6], 0}, {DiZhi[9], 0}, {DiZhi[12], 0},  // 寅巳申亥
      {DiZhi[1], 1},    {DiZhi[4], 1}, {DiZhi[7], 1}, {DiZhi[10], 1},  // 子卯午酉
      {DiZhi[2], 2},    {DiZhi[5], 2}, {DiZhi[8], 2}, {DiZhi[11], 2},  // 丑辰未戌
      {TianGan[1], 0},                                                 // 甲 lodges in 寅
      {TianGan[2], 2},                                                 // 乙 in 辰
      {TianGan[9], 0},                                                 // 壬 in 亥
      {TianGan[10], 2},                                                // 癸 in 丑
  };
  for (const Case& c : cases) EXPECT_EQ(GetMengZhongJi(c.x), c.cls) << c.x.Name;
}

// A hand-laid chart for the selection procedures: the 伏吟 plate, with lessons given directly.
TKeBase LessonFixture(int day_stem, const std::array<std::pair<int, TGanzhiBase>, 4>& lessons) {
  TKeBase ke;
  for (std::size_t c = 1; c <= 12; ++c) ke.Pan[1][c] = ke.Pan[2][c] = DiZhi[c];
  ke.SiKe[1][1] = TianGan[static_cast<std::size_t>(day_stem)];
  for (std::size_t k = 1; k <= 4; ++k) {
    ke.SiKe[2][k] = DiZhi[static_cast<std::size_t>(lessons[k - 1].first)];
    if (k > 1) ke.SiKe[1][k] = lessons[k - 1].second;
  }
  return ke;
}

TEST(TransmissionsTest, CountsOfDistinctAndSharedUpperBranches) {
  const TKeBase ke = LessonFixture(1, {{{1, {}}, {1, DiZhi[3]}, {2, DiZhi[1]}, {5, DiZhi[2]}}});
  EXPECT_EQ(CountZhiKinds(ke), 3);
  EXPECT_EQ(Same(ke, {0, 2, 2, 2, -2}, 2), 2);  // 子 twice
  EXPECT_EQ(Same(ke, {0, 2, 0, 2, -2}, 2), 1);
  EXPECT_EQ(Same(ke, {0, 2, 0, 2, -2}, -2), 1);
  EXPECT_EQ(Same(ke, {0, 0, 0, 0, 0}, 2), 0);
}

TEST(TransmissionsTest, PickPrefersTheHigherRankedLowerElementAndNamesTheClass) {
  // Lessons 2 and 4 both carry 子 on a yang day; only their lower elements differ.
  struct Case {
    int lower2;
    int lower4;
    int lesson;
    std::uint16_t code;
  };
  const std::vector<Case> cases = {
      {3, 9, 2, 41},  // 寅, 申: a tie of 孟 is named 见机
      {1, 7, 2, 42},  // 子, 午: a tie of 仲 is named 察微
      {2, 5, 2, 43},  // 丑, 辰: a tie of 季 is 复等
      {2, 3, 4, 41},  // 丑, 寅: 孟 ranks higher
      {5, 4, 4, 42},  // 辰, 卯: 仲 ranks above 季
      {3, 2, 2, 41},  // 寅, 丑: the first keeps its place
  };
  for (const Case& c : cases) {
    const TKeBase ke = LessonFixture(1, {{{2, {}},
                                          {1, DiZhi[static_cast<std::size_t>(c.lower2)]},
                                          {7, DiZhi[1]},
                                          {1, DiZhi[static_cast<std::size_t>(c.lower4)]}}});
    const PickResult pick = Pick(ke, {0, 0, 2, 0, 2}, 2);
    EXPECT_EQ(pick.lesson, c.lesson) << c.lower2 << "/" << c.lower4;
    EXPECT_EQ(pick.code, c.code) << c.lower2 << "/" << c.lower4;
  }
}

TEST(TransmissionsTest, PickDeepTieMovesTheChoiceToLessonOneOrThree) {
  // Two lessons with the same upper branch over 孟 lower elements tie in depth (0 on the 伏吟
  // plate) and class. By depth the choice then moves to lesson 1 on a yang day and to lesson 3 on
  // a yin day, even where that lesson's upper is of the other yin/yang; Pick keeps the first of
  // the pair and names it 见机.
  struct Case {
    const char* what;
    int day_stem;
    std::array<std::pair<int, TGanzhiBase>, 4> lessons;
    LessonTable r;
    int deep_lesson;
  };
  const std::vector<Case> cases = {
      {"甲 day, 子 in lessons 2 and 4",
       1,
       {{{2, {}}, {1, DiZhi[3]}, {2, DiZhi[12]}, {1, DiZhi[9]}}},
       {0, 2, 2, 0, 2},
       1},
      {"乙 day, 丑 in lessons 2 and 4",
       2,
       {{{1, {}}, {2, DiZhi[3]}, {1, DiZhi[12]}, {2, DiZhi[9]}}},
       {0, 0, 2, 2, 2},
       3},
  };
  for (const Case& c : cases) {
    const TKeBase ke = LessonFixture(c.day_stem, c.lessons);
    const PickResult deep = PickDeep(ke, c.r, 2);
    EXPECT_EQ(deep.lesson, c.deep_lesson) << c.what;
    EXPECT_EQ(deep.code, 43) << c.what;
    const PickResult pick = Pick(ke, c.r, 2);
    EXPECT_EQ(pick.lesson, 2) << c.what;
    EXPECT_EQ(pick.code, 41) << c.what;
  }
}

TEST(TransmissionsTest, SelectionProceduresWithoutCandidatesChooseNothing) {
  const TKeBase ke = LessonFixture(1, {{{1, {}}, {2, DiZhi[1]}, {3, DiZhi[2]}, {4, DiZhi[3]}}});
  const LessonTable none = {0, 1, 0, -1, 0};
  EXPECT_EQ(Pick(ke, none, 2).lesson, 0);
  EXPECT_EQ(Pick(ke, none, 2).code, 40);
  EXPECT_EQ(PickDeep(ke, none, -2).lesson, 0);
  EXPECT_EQ(ShehaiDepths(ke, none, 2), (LessonTable{}));
}

TEST(TransmissionsTest, ShehaiDepthCountsStartHomeAndLodgedStems) {
  // 甲子 day, Ju 2: the two 贼 lessons 丑 (over 寅) and 子 (over 丑).
  T6r chart(MakeSettings());
  CastByJu(chart, "甲子", 2);
  const LessonTable r = GetLessonRelations(chart.Ke()).R;
  const LessonTable depth = ShehaiDepths(chart.Ke(), r, 2);
  // 丑 on its way from 寅 home is controlled by 寅 and 甲 (lodged there), 卯, and 乙 at 辰; 子 on
  // its way from 丑 home by 丑, 辰, 戊 at 巳, 未 and 己 at 未, and 戌. Both ends count.
  EXPECT_EQ(depth[1], 4);
  EXPECT_EQ(depth[2], 6);
  EXPECT_EQ(depth[3], 0);
  EXPECT_EQ(depth[4], 0);
}

TEST(TransmissionsTest, CourseNumberCountsBackFromTheLodging) {
  for (int ju = 1; ju <= 12; ++ju) {
    T6r ke(MakeSettings());
    CastByJu(ke, "辛卯", ju);
    EXPECT_EQ(CourseNumber(ke.Ke()), ju);
  }
  // A chart without a day stem still ends the count.
  TKeBase broken;
  broken.SiKe[2][1] = DiZhi[1];
  EXPECT_EQ(CourseNumber(broken), 13);
}

}  // namespace
}  // namespace dlr::engine
