#include "ui/model/main_window_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calendar/date_time.h"
#include "calendar/ganzhi.h"
#include "cli/run_dlr.h"
#include "engine/chart_display.h"

namespace dlr::ui {
namespace {

using calendar::EncodeDateTime;
using calendar::FormatIsoMoment;
using calendar::JiaziText;

class RecordingView : public MainWindowView {
 public:
  void ShowMessage(const std::string& text) override { events.push_back("message " + text); }
  void SetStayOnTop(bool on) override { events.push_back(on ? "topmost" : "not topmost"); }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.rfind("message ", 0) == 0) out.push_back(e.substr(8));
    return out;
  }
  std::vector<std::string> events;
};

// Remembers the order of the writes besides the values.
class OrderedStore : public SettingsStore {
 public:
  std::optional<std::string> ReadString(std::string_view name) const override {
    return values.ReadString(name);
  }
  std::optional<std::int32_t> ReadInteger(std::string_view name) const override {
    return values.ReadInteger(name);
  }
  void WriteString(std::string_view name, std::string_view value) override {
    order.emplace_back(name);
    values.WriteString(name, value);
  }
  void WriteInteger(std::string_view name, std::int32_t value) override {
    order.emplace_back(name);
    values.WriteInteger(name, value);
  }
  MemorySettingsStore values;
  std::vector<std::string> order;
};

constexpr int kIndex2020 = 2020 - kFirstYear;

