/*
 * Tests the T6r chart engine end to end. Each test builds an engine from fixture settings, casts a
 * chart by day pillar, hour and month general (or by Ju, or by a moment), and checks the plates,
 * lessons, transmissions, nobles and codes in the record Ke() returns. The settings object is
 * shared with the engine, and the setters for day, hour and general only store values, so a QiKe
 * call must follow them before Ke() changes. The final test sweeps every day, hour and general
 * under both noble tables and both 涉害 rules and checks structural invariants on each chart.
 */
#include "engine/t6r.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "calendar/date_time.h"
#include "calendar/solar_terms.h"
#include "cast_fixture.h"
#include "engine/transmissions.h"

namespace dlr::engine {
namespace {

using calendar::DiZhi;
using calendar::EncodeDateTime;
using calendar::FromMilliseconds;
using calendar::GetZhi;
using calendar::JiaziFromText;
using calendar::SolarTerm;
using calendar::TianGan;
using calendar::TianJiang;
using calendar::ToMilliseconds;
using testing::Cast;
using testing::CastByJu;
using testing::MakeSettings;

// The name GetDunGan returns for a branch that carries no hidden stem; that record's Number is 0.
constexpr const char* kBlank = "\u3000";

// Names of one row of the chart from index 1 on (a plate row: columns 子..亥).
template <std::size_t N>
std::string RowText(const std::array<TGanzhiBase, N>& row) {
  // Column 0 is skipped because plate rows are indexed from 1. Joining the names lets a whole row
  // be compared as one string.
  std::string s;
  for (std::size_t c = 1; c < N; ++c) s += row[c].Name;
  return s;
}

int Mod12(int n) {
  // Adding 12 after the first % keeps negative differences in 0..11. For example, Mod12(1 - 2) =
  // (-1 + 12) % 12 = 11, so Ju = Mod12(hour - general) + 1 gives 12.
  return ((n % 12) + 12) % 12;
}

// When the general equals the hour, the heaven plate Pan[2] repeats the earth plate Pan[1] and Ju
// is 1 for all twelve hours.
TEST(T6rTest, GeneralOverItsOwnHourGivesTheFuYinPlate) {
  T6r ke(MakeSettings());
  for (int hour = 1; hour <= 12; ++hour) {
    Cast(ke, "丙寅", hour, hour);
    EXPECT_EQ(RowText(ke.Ke().Pan[2]), RowText(ke.Ke().Pan[1])) << hour;
    EXPECT_EQ(ke.Ju(), 1) << hour;
  }
}

TEST(T6rTest, HeavenPlatePutsTheGeneralOverTheHour) {
  T6r ke(MakeSettings());
  // Ju = Mod12(3 - 12) + 1 = 4. The heaven row starts 酉 at column 子, so 亥 sits at column 3 (寅).
  Cast(ke, "甲子", 3, 12);  // 亥 general over the 寅 hour
  EXPECT_EQ(RowText(ke.Ke().Pan[1]), "子丑寅卯辰巳午未申酉戌亥");
  EXPECT_EQ(RowText(ke.Ke().Pan[2]), "酉戌亥子丑寅卯辰巳午未申");
  EXPECT_EQ(ke.Ju(), 4);
}

TEST(T6rTest, NobleTableDecidesWhereTheGeneralsStartAndRun) {
  struct Case {
    TGuiRenType table;
    const char* generals;  // on the heaven-plate branches over 子..亥
  };
  // 甲子 day, 子 hour, 子 general, a night chart: the night noble is 未 under "甲戊庚牛羊" and
  // stands on 未, so the generals run backward; under "甲羊戊庚牛" it is 丑 on 丑, running forward.
  const std::vector<Case> cases = {
      {TGuiRenType::grJwg, "虎空青勾合朱蛇贵后阴玄常"},
      {TGuiRenType::grJyw, "后贵蛇朱合勾青空虎常玄阴"},
  };
  // Only the noble table differs between the cases. ZhouYe() being false confirms that the 子 hour
  // gives a night chart, so the night noble is the one placed.
  for (const Case& c : cases) {
    T6r ke(MakeSettings(0, c.table));
    Cast(ke, "甲子", 1, 1);
    EXPECT_FALSE(ke.ZhouYe());
    EXPECT_EQ(RowText(ke.Ke().Pan[3]), c.generals) << static_cast<int>(c.table);
  }
}

// The general is cast as Mod12(9 - column) so that 未 lands on the chosen column; for example,
// column 6 needs general 3. 蛇 follows 贵 in running order, so its neighbouring column shows the
// direction: backward for columns 6..11 and forward for 1, 5 and 12.
TEST(T6rTest, GeneralsRunBackwardOnlyWhenTheNobleStandsOnSiToXu) {
  // 甲 day at night: the noble 未 (first table). At the 子 hour under general g it stands on
  // earth column 9 - g.
  struct Case {
    int column;
    bool backward;
  };
  const std::vector<Case> cases = {{1, false}, {5, false}, {6, true},
                                   {8, true},  {11, true}, {12, false}};
  for (const Case& c : cases) {
    T6r ke(MakeSettings());
    Cast(ke, "甲子", 1, Mod12(9 - c.column));
    const auto& pan = ke.Ke().Pan;
    ASSERT_EQ(pan[2][static_cast<std::size_t>(c.column)].Name, "未") << c.column;
    EXPECT_EQ(pan[3][static_cast<std::size_t>(c.column)].Name, "贵") << c.column;
    // The wrap at the row ends: backward from column 1 is 12, and forward from 12 is 12 % 12 + 1 =
    // 1.
    const int next = c.backward ? (c.column == 1 ? 12 : c.column - 1) : c.column % 12 + 1;
    EXPECT_EQ(pan[3][static_cast<std::size_t>(next)].Name, "蛇") << c.column;
  }
}

// GuiRen()[1] is the day noble and [2] the night one. The two tables agree for 丁, 戊, 己, 庚 and 癸,
// and swap the pair for the other stems.
TEST(T6rTest, NoblesOfEachStemUnderBothTables) {
  struct Case {
    const char* day;
    const char* jwg;  // day, night noble
    const char* jyw;
  };
  const std::vector<Case> cases = {
      {"甲子", "丑未", "未丑"}, {"乙丑", "子申", "申子"}, {"丙寅", "亥酉", "酉亥"},
      {"丁卯", "亥酉", "亥酉"}, {"戊辰", "丑未", "丑未"}, {"己巳", "子申", "子申"},
      {"庚午", "丑未", "丑未"}, {"辛未", "午寅", "寅午"}, {"壬申", "巳卯", "卯巳"},
      {"癸酉", "巳卯", "巳卯"},
  };
  auto settings = MakeSettings();
  T6r ke(settings);
  for (const Case& c : cases) {
    for (const TGuiRenType table : {TGuiRenType::grJwg, TGuiRenType::grJyw}) {
      // The engine holds this same settings object, so writing grType here changes the table used
      // by the very next Cast on the reused engine.
      settings->grType = table;
      Cast(ke, c.day, 1, 5);
      EXPECT_EQ(ke.GuiRen()[1].Name + ke.GuiRen()[2].Name,
                table == TGuiRenType::grJwg ? c.jwg : c.jyw)
          << c.day << static_cast<int>(table);
    }
  }
}

// The table is read inside QiKe, so GuiRen() keeps the last cast's nobles until a recast. Value 7
// names no table and gives the first table's noble.
TEST(T6rTest, TheNobleTableIsReadAtEachCastAndAnUnknownOneReadsAsTheFirst) {
  auto settings = MakeSettings();
  T6r ke(settings);
  Cast(ke, "甲子", 1, 1);
  EXPECT_EQ(ke.GuiRen()[2].Name, "未");
  settings->grType = TGuiRenType::grJyw;
  EXPECT_EQ(ke.GuiRen()[2].Name, "未");  // no recast yet
  ke.QiKe();
  EXPECT_EQ(ke.GuiRen()[2].Name, "丑");
  settings->grType = static_cast<TGuiRenType>(7);
  ke.QiKe();
  EXPECT_EQ(ke.GuiRen()[2].Name, "未");
  // The stored GuiRenType property is never consulted.
  ke.SetGuiRenType(TGuiRenType::grJyw);
  ke.QiKe();
  EXPECT_EQ(ke.GuiRenType(), TGuiRenType::grJyw);
  EXPECT_EQ(ke.GuiRen()[2].Name, "未");
}

TEST(T6rTest, DayOrNightFollowsTheHourBranch) {
  // 卯 to 申 are day hours, 酉 to 寅 night hours.
  const std::array<bool, 13> day = {false, false, false, false, true,  true, true,
                                    true,  true,  true,  false, false, false};
  // The expected array is indexed by branch number, with index 0 unused; hours 4..9 are day hours.
  T6r ke(MakeSettings());
  for (int hour = 1; hour <= 12; ++hour) {
    Cast(ke, "甲子", hour, 3);
    EXPECT_EQ(ke.ZhouYe(), day[static_cast<std::size_t>(hour)]) << DiZhi[hour].Name;
    // The noble in force follows day/night.
    const auto& noble = ke.GuiRen()[ke.ZhouYe() ? 1 : 2];
    EXPECT_EQ(ke.GetJiang(noble).Name, "贵") << DiZhi[hour].Name;
  }
}

TEST(T6rTest, LessonsStartFromTheStemAndChainUpward) {
  T6r ke(MakeSettings());
  CastByJu(ke, "甲子", 2);
  const auto& sike = ke.Ke().SiKe;
  // Lesson 1's lower element is the stem record from TianGan, not a branch.
  EXPECT_EQ(sike[1][1].Name, "甲");  // the stem itself, not its lodging 寅
  EXPECT_EQ(sike[1][1], TianGan[1]);
  // Pairs read upper then lower. Lesson 2's lower is lesson 1's upper, lesson 3's lower is the day
  // branch, and lesson 4's lower is lesson 3's upper.
  const std::vector<std::string> expected = {"丑甲", "子丑", "亥子", "戌亥"};  // upper, lower
  for (std::size_t k = 1; k <= 4; ++k)
    EXPECT_EQ(sike[2][k].Name + sike[1][k].Name, expected[k - 1]) << k;
  // Each lesson's general is the one riding its upper element.
  for (std::size_t k = 1; k <= 4; ++k) EXPECT_EQ(sike[3][k], ke.GetJiang(sike[2][k])) << k;
}

// In the 甲子 xun, branches 1..10 carry 甲..癸 and 11 and 12 are empty; 丁卯 shares that xun. In the 癸亥
// xun (甲寅), 1 and 2 are empty, 3 carries 甲 and 12 carries 癸.
TEST(T6rTest, HiddenStemsComeFromTheXunAndTheEmptyBranchesHaveNone) {
  struct Case {
    const char* day;
    int branch;
    const char* stem;
  };
  const std::vector<Case> cases = {
      {"甲子", 1, "甲"},    {"甲子", 2, "乙"},    {"甲子", 10, "癸"},  {"甲子", 11, kBlank},
      {"甲子", 12, kBlank}, {"丁卯", 11, kBlank}, {"癸亥", 2, kBlank}, {"癸亥", 1, kBlank},
      {"癸亥", 3, "甲"},    {"癸亥", 12, "癸"},
  };
  T6r ke(MakeSettings());
  for (const Case& c : cases) {
    CastByJu(ke, c.day, 5);
    const TGanzhiBase stem = ke.GetDunGan(DiZhi[static_cast<std::size_t>(c.branch)]);
    EXPECT_EQ(stem.Name, c.stem) << c.day << DiZhi[c.branch].Name;
    // The blank name and Number 0 always come together.
    EXPECT_EQ(stem.Number == 0, std::string(c.stem) == kBlank) << c.day << DiZhi[c.branch].Name;
  }
  // 甲子 day, Ju 2: the transmissions 子 亥 戌 carry 甲 and two blanks.
  CastByJu(ke, "甲子", 2);
  const auto& chuan = ke.Ke().Chuan;
  EXPECT_EQ(chuan[4][1].Name + chuan[4][2].Name + chuan[4][3].Name,
            std::string("甲") + kBlank + kBlank);
}

TEST(T6rTest, CastingByTheBranchOverTheStemIgnoresGeneralAndHour) {
  T6r ke(MakeSettings());
  for (const int general : {1, 4, 9}) {
    Cast(ke, "甲子", 1, general);
    // QiKe(branch, day) puts the branch over the stem's lodging (寅 for 甲) and takes day or night
    // from the flag. The stored general and hour stay as they were, while Ju follows the plate.
    ke.QiKe(DiZhi[12], true);  // 亥 over 寅, a day chart at the 子 hour
    EXPECT_EQ(ke.Ke().Pan[2][3].Name, "亥") << general;
    EXPECT_EQ(ke.Ke().SiKe[2][1].Name, "亥") << general;
    EXPECT_TRUE(ke.ZhouYe());
    EXPECT_EQ(ke.YueJiang(), DiZhi[static_cast<std::size_t>(general)]);
    EXPECT_EQ(ke.ShiChen().Name, "子");
    EXPECT_EQ(ke.Ju(), 4);
    // The day noble 丑 is in force although 子 is a night hour.
    EXPECT_EQ(ke.GetJiang(DiZhi[2]).Name, "贵");
  }
  ke.QiKe(DiZhi[3], false);
  EXPECT_EQ(ke.Ju(), 1);
  EXPECT_FALSE(ke.ZhouYe());
  // 寅 over 寅 on a 甲 day gives the 伏吟 plate, so Ju is 1 and the code is 91.
  EXPECT_EQ(ke.ZongMen9Ke(), 91);
}

TEST(T6rTest, WritingHourOrGeneralDoesNotRecast) {
  T6r ke(MakeSettings());
  Cast(ke, "甲子", 1, 12);
  const TKeBase before = ke.Ke();
  ke.SetShiChen(DiZhi[7]);
  ke.SetYueJiang(DiZhi[3]);
  EXPECT_EQ(RowText(ke.Ke().Pan[2]), RowText(before.Pan[2]));
  // The hour pillar is derived at once: day stem 甲 at the 午 hour gives 庚午, even though the chart
  // is not recast.
  EXPECT_EQ(ke.ShiZhu().Gan.Name + ke.ShiZhu().Zhi.Name, "庚午");  // stem from the day stem
  ke.SetChuan12();
  // Chuan[1] holds the earth columns under the transmissions; SetChuan12 leaves them as cast.
  for (std::size_t t = 1; t <= 3; ++t) EXPECT_EQ(ke.Ke().Chuan[1][t], before.Chuan[1][t]);
  ke.QiKe();
  // Only QiKe applies the new hour 7 and general 3: Ju = Mod12(4) + 1 = 5.
  EXPECT_EQ(ke.Ju(), Mod12(7 - 3) + 1);
}

TEST(T6rTest, MonthGeneralChangesAtTheExactMidTerm) {
  struct Case {
    const char* what;
    std::int64_t ms;
    const char* general;
  };
  const std::int64_t minute = 60'000;
  const std::int64_t da_han = ToMilliseconds(SolarTerm(2000, 1));
  const std::int64_t yu_shui = ToMilliseconds(SolarTerm(2000, 3));
  const std::int64_t dong_zhi = ToMilliseconds(SolarTerm(1999, 23));
  // The general switches at the exact instant of the computed term: one millisecond before it the
  // old general holds, and at it the new one.
  const std::vector<Case> cases = {
      {"a minute before 大寒", da_han - minute, "丑"},
      {"a millisecond before 大寒", da_han - 1, "丑"},
      {"at 大寒", da_han, "子"},
      {"a minute after 大寒", da_han + minute, "子"},
      {"1 January, before 大寒", ToMilliseconds(EncodeDateTime(2000, 1, 1, 12)), "丑"},
      {"February before 雨水", ToMilliseconds(EncodeDateTime(2000, 2, 10, 12)), "子"},
      {"a minute before 雨水", yu_shui - minute, "子"},
      {"a minute after 雨水", yu_shui + minute, "亥"},
      {"a minute before 冬至", dong_zhi - minute, "寅"},
      {"at 冬至", dong_zhi, "丑"},
  };
  T6r ke(MakeSettings());
  for (const Case& c : cases) {
    ke.SetDateTime(FromMilliseconds(c.ms));
    EXPECT_EQ(ke.YueJiang().Name, c.general) << c.what;
  }
}

TEST(T6rTest, MonthGeneralOfEveryMonthBeforeAndAfterItsMidTerm) {
  // After the 中气 of Gregorian month m the general is 子, 亥, 戌 ... 丑 for m = 1 .. 12; before
  // it, the general of the month before.
  const char* const after[13] = {"",   "子", "亥", "戌", "酉", "申", "未",
                                 "午", "巳", "辰", "卯", "寅", "丑"};
  T6r ke(MakeSettings());
  for (int m = 1; m <= 12; ++m) {
    // The 28th falls after and the 10th before each month's mid-term in 2001. January's earlier
    // value wraps to index 12.
    ke.SetDateTime(EncodeDateTime(2001, m, 28, 10));
    EXPECT_EQ(ke.YueJiang().Name, after[m]) << m;
    ke.SetDateTime(EncodeDateTime(2001, m, 10, 10));
    EXPECT_EQ(ke.YueJiang().Name, after[m == 1 ? 12 : m - 1]) << m;
  }
}

TEST(T6rTest, WritingTheMomentCastsAndARefusedMomentChangesNothing) {
  T6r ke(MakeSettings());
  ke.SetDateTime(EncodeDateTime(2000, 1, 1, 0, 0));  // 戊午 day, 子 hour, general 丑
  EXPECT_EQ(calendar::JiaziText(ke.RiZhu()), "戊午");
  EXPECT_EQ(ke.YueJiang().Name, "丑");
  EXPECT_EQ(calendar::JiaziText(ke.Xun()), "甲寅");
  // General 丑 (2) at the 子 hour (1): Ju = Mod12(-1) + 1 = 12.
  EXPECT_EQ(ke.Ju(), Mod12(1 - 2) + 1);
  EXPECT_EQ(ke.Ke().SiKe[1][1].Name, "戊");

  const TKeBase before = ke.Ke();
  const auto code = ke.ZongMen9Ke();
  // Out-of-range moments throw CalendarRangeError before any state changes, so the moment,
  // general, code, plate and transmissions all remain from the 2000 cast.
  EXPECT_THROW(ke.SetDateTime(EncodeDateTime(2052, 1, 1)), calendar::CalendarRangeError);
  EXPECT_THROW(ke.SetDateTime(EncodeDateTime(1899, 12, 31)), calendar::CalendarRangeError);
  EXPECT_EQ(ke.DateTime(), EncodeDateTime(2000, 1, 1, 0, 0));
  EXPECT_EQ(ke.YueJiang().Name, "丑");
  EXPECT_EQ(ke.ZongMen9Ke(), code);
  EXPECT_EQ(RowText(ke.Ke().Pan[2]), RowText(before.Pan[2]));
  EXPECT_EQ(RowText(ke.Ke().Chuan[2]), RowText(before.Chuan[2]));
}

TEST(T6rTest, ANewEngineHoldsACastChartOfNow) {
  // The default constructor casts the current moment with default settings. The checks relate
  // fields to each other, so they hold whatever the clock reads.
  T6r ke;
  EXPECT_EQ(ke.Xun().Gan.Name, "甲");
  EXPECT_EQ(ke.Ju(), Mod12(ke.ShiChen().Number - ke.YueJiang().Number) + 1);
  EXPECT_EQ(ke.Ke().SiKe[1][1], ke.RiZhu().Gan);
  EXPECT_FALSE(ke.KegeNameCong().empty());
  EXPECT_EQ(ke.settings().shType, 0);
  EXPECT_EQ(ke.settings().grType, TGuiRenType::grJwg);
}

TEST(T6rTest, RecordsOutsideTheTablesNeverCrashACast) {
  T6r ke(MakeSettings());
  // Empty, negative and oversized numbers in the pillar, general or branch must not crash a cast.
  // The lookups then return Number 0 or the blank name.
  ke.SetRiZhu(TJiazi{});
  ke.SetYueJiang(TGanzhiBase{"X", 40, true, 9});
  ke.QiKe();
  ke.QiKe(TGanzhiBase{}, true);
  ke.QiKe(TGanzhiBase{"Y", -7, false, 0}, false);
  EXPECT_EQ(ke.GetShangShen(TGanzhiBase{"Z", 13, false, 0}).Number, 0);
  EXPECT_EQ(ke.GetXiaShen(TGanzhiBase{}).Number, 0);
  EXPECT_EQ(ke.GetJiang(TGanzhiBase{}).Number, 0);
  EXPECT_EQ(ke.GetDunGan(TGanzhiBase{}).Name, kBlank);
  // A valid pillar afterwards casts normally again.
  CastByJu(ke, "甲子", 2);
  EXPECT_EQ(RowText(ke.Ke().Chuan[2]), "子亥戌");
}

// Every chart of 60 days x 12 hours x 12 generals, under both noble tables and both 涉害 rules.
TEST(T6rTest, EveryChartKeepsTheInvariants) {
  // Codes that have course names but are never produced by any chart in the sweep.
  const std::set<int> never_produced = {50, 53, 60, 100};
  for (const TGuiRenType table : {TGuiRenType::grJwg, TGuiRenType::grJyw}) {
    for (const std::uint8_t shType : {0, 1}) {
      T6r ke(MakeSettings(shType, table));
      for (int day = 1; day <= 60; ++day) {
        const TJiazi pillar = calendar::GetJiazi(day);
        for (int hour = 1; hour <= 12; ++hour) {
          for (int general = 1; general <= 12; ++general) {
            // Setters alone do not recast, so QiKe follows them on every iteration.
            ke.SetRiZhu(pillar);
            ke.SetShiChen(DiZhi[static_cast<std::size_t>(hour)]);
            ke.SetYueJiang(DiZhi[static_cast<std::size_t>(general)]);
            ke.QiKe();
            const TKeBase& k = ke.Ke();
            const std::string at = calendar::JiaziText(pillar) + " hour " + DiZhi[hour].Name +
                                   " general " + DiZhi[general].Name + " table " +
                                   std::to_string(static_cast<int>(table)) + " shType " +
                                   std::to_string(shType);
            std::set<int> heaven;
            std::set<int> generals;
            for (std::size_t c = 1; c <= 12; ++c) {
              ASSERT_EQ(k.Pan[1][c], DiZhi[c]) << at;
              // Each cell must equal the table entry of its own Number, which catches stray or
              // partly filled records.
              ASSERT_EQ(k.Pan[2][c], DiZhi[static_cast<std::size_t>(k.Pan[2][c].Number)]) << at;
              ASSERT_EQ(k.Pan[3][c], TianJiang[static_cast<std::size_t>(k.Pan[3][c].Number)]) << at;
              heaven.insert(k.Pan[2][c].Number);
              generals.insert(k.Pan[3][c].Number);
            }
            // Twelve distinct nonzero numbers in each row make each heaven row and general row a
            // permutation of 1..12.
            ASSERT_EQ(heaven.size(), 12u) << at;
            ASSERT_EQ(generals.size(), 12u) << at;
            ASSERT_FALSE(heaven.contains(0)) << at;
            ASSERT_FALSE(generals.contains(0)) << at;

            // The lesson chain: the stem, then the day branch as lesson 3's lower, with lessons 2
            // and 4 built on the uppers of lessons 1 and 3.
            ASSERT_EQ(k.SiKe[1][1], pillar.Gan) << at;
            ASSERT_EQ(k.SiKe[1][3], pillar.Zhi) << at;
            ASSERT_EQ(k.SiKe[1][2], k.SiKe[2][1]) << at;
            ASSERT_EQ(k.SiKe[1][4], k.SiKe[2][3]) << at;
            for (std::size_t l = 1; l <= 4; ++l) {
              const TGanzhiBase& upper = k.SiKe[2][l];
              ASSERT_EQ(upper, DiZhi[static_cast<std::size_t>(upper.Number)]) << at << " " << l;
              ASSERT_NE(upper.Number, 0) << at;
              ASSERT_EQ(k.SiKe[3][l], ke.GetJiang(upper)) << at;
            }

            for (std::size_t t = 1; t <= 3; ++t) {
              const TGanzhiBase& branch = k.Chuan[2][t];
              ASSERT_NE(branch.Number, 0) << at << " transmission " << t;
              ASSERT_EQ(branch, DiZhi[static_cast<std::size_t>(branch.Number)]) << at;
              // The heaven branch over earth column Chuan[1][t] is the transmission, and Chuan[3]
              // and Chuan[4] hold the general riding it and its hidden stem.
              ASSERT_EQ(k.Pan[2][static_cast<std::size_t>(k.Chuan[1][t].Number)], branch) << at;
              ASSERT_EQ(k.Chuan[3][t], k.Pan[3][static_cast<std::size_t>(k.Chuan[1][t].Number)])
                  << at;
              ASSERT_EQ(k.Chuan[4][t], ke.GetDunGan(branch)) << at;
            }

            const int code = ke.ZongMen9Ke();
            ASSERT_FALSE(ke.KegeNameCong().empty()) << at << " code " << code;
            ASSERT_FALSE(never_produced.contains(code)) << at << " code " << code;
            const int ju = ke.Ju();
            // Ju always equals Mod12(hour - general) + 1. Ju 1 exactly matches codes 90..93, and
            // Ju 7 exactly matches codes 101 and 102.
            ASSERT_EQ(ju, Mod12(hour - general) + 1) << at;
            ASSERT_EQ(ju == 1, code >= 90 && code <= 93) << at;    // the 伏吟 plate
            ASSERT_EQ(ju == 7, code == 101 || code == 102) << at;  // the 反吟 plate

            const TGanzhiBase& noble = ke.GuiRen()[ke.ZhouYe() ? 1 : 2];
            ASSERT_EQ(ke.GetJiang(noble).Name, "贵") << at;
            // Day hours are 卯..申, branch numbers 4..9.
            ASSERT_EQ(ke.ZhouYe(), hour >= 4 && hour <= 9) << at;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace dlr::engine
