#include "ui/model/course_explanation_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/date_time.h"
#include "calendar/ganzhi.h"
#include "cli/run_dlr.h"
#include "ui/model/main_window_model.h"
#include "ui/model/settings_store.h"

namespace dlr::ui {
namespace {

using calendar::EncodeDateTime;
using calendar::FormatIsoMoment;
using calendar::JiaziText;

// The chart the main window shows after the advanced tab's handlers, explained by the window and
// by the command line from the same pillars and settings.
struct Case {
  int day;      // index into 甲子..癸亥
  int hour;     // 子..亥
  int general;  // 子..亥
  int shehai;
  int noble;
};

std::string CommandLineText(const engine::T6r& k, const Case& c) {
  const std::vector<std::string> args = {"explain",
                                         "--at",
                                         FormatIsoMoment(k.DateTime()).substr(0, 16),
                                         "--day-pillar",
                                         JiaziText(k.RiZhu()),
                                         "--hour-branch",
                                         k.ShiChen().Name,
                                         "--general",
                                         k.YueJiang().Name,
                                         "--shehai",
                                         std::to_string(c.shehai),
                                         "--noble",
                                         std::to_string(c.noble)};
  const cli::testing::RunResult r = cli::testing::RunDlr(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(CourseExplanationTextTest, IsTheCommandLinesExplanationOfTheChartOnShow) {
  const std::vector<Case> cases = {
      {0, 0, 11, 0, 0},  // 甲子, 亥 over 子: 知一
      {3, 0, 10, 1, 0}, {4, 0, 7, 1, 1},  {6, 2, 0, 0, 1},
      {30, 5, 6, 1, 0}, {10, 3, 3, 0, 0},  // 伏吟: the general over its own branch
      {15, 1, 7, 0, 1},                    // 反吟: the general over the clashing branch
  };
  MemorySettingsStore store;
  MainWindowModel model(nullptr, &store);
  model.FormCreate(EncodeDateTime(2020, 2, 4, 17, 4));
  model.FormShow();
  CourseExplanationText text;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.day << " " << c.hour << " " << c.general << " "
                                      << c.shehai << " " << c.noble);
    model.rgShehaiClick(c.shehai);
    model.rgGuirenClick(c.noble);
    model.cbGZRiChange(c.day);
    model.cbGZShiChange(c.hour);
    model.cbGZJiangChange(c.general);
    const engine::T6r& chart = model.DlrKe();
    const std::string expected = CommandLineText(chart, c);
    const std::string with_variants = text.Compose(chart, true);
    const std::string note = text.Compose(chart, false);
    EXPECT_EQ(with_variants, expected);
    // Without the variants: the note alone, the lines before the variants.
    EXPECT_FALSE(note.empty());
    EXPECT_LT(note.size(), expected.size());
    EXPECT_EQ(expected.compare(0, note.size(), note), 0) << note;
  }
  // The handlers did reach the charts meant: the first one is the 甲子 day of course 2.
  model.rgShehaiClick(0);
  model.rgGuirenClick(0);
  model.cbGZRiChange(0);
  model.cbGZShiChange(0);
  model.cbGZJiangChange(11);
  EXPECT_EQ(text.Compose(model.DlrKe(), false).rfind("四课：一课甲上丑、二课丑上子，俱下贼上", 0),
            0u);
}

}  // namespace
}  // namespace dlr::ui