class MainWindowModelTest : public ::testing::Test {
 protected:
  // Start-up at 2020-02-04 17:04 (after 立春 that day at 17:03), then the first display.
  // Each start is a fresh window over fresh settings.
  void Start(calendar::TDateTime now = EncodeDateTime(2020, 2, 4, 17, 4)) {
    store = OrderedStore();
    view.events.clear();
    model.emplace(&view, &store);
    model->FormCreate(now);
    model->FormShow();
  }
  std::string Moment() const { return FormatIsoMoment(model->DlrKe().DateTime()); }
  std::string Pillars() const {
    const auto& k = model->DlrKe();
    return JiaziText(k.NianZhu()) + JiaziText(k.YueZhu()) + JiaziText(k.RiZhu()) +
           JiaziText(k.ShiZhu());
  }
  // Heaven-plate branches and the branches of the four lessons: what a change of day/night or of
  // the year pillar must leave alone.
  std::string Plate() const {
    std::string s;
    const auto& ke = model->DlrKe().Ke();
    for (std::size_t c = 1; c <= 12; ++c) s += ke.Pan[2][c].Name;
    for (std::size_t n = 1; n <= 4; ++n) s += ke.SiKe[1][n].Name + ke.SiKe[2][n].Name;
    return s;
  }
  std::string Transmissions() const {
    std::string s;
    for (std::size_t t = 1; t <= 3; ++t) s += model->DlrKe().Ke().Chuan[2][t].Name;
    return s;
  }
  static std::string ExpectedMemo(const std::vector<std::string>& args) {
    std::vector<std::string> full = {"cast"};
    full.insert(full.end(), args.begin(), args.end());
    const cli::testing::RunResult r = cli::testing::RunDlr(full);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  static std::string WithLineFeeds(std::string text) {
    std::string out;
    for (const char c : text)
      if (c != '\r') out += c;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  RecordingView view;
  OrderedStore store;
  std::optional<MainWindowModel> model;
};

TEST_F(MainWindowModelTest, StartUpCastsThePresentHourAtItsFirstMinute) {
  Start();
  EXPECT_EQ(Moment(), "2020-02-04T17:01:00");
  EXPECT_EQ(model->general_tab().cbYear, kIndex2020);
  EXPECT_EQ(model->general_tab().cbMonth, 1);
  EXPECT_EQ(model->general_tab().cbShiChen, 9);  // 酉
  EXPECT_EQ(model->general_tab().cbJiang, model->DlrKe().YueJiang().Number - 1);
  EXPECT_EQ(model->general_tab().mcDate, (calendar::CivilDate{2020, 2, 4}));
  EXPECT_FALSE(model->display().Memo.empty());
  EXPECT_TRUE(view.events.empty());
}

TEST_F(MainWindowModelTest, GeneralTabHandlersCastFromTheDate) {
  struct Case {
    const char* name;
    std::function<void(MainWindowModel&)> act;
    std::string moment;
    int cbShiChen;
  };
  const std::vector<Case> cases = {
      {"year", [](auto& m) { m.cbYearChange(2021 - kFirstYear); }, "2021-02-04T17:01:00", 9},
      {"month", [](auto& m) { m.cbMonthChange(5); }, "2020-06-04T17:01:00", 9},
      {"子 is the early hour of the same date", [](auto& m) { m.cbShiChenChange(0); },
       "2020-02-04T00:01:00", 0},
      {"亥", [](auto& m) { m.cbShiChenChange(11); }, "2020-02-04T22:01:00", 11},
      {"calendar keeps the hour",
       [](auto& m) {
         m.mcDateClick({2021, 3, 5});
       },
       "2021-03-05T17:01:00", 9},
      {"exact time",
       [](auto& m) {
         m.SpeedButton1Accept({kIndex2020, 6, 9, 13});
       },
       "2020-07-10T13:01:00", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    c.act(*model);
    EXPECT_EQ(Moment(), c.moment);
    EXPECT_EQ(model->general_tab().cbShiChen, c.cbShiChen);
    const calendar::CivilDateTime t = calendar::DecodeDateTime(model->DlrKe().DateTime());
    EXPECT_EQ(model->general_tab().mcDate, (calendar::CivilDate{t.year, t.month, t.day}));
    EXPECT_EQ(model->general_tab().cbYear, t.year - kFirstYear);
    EXPECT_EQ(model->general_tab().cbJiang, model->DlrKe().YueJiang().Number - 1);
    EXPECT_TRUE(view.messages().empty());
  }
}

TEST_F(MainWindowModelTest, YearOutsideTheTableKeepsThePreviousChart) {
  Start();
  const std::string memo = model->display().Memo;
  model->cbYearChange(-1);  // text typed that matches no item
  EXPECT_EQ(view.messages(), std::vector<std::string>{std::string(kYearRangeMessage)});
  EXPECT_EQ(model->Y(), 1900);
  EXPECT_EQ(Moment(), "2020-02-04T17:01:00");
  EXPECT_EQ(model->display().Memo, memo);
  EXPECT_EQ(model->general_tab().cbYear, kIndex2020);
  // Y keeps the bad year until a valid one is chosen.
  model->cbMonthChange(2);
  EXPECT_EQ(view.messages().size(), 2u);
  model->cbYearChange(kIndex2020);
  EXPECT_EQ(Moment(), "2020-03-04T17:01:00");
}

TEST_F(MainWindowModelTest, ADayTheNewMonthLacksBecomesItsLastDay) {
  Start();
  model->mcDateClick({2020, 1, 31});
  model->cbMonthChange(1);  // February of a leap year
  EXPECT_EQ(Moment(), "2020-02-29T17:01:00");
  EXPECT_EQ(model->D(), 29);
  model->cbYearChange(2021 - kFirstYear);  // a common year
  EXPECT_EQ(Moment(), "2021-02-28T17:01:00");
  model->mcDateClick({2021, 8, 31});
  model->cbMonthChange(8);  // September
  EXPECT_EQ(Moment(), "2021-09-30T17:01:00");
  EXPECT_TRUE(view.messages().empty());
}

TEST_F(MainWindowModelTest, ExactHour23CastsTheNextDaysZiHourOnTheEnteredDate) {
  Start();
  const TimeDialogChoice preset = model->SpeedButton1Preset();
  EXPECT_EQ(preset.cbYear, kIndex2020);
  EXPECT_EQ(preset.cbMonth, 1);
  EXPECT_EQ(preset.cbDay, 3);
  EXPECT_EQ(preset.cbHour, 17);
  model->SpeedButton1Accept({kIndex2020, 1, 3, 23});
  EXPECT_EQ(Moment(), "2020-02-04T23:01:00");
  EXPECT_EQ(model->general_tab().mcDate, (calendar::CivilDate{2020, 2, 4}));
  EXPECT_EQ(model->general_tab().cbShiChen, 0);
  MainWindowModel next_day(nullptr, nullptr);
  next_day.FormCreate(EncodeDateTime(2020, 2, 5, 0, 30));
  EXPECT_EQ(JiaziText(model->DlrKe().RiZhu()), JiaziText(next_day.DlrKe().RiZhu()));
  EXPECT_EQ(JiaziText(model->DlrKe().ShiZhu()), JiaziText(next_day.DlrKe().ShiZhu()));
}

TEST_F(MainWindowModelTest, ExactTimeDialogRefusesAnImpossibleDate) {
  Start();
  model->SpeedButton1Accept({kIndex2020, 1, 29, 10});  // 2 月 30 日
  EXPECT_EQ(view.messages(), std::vector<std::string>{std::string(kDateInvalidMessage)});
  EXPECT_EQ(Moment(), "2020-02-04T17:01:00");
  EXPECT_EQ(model->H(), 17);
  EXPECT_EQ(model->D(), 4);
}

TEST_F(MainWindowModelTest, AMonthGeneralPickedByHandLastsUntilTheNextDateChange) {
  Start();
  const int derived = model->DlrKe().YueJiang().Number;
  const int other = derived % 12;  // the index of the next branch
  model->cbJiangChange(other);
  EXPECT_EQ(model->DlrKe().YueJiang().Number, other + 1);
  EXPECT_EQ(Moment(), "2020-02-04T17:01:00");
  model->cbShiChenChange(3);
  EXPECT_EQ(model->DlrKe().YueJiang().Number, derived);
  EXPECT_EQ(model->general_tab().cbJiang, derived - 1);
}

TEST_F(MainWindowModelTest, YearAndMonthPillarsChangeTheTextButNotThePlate) {
  Start();
  const std::string plate = Plate() + Transmissions();
  model->cbGZNianChange(0);  // 甲子
  model->cbGZYueChange(5);   // 巳
  EXPECT_EQ(Plate() + Transmissions(), plate);
  EXPECT_EQ(JiaziText(model->DlrKe().NianZhu()), "甲子");
  EXPECT_EQ(model->DlrKe().YueZhu().Zhi.Name, "巳");
  EXPECT_NE(model->display().Memo.find("甲子 "), std::string::npos);
}

TEST_F(MainWindowModelTest, DayOrNightKeepsThePlateAndMovesTheNobles) {
  Start();
  const bool zhou = model->DlrKe().ZhouYe();
  const std::string plate = Plate();
  const std::string generals =
      model->DlrKe().Ke().Pan[3][1].Name + model->DlrKe().Ke().Pan[3][2].Name;
  model->rbMainZhouYeClick(!zhou);
  EXPECT_EQ(model->DlrKe().ZhouYe(), !zhou);
  EXPECT_EQ(model->display().MainZhou, !zhou);
  EXPECT_EQ(Plate(), plate);
  EXPECT_NE(model->DlrKe().Ke().Pan[3][1].Name + model->DlrKe().Ke().Pan[3][2].Name, generals);
}

TEST_F(MainWindowModelTest, TheAdvancedTabIsFilledFromTheChart) {
  Start();
  model->pcQiKeTabActive();
  const auto& k = model->DlrKe();
  const AdvancedTabState& a = model->advanced_tab();
  EXPECT_EQ(calendar::GetJiazi(a.cbGZNian + 1), k.NianZhu());
  EXPECT_EQ(a.cbGZYue + 1, k.YueZhu().Zhi.Number);
  EXPECT_EQ(calendar::GetJiazi(a.cbGZRi + 1), k.RiZhu());
  EXPECT_EQ(a.cbGSSRi, a.cbGZRi);
  EXPECT_EQ(a.cbGZShi + 1, k.ShiZhu().Zhi.Number);
  EXPECT_EQ(a.cbGZJiang + 1, k.YueJiang().Number);
  EXPECT_EQ(a.cbGSSShang + 1, k.Ke().SiKe[2][1].Number);
  EXPECT_EQ(a.rbZhou, k.ZhouYe());
}

TEST_F(MainWindowModelTest, AdvancedTabHandlersCastFromPillars) {
  struct Case {
    const char* name;
    std::function<void(MainWindowModel&)> act;
    std::string day;
    std::string hour_branch;
    std::string general;
  };
  const std::vector<Case> cases = {
      {"day pillar", [](auto& m) { m.cbGZRiChange(0); }, "甲子", "", ""},
      {"typed day pillar wraps", [](auto& m) { m.cbGZRiChange(-1); }, "癸亥", "", ""},
      {"hour branch", [](auto& m) { m.cbGZShiChange(2); }, "", "寅", ""},
      {"typed hour branch wraps", [](auto& m) { m.cbGZShiChange(-1); }, "", "亥", ""},
      {"general", [](auto& m) { m.cbGZJiangChange(4); }, "", "", "辰"},
      {"day pillar of the second group", [](auto& m) { m.cbGSSRiChange(10); }, "甲戌", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    c.act(*model);
    const auto& k = model->DlrKe();
    if (!c.day.empty()) {
      EXPECT_EQ(JiaziText(k.RiZhu()), c.day);
    }
    if (!c.hour_branch.empty()) {
      EXPECT_EQ(k.ShiZhu().Zhi.Name, c.hour_branch);
    }
    if (!c.general.empty()) {
      EXPECT_EQ(k.YueJiang().Name, c.general);
    }
    // Cast: the god above the day stem follows from the general over the hour.
    engine::T6r direct;
    direct.SetDateTime(k.DateTime());
    direct.SetRiZhu(k.RiZhu());
    direct.SetShiChen(k.ShiChen());
    direct.SetYueJiang(k.YueJiang());
    direct.QiKe();
    EXPECT_EQ(k.Ke().SiKe[2][1], direct.Ke().SiKe[2][1]);
    EXPECT_EQ(model->display().Memo.empty(), false);
  }
}

TEST_F(MainWindowModelTest, CastingFromTheGodAboveTheDayStem) {
  Start();
  model->QikeWithShang(5, false);  // 巳, night
  EXPECT_EQ(model->DlrKe().Ke().SiKe[2][1].Name, "巳");
  EXPECT_FALSE(model->DlrKe().ZhouYe());
  EXPECT_FALSE(model->advanced_tab().rbZhou);
  model->QikeWithShang(-1, true);
  EXPECT_EQ(model->DlrKe().Ke().SiKe[2][1].Name, "亥");
  EXPECT_TRUE(model->DlrKe().ZhouYe());
}

TEST_F(MainWindowModelTest, TheMemoIsTheCommandLinesChartText) {
  struct Case {
    std::function<void(MainWindowModel&)> act;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {[](auto&) {}, {"--at", "2020-02-04T17:01", "--jieqi"}},
      {[](auto& m) { m.rgBodyClick(3, true); },
       {"--at", "2020-02-04T17:01", "--jieqi", "--layout", "3"}},
      {[](auto& m) { m.rgBodyClick(2, true), m.rgHeadClick(1); },
       {"--at", "2020-02-04T17:01", "--jieqi", "--layout", "2", "--head", "1"}},
      {[](auto& m) { m.rgBodyClick(5, true); },
       {"--at", "2020-02-04T17:01", "--jieqi", "--layout", "0"}},
      {[](auto& m) { m.cbShiChenChange(0), m.rbMainZhouYeClick(true); },
       {"--at", "2020-02-04T00:01", "--jieqi", "--zhouye", "day"}},
      {[](auto& m) { m.cbDisplayJieqiClick(false), m.cbLeft2RightClick(true); },
       {"--at", "2020-02-04T17:01", "--left2right"}},
      {[](auto& m) { m.cbDisplaySizhuYMDHClick(true), m.rgGuirenClick(1); },
       {"--at", "2020-02-04T17:01", "--jieqi", "--ymdh", "--noble", "1"}},
      {[](auto& m) { m.ComboBoxChange(1, "乙"), m.ComboBoxChange(2, "螣"); },
       {"--at", "2020-02-04T17:01", "--jieqi", "--names", "乙螣朱合勾青空虎常玄阴后"}},
      {[](auto& m) {
         m.mcDateClick({2020, 6, 1}), m.setBirthday(true, "1984", "3", "1");
       },
       {"--at", "2020-06-01T17:01", "--jieqi", "--birth", "1984-03-01", "--sex", "male"}},
      {[](auto& m) { m.cbXingNianChange("乙丑", "<无>"); },
       {"--at", "2020-02-04T17:01", "--jieqi", "--benming", "乙丑"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    view.events.clear();
    Start();
    cases[i].act(*model);
    EXPECT_EQ(WithLineFeeds(model->display().Memo), WithLineFeeds(ExpectedMemo(cases[i].args)));
  }
}

TEST_F(MainWindowModelTest, NextSolarTerm) {
  Start(EncodeDateTime(2020, 12, 25, 10, 0));  // after 冬至
  ASSERT_TRUE(model->display().Next);
  EXPECT_EQ(model->display().Next->NextJieqiIndex, 25);
  EXPECT_EQ(model->display().Yinli.substr(model->display().Yinli.find("小寒")),
            "小寒：1月5日11时23分");
  EXPECT_NE(model->display().Memo.find("小寒：1月5日11时23分\r\n\r\n"), std::string::npos);

  model->rgHeadClick(1);  // concise header: an ideographic space, the label keeps "："
  EXPECT_NE(model->display().Memo.find("小寒\u30001月5日11时23分\r\n\r\n"), std::string::npos);
  EXPECT_NE(model->display().Yinli.find("小寒：1月5日11时23分"), std::string::npos);

  model->cbDisplayJieqiClick(false);
  EXPECT_EQ(model->display().Memo.find("小寒"), std::string::npos);
  EXPECT_NE(model->display().Yinli.find("小寒："), std::string::npos);
}

TEST_F(MainWindowModelTest, WideLayoutsAreForCopyingOnly) {
  Start();
  const std::string layout0 = model->display().Memo;
  model->rgBodyClick(4, /*settings_page_active=*/false);  // set from code at start-up
  EXPECT_EQ(model->settings().StyleBodyID, 0);
  EXPECT_TRUE(view.events.empty());

  model->cbStayOnTopClick(true);
  view.events.clear();
  model->rgBodyClick(4, true);
  EXPECT_EQ(view.events,
            (std::vector<std::string>{"not topmost", "message " + std::string(kCopyOnlyMessage),
                                      "topmost"}));
  EXPECT_EQ(model->settings().StyleBodyID, 4);
  EXPECT_EQ(model->display().Memo, layout0);
  EXPECT_NE(model->BuildKeText(4), model->BuildKeText(0));
}

TEST_F(MainWindowModelTest, RuleSettings) {
  Start();
  const auto ke_before = model->DlrKe().Ke();
  model->rgShehaiClick(1);  // applies from the next cast only
  EXPECT_EQ(model->engine_settings().shType, 1);
  EXPECT_EQ(model->DlrKe().Ke().Pan, ke_before.Pan);

  model->rgGuirenClick(1);  // recasts
  EXPECT_EQ(model->engine_settings().grType, engine::TGuiRenType::grJyw);
  auto settings = std::make_shared<engine::EngineSettings>();
  settings->grType = engine::TGuiRenType::grJyw;
  settings->shType = 1;
  engine::T6r direct(settings);
  direct.SetDateTime(model->DlrKe().DateTime());
  direct.QiKe();
  EXPECT_EQ(model->DlrKe().GuiRen(), direct.GuiRen());
  EXPECT_EQ(model->DlrKe().Ke().Pan, direct.Ke().Pan);
}

TEST_F(MainWindowModelTest, GeneralNames) {
  Start();
  model->ComboBoxChange(1, "乙");
  EXPECT_EQ(model->engine_settings().JiangName[1], "乙");
  EXPECT_EQ(store.values.ReadString("JiangName"), "乙蛇朱合勾青空虎常玄阴后");
  model->ComboBoxChange(13, "x");
  model->ComboBoxChange(0, "x");
  model->ComboBoxChange(3, "");
  EXPECT_EQ(store.values.ReadString("JiangName"), "乙蛇朱合勾青空虎常玄阴后");
}

TEST_F(MainWindowModelTest, NatalYear) {
  Start(EncodeDateTime(2020, 6, 1, 10, 0));
  model->setBirthday(true, "1984", "3", "1");
  EXPECT_EQ(model->BenMing(), 1);
  EXPECT_EQ(model->XingNian(), 3);
  EXPECT_EQ(model->natal().cbBenMing, "甲子");
  EXPECT_EQ(model->natal().cbXingNian, "寅");
  EXPECT_NE(model->display().Memo.find("甲子命寅年"), std::string::npos);

  model->setBirthday(false, "1984", "3", "1");
  EXPECT_EQ(model->XingNian(), 9);
  EXPECT_NE(model->display().Memo.find("甲子命申年"), std::string::npos);

  model->cbEnableXingNianClick(true);  // 禁用行年: the header loses the text, the fields stay
  EXPECT_EQ(model->natal().cbBenMing, "<无>");
  EXPECT_EQ(model->display().Memo.find("命"), std::string::npos);
  EXPECT_EQ(model->XingNian(), 9);
  model->cbEnableXingNianClick(false);
  EXPECT_NE(model->display().Memo.find("甲子命申年"), std::string::npos);

  model->cbXingNianChange("乙丑", "<无>");  // picked by hand: only the header changes
  EXPECT_NE(model->display().Memo.find("乙丑命"), std::string::npos);
  EXPECT_EQ(model->BenMing(), 1);
  EXPECT_TRUE(view.messages().empty());
}

TEST_F(MainWindowModelTest, BirthDatesThatAreRefused) {
  Start(EncodeDateTime(2020, 6, 1, 10, 0));
  model->setBirthday(true, "1984", "3", "1");
  model->setBirthday(true, "200", "3", "1");  // still being typed
  EXPECT_TRUE(view.messages().empty());
  EXPECT_EQ(model->BenMing(), 1);

  model->setBirthday(true, "1984", "2", "31");
  EXPECT_EQ(view.messages(), std::vector<std::string>{"日期输入错误，请检查！"});
  EXPECT_EQ(model->natal().cbBirthdayYear, "1981");
  EXPECT_EQ(model->natal().cbBirthdayMonth, "1");
  EXPECT_EQ(model->natal().cbBirthdayDay, "1");
  EXPECT_EQ(model->BenMing(), 1);

  model->setBirthday(true, "1900", "3", "1");
  EXPECT_EQ(view.messages().back(), kYearRangeMessage);
  EXPECT_EQ(model->natal().cbBenMing, "甲子");
}

// ---- Stored settings ----

struct StoredCase {
  const char* name;
  std::function<void(MemorySettingsStore&)> arrange;
  std::function<void(const MainWindowModel&)> check;
};

void StoreAll(MemorySettingsStore& s) {
  s.WriteString("JiangName", "乙螣雀六陈龙天白常武阴后");
  s.WriteInteger("grType", 1);
  s.WriteInteger("shType", 1);
  s.WriteInteger("Left2Right", 1);
  s.WriteInteger("StyleBodyID", 3);
  s.WriteInteger("StyleHeadID", 1);
  s.WriteInteger("StayOnTop", 1);
  s.WriteInteger("ChatSpeed", 7);
  s.WriteInteger("FillBlank", 1);
  s.WriteInteger("DisplayJieqi", 0);
  s.WriteInteger("DisplaySizhuYMDH", 1);
}

TEST(MainWindowModelSettingsTest, LoadSettings) {
  const std::vector<StoredCase> cases = {
      {"nothing stored", [](auto&) {},
       [](const auto& m) {
         EXPECT_EQ(m.engine_settings().JiangName[1], "贵");
         EXPECT_EQ(m.settings().ChatSpeed, 3);
         EXPECT_TRUE(m.settings().DisplayJieqi);
         EXPECT_EQ(m.settings().StyleBodyID, 0);
       }},
      {"everything stored", StoreAll,
       [](const auto& m) {
         EXPECT_EQ(m.engine_settings().JiangName[2], "螣");
         EXPECT_EQ(m.engine_settings().grType, engine::TGuiRenType::grJyw);
         EXPECT_EQ(m.engine_settings().shType, 1);
         EXPECT_TRUE(m.engine_settings().Left2Right);
         EXPECT_EQ(m.settings().StyleBodyID, 3);
         EXPECT_EQ(m.settings().StyleHeadID, 1);
         EXPECT_TRUE(m.settings().StayOnTop);
         EXPECT_EQ(m.settings().ChatSpeed, 7);
         EXPECT_TRUE(m.settings().FillBlank);
         EXPECT_FALSE(m.settings().DisplayJieqi);
         EXPECT_TRUE(m.engine_settings().DisplaySizhuYMDH);
       }},
      {"missing DisplayJieqi stops there", [](auto& s) { StoreAll(s), s.Erase("DisplayJieqi"); },
       [](const auto& m) {
         EXPECT_TRUE(m.settings().FillBlank);  // read before the gap
         EXPECT_EQ(m.settings().StyleBodyID, 3);
         EXPECT_EQ(m.settings().ChatSpeed, 3);  // read, then reset
         EXPECT_TRUE(m.settings().DisplayJieqi);
         EXPECT_FALSE(m.engine_settings().DisplaySizhuYMDH);
       }},
      {"a text where an integer belongs stops there",
       [](auto& s) { StoreAll(s), s.WriteString("shType", "1"); },
       [](const auto& m) {
         EXPECT_EQ(m.engine_settings().grType, engine::TGuiRenType::grJyw);
         EXPECT_EQ(m.engine_settings().shType, 0);
         EXPECT_FALSE(m.engine_settings().Left2Right);
         EXPECT_EQ(m.settings().StyleBodyID, 0);
       }},
      {"11 names are ignored",
       [](auto& s) { s.WriteString("JiangName", "乙螣雀六陈龙天白常武阴"); },
       [](const auto& m) { EXPECT_EQ(m.engine_settings().JiangName[1], "贵"); }},
      {"13 names are ignored",
       [](auto& s) { s.WriteString("JiangName", "乙螣雀六陈龙天白常武阴后后"); },
       [](const auto& m) { EXPECT_EQ(m.engine_settings().JiangName[12], "后"); }},
      {"any 12 characters replace all names",
       [](auto& s) { s.WriteString("JiangName", "abcdefghijk甲"); },
       [](const auto& m) {
         EXPECT_EQ(m.engine_settings().JiangName[1], "a");
         EXPECT_EQ(m.engine_settings().JiangName[12], "甲");
       }},
      {"out of range values are clamped",
       [](auto& s) {
         StoreAll(s);
         s.WriteInteger("grType", 257);  // low byte 1
         s.WriteInteger("shType", 256);  // low byte 0
         s.WriteInteger("StyleBodyID", 9);
         s.WriteInteger("StyleHeadID", -4);
         s.WriteInteger("ChatSpeed", 40);
       },
       [](const auto& m) {
         EXPECT_EQ(m.engine_settings().grType, engine::TGuiRenType::grJyw);
         EXPECT_EQ(m.engine_settings().shType, 0);
         EXPECT_EQ(m.settings().StyleBodyID, 5);
         EXPECT_EQ(m.settings().StyleHeadID, 0);
         EXPECT_EQ(m.settings().ChatSpeed, 9);
       }},
      {"negative layout and speed",
       [](auto& s) {
         StoreAll(s), s.WriteInteger("StyleBodyID", -1), s.WriteInteger("ChatSpeed", 0);
       },
       [](const auto& m) {
         EXPECT_EQ(m.settings().StyleBodyID, 0);
         EXPECT_EQ(m.settings().ChatSpeed, 1);
       }},
  };
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySettingsStore store;
    c.arrange(store);
    MainWindowModel model(nullptr, &store);
    model.FormCreate(EncodeDateTime(2020, 2, 4, 17, 4));
    model.FormShow();
    c.check(model);
  }
}

TEST(MainWindowModelSettingsTest, AStoredNobleRuleShapesTheFirstChart) {
  MemorySettingsStore store;
  store.WriteInteger("grType", 1);
  MainWindowModel model(nullptr, &store);
  model.FormCreate(EncodeDateTime(2020, 2, 4, 17, 4));
  auto settings = std::make_shared<engine::EngineSettings>();
  settings->grType = engine::TGuiRenType::grJyw;
  engine::T6r direct(settings);
  direct.SetDateTime(EncodeDateTime(2020, 2, 4, 17, 1));
  EXPECT_EQ(model.DlrKe().GuiRen(), direct.GuiRen());
  EXPECT_EQ(model.DlrKe().Ke().Pan, direct.Ke().Pan);
}

TEST_F(MainWindowModelTest, SaveSettingsWritesElevenValuesInOrderAndTheyReadBack) {
  Start();
  model->rgHeadClick(1);
  model->rgBodyClick(2, true);
  model->ComboBoxChange(7, "天");
  model->rgGuirenClick(1);
  model->rgShehaiClick(1);
  model->cbLeft2RightClick(true);
  model->cbDisplayJieqiClick(false);
  model->cbDisplaySizhuYMDHClick(true);
  model->tbChatSpeedChange(5);
  model->cbFillBlankClick(true);
  store.order.clear();
  model->FormClose();
  EXPECT_EQ(store.order,
            (std::vector<std::string>{"JiangName", "grType", "shType", "StyleBodyID", "StyleHeadID",
                                      "StayOnTop", "Left2Right", "ChatSpeed", "FillBlank",
                                      "DisplayJieqi", "DisplaySizhuYMDH"}));
  EXPECT_EQ(store.values.ReadString("JiangName"), "贵蛇朱合勾青天虎常玄阴后");
  EXPECT_EQ(store.values.ReadInteger("StayOnTop"), 0);
  EXPECT_EQ(store.values.ReadInteger("FillBlank"), 1);

  MainWindowModel again(nullptr, &store.values);
  again.FormCreate(EncodeDateTime(2020, 2, 4, 17, 4));
  EXPECT_EQ(again.settings().StyleHeadID, 1);
  EXPECT_EQ(again.settings().StyleBodyID, 2);
  EXPECT_EQ(again.engine_settings().JiangName[7], "天");
  EXPECT_EQ(again.engine_settings().grType, engine::TGuiRenType::grJyw);
  EXPECT_EQ(again.engine_settings().shType, 1);
  EXPECT_TRUE(again.engine_settings().Left2Right);
  EXPECT_FALSE(again.settings().DisplayJieqi);
  EXPECT_TRUE(again.engine_settings().DisplaySizhuYMDH);
  EXPECT_EQ(again.settings().ChatSpeed, 5);
  EXPECT_TRUE(again.settings().FillBlank);
}

TEST_F(MainWindowModelTest, AChangedSettingIsWrittenAtOnce) {
  Start();
  EXPECT_TRUE(store.order.empty());  // start-up only reads
  model->rgHeadClick(1);
  EXPECT_EQ(store.values.ReadInteger("StyleHeadID"), 1);
  model->cbStayOnTopClick(true);
  EXPECT_EQ(store.values.ReadInteger("StayOnTop"), 1);
  EXPECT_EQ(view.events.back(), "topmost");
}

}  // namespace
}  // namespace dlr::ui
