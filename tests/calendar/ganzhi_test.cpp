/*
 * Checks the stem and branch tables: lookups that wrap any integer onto 1 to 10 and 1 to 12 with 0
 * giving the last item, the sixty-pair cycle and its checked constructors, forward and backward
 * shifts, the fixed relation tables, element relations, the empty branches of each ten-day group,
 * and a case-insensitive text replacement.
 */
#include "calendar/ganzhi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dlr::calendar {
namespace {

TEST(GanzhiTest, LookupsWrapAnyInteger) {
  struct Case {
    int n;
    const char* gan;
    const char* zhi;
  };
  // Stem and branch wrap separately, modulo 10 and 12: -3 gives stem 7 and branch 9, and 25 gives
  // stem 5 and branch 1.
  const std::vector<Case> cases = {
      {1, "甲", "子"},  {0, "癸", "亥"},  {10, "癸", "酉"},  {11, "甲", "戌"},  {12, "乙", "亥"},
      {13, "丙", "子"}, {-3, "庚", "申"}, {-10, "癸", "丑"}, {-12, "辛", "亥"}, {25, "戊", "子"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetGan(c.n).Name, c.gan) << c.n;
    EXPECT_EQ(GetZhi(c.n).Name, c.zhi) << c.n;
  }
}

TEST(GanzhiTest, CyclePositions) {
  struct Case {
    int n;
    const char* text;
  };
  // Positions wrap modulo 60, with 0 and 60 both the last pair; 1, 11, ... 51 are the six pairs
  // whose stem is 甲.
  for (const Case& c : std::vector<Case>{{0, "癸亥"},
                                         {60, "癸亥"},
                                         {61, "甲子"},
                                         {-59, "甲子"},
                                         {-1, "壬戌"},
                                         {1, "甲子"},
                                         {11, "甲戌"},
                                         {21, "甲申"},
                                         {31, "甲午"},
                                         {41, "甲辰"},
                                         {51, "甲寅"}}) {
    EXPECT_EQ(JiaziText(GetJiazi(c.n)), c.text) << c.n;
  }
  for (int n = 1; n <= 60; ++n) EXPECT_EQ(JiaziNumber(GetJiazi(n)), n);
  // A stem and a branch of different parity hold no cycle position, and JiaziNumber reports such a
  // pair as 61.
  TJiazi odd{GetGan(1), GetZhi(2)};
  EXPECT_EQ(JiaziNumber(odd), 61);
}

TEST(GanzhiTest, MakeJiaziRefusesPairsOutsideTheCycle) {
  EXPECT_EQ(JiaziText(MakeJiazi(10, 12)), "癸亥");
  // Each refused pair, whether of mismatched parity or out of range, raises GanzhiError with the
  // same message.
  for (const auto& [g, z] : std::vector<std::pair<int, int>>{{1, 2}, {0, 12}, {11, 1}, {1, 13}}) {
    try {
      MakeJiazi(g, z);
      ADD_FAILURE() << g << "," << z;
    } catch (const GanzhiError& e) {
      EXPECT_STREQ(e.what(), "干支数输入错误！");
    }
  }
  EXPECT_EQ(JiaziText(JiaziFromText("丙寅")), "丙寅");
  EXPECT_THROW(JiaziFromText("甲丑"), GanzhiError);
  EXPECT_THROW(JiaziFromText("甲"), GanzhiError);
  EXPECT_THROW(JiaziFromText("甲x子"), GanzhiError);
}

TEST(GanzhiTest, Shifts) {
  EXPECT_EQ(ShiftZhi(GetZhi(12), 1).Name, "子");
  EXPECT_EQ(ShiftZhiBack(GetZhi(1), 1).Name, "亥");
  // 3 - 14 = -11 wraps to branch 1; on the next line 壬 (9) plus 3 is 12, which wraps to stem 2.
  EXPECT_EQ(ShiftZhiBack(GetZhi(3), 14).Name, "子");
  EXPECT_EQ(ShiftGan(GetGan(9), 3).Name, "乙");
  EXPECT_EQ(JiaziText(ShiftJiazi(GetJiazi(60), 1)), "甲子");
  EXPECT_EQ(JiaziText(ShiftJiaziBack(GetJiazi(1), 1)), "癸亥");
  EXPECT_EQ(JiaziText(ShiftJiazi(GetJiazi(3), -2)), "甲子");
  int n = 12;
  StepZhi(n, 1);
  EXPECT_EQ(n, 1);
  // StepJiazi wraps into 1 to 60, so 1 + 59 stays 60 rather than becoming 0.
  StepJiazi(n, 59);
  EXPECT_EQ(n, 60);
}

TEST(GanzhiTest, FixedRelationTables) {
  // Each character takes three bytes in UTF-8, so substr at (n - 1) * 3 picks the entry for number
  // n.
  const std::string lodging = "寅辰巳未巳未申戌亥丑";
  const std::string punished = "卯戌巳子辰申午丑寅酉未亥";
  const std::string clash = "午未申酉戌亥子丑寅卯辰巳";
  const std::string horse = "寅亥申巳寅亥申巳寅亥申巳";
  const std::string partner = "丑子亥戌酉申未午巳辰卯寅";
  for (int g = 1; g <= 10; ++g) {
    EXPECT_EQ(GetJiGong(GetGan(g)).Name, lodging.substr(static_cast<std::size_t>(g - 1) * 3, 3));
    // The partner stem lies five places on: 甲 (1) gives 6, and 己 (6) gives 1.
    EXPECT_EQ(GetGanHe(GetGan(g)).Number, (g + 4) % 10 + 1);
  }
  for (int z = 1; z <= 12; ++z) {
    const auto at = static_cast<std::size_t>(z - 1) * 3;
    EXPECT_EQ(GetXing(GetZhi(z)).Name, punished.substr(at, 3)) << z;
    EXPECT_EQ(GetChong(GetZhi(z)).Name, clash.substr(at, 3)) << z;
    EXPECT_EQ(GetYiMa(GetZhi(z)).Name, horse.substr(at, 3)) << z;
    EXPECT_EQ(GetZhiHe(GetZhi(z)).Name, partner.substr(at, 3)) << z;
  }
  EXPECT_EQ(GetJiGong(TGanzhiBase{}).Number, 0);
}

TEST(GanzhiTest, PunishmentKinds) {
  // Indexed by branch number, so slot 0 is never read; a base numbered 0 or 13 gets back the
  // fallback argument instead.
  const int kinds[13] = {7, 1, 0, 0, 1, 2, 0, 2, 0, 0, 2, 0, 2};
  for (int z = 1; z <= 12; ++z) EXPECT_EQ(GetXingKind(GetZhi(z), 7), kinds[z]) << z;
  TGanzhiBase none;
  EXPECT_EQ(GetXingKind(none, 7), 7);
  none.Number = 13;
  EXPECT_EQ(GetXingKind(none, 9), 9);
}

TEST(GanzhiTest, SixRelations) {
  struct Case {
    TGanzhiBase me, other;
    bool short_form;
    const char* name;
  };
  // The short form gives the one-character names and the long form the two-character ones.
  for (const Case& c : std::vector<Case>{{GetGan(1), GetGan(3), false, "子孙"},
                                         {GetGan(1), GetGan(7), true, "官"},
                                         {GetGan(1), GetZhi(1), false, "父母"},
                                         {GetGan(3), GetGan(4), true, "兄"},
                                         {GetGan(1), GetZhi(5), false, "妻财"},
                                         {GetGan(1), GetZhi(5), true, "财"}}) {
    EXPECT_EQ(GetLiuQinName(c.me, c.other, c.short_form), c.name) << c.me.Name << c.other.Name;
  }
  EXPECT_EQ(GetWuxingRelation(GetZhi(1), GetZhi(7)), -2);  // water controls fire
  EXPECT_EQ(GetWuxingRelation(GetZhi(7), GetZhi(1)), 2);
}

TEST(GanzhiTest, KindsAndEmptyBranches) {
  // Stems are kind 0, branches 1, TianJiang entries 2, and a base matching none of them 3.
  EXPECT_EQ(GetGanzhiKind(TianJiang[11]), 2);
  EXPECT_EQ(GetGanzhiKind(GetZhi(12)), 1);
  EXPECT_EQ(GetGanzhiKind(GetGan(1)), 0);
  EXPECT_EQ(GetGanzhiKind(TGanzhiBase{"X", 0, false, 0}), 3);
  // The group starting at 甲子 leaves 戌亥 empty, and each later group moves two branches back; every
  // group has exactly two.
  const char* expected[] = {"戌亥", "申酉", "午未", "辰巳", "寅卯", "子丑"};
  for (int i = 0; i < 6; ++i) {
    const TJiazi xun = GetJiazi(1 + 10 * i);
    EXPECT_EQ(GetXunKong(xun), expected[i]);
    int empty = 0;
    for (int z = 1; z <= 12; ++z) empty += IsXunKong(xun, GetZhi(z)) ? 1 : 0;
    EXPECT_EQ(empty, 2);
  }
  EXPECT_TRUE(IsXunKong(GetJiazi(1), GetZhi(11)));
  EXPECT_FALSE(IsXunKong(GetJiazi(1), GetZhi(1)));
}

TEST(GanzhiTest, ReplaceTextIgnoresLetterCase) {
  EXPECT_EQ(ReplaceText("<p2|1> <P2|1>", "<P2|1>", "子"), "子 子");
  // <P2|10> never contains the pattern with its closing >, so nothing is replaced.
  EXPECT_EQ(ReplaceText("<P2|10>", "<P2|1>", "子"), "<P2|10>");
  EXPECT_EQ(ReplaceText("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceText("甲甲", "甲", "乙"), "乙乙");
}

}  // namespace
}  // namespace dlr::calendar
