#include "cli/cast_command.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "calendar/ganzhi.h"
#include "calendar/solar_terms.h"
#include "cli/moment_option.h"
#include "engine/body_templates.h"
#include "engine/chart_display.h"
#include "engine/t6r.h"

namespace dlr::cli {
namespace {

using calendar::TDateTime;
using calendar::TGanzhiBase;
using calendar::TJiazi;

constexpr int kFirstYear = 1901;
constexpr int kLastYear = 2050;
constexpr std::string_view kYearRangeMessage = "日期必须在1901-2050年范围内";

// Everything one cast needs, read and checked from the options before the engine is touched.
struct CastPlan {
  TDateTime moment = 0;
  std::optional<TJiazi> year_pillar;
  std::optional<TGanzhiBase> month_branch;
  std::optional<TJiazi> day_pillar;
  std::optional<TGanzhiBase> hour_branch;
  std::optional<TGanzhiBase> general;
  std::optional<TGanzhiBase> above;
  std::optional<bool> zhouye;
  engine::EngineSettings settings;
  int layout = 0;
  engine::ChartTextOptions text;
  bool jieqi = false;
};

std::string Quoted(std::string_view text) {
  return "“" + std::string(text) + "”";
}

// A pair such as 甲子. Two known characters of mismatched parity are the calendar's own error.
TJiazi ParsePillar(std::string_view text, std::string_view option) {
  constexpr std::size_t kCharBytes = 3;  // every stem and branch is one three-byte character
  if (text.size() == 2 * kCharBytes) {
    const TGanzhiBase gan = calendar::GanFromName(text.substr(0, kCharBytes));
    const TGanzhiBase zhi = calendar::ZhiFromName(text.substr(kCharBytes));
    if (gan.Number != 0 && zhi.Number != 0) return calendar::MakeJiazi(gan.Number, zhi.Number);
  }
  throw UsageError(std::string(option) + "：无法识别的干支" + Quoted(text));
}

TGanzhiBase ParseBranch(std::string_view text, std::string_view option) {
  TGanzhiBase zhi = calendar::ZhiFromName(text);
  if (zhi.Number == 0) throw UsageError(std::string(option) + "：无法识别的地支" + Quoted(text));
  return zhi;
}

std::optional<TJiazi> OptionalPillar(const std::string& text, std::string_view option) {
  if (text.empty()) return std::nullopt;
  return ParsePillar(text, option);
}

std::optional<TGanzhiBase> OptionalBranch(const std::string& text, std::string_view option) {
  if (text.empty()) return std::nullopt;
  return ParseBranch(text, option);
}

int CheckRange(int value, int low, int high, std::string_view option) {
  if (value < low || value > high)
    throw UsageError(std::string(option) + "：必须是" + std::to_string(low) + "-" +
                     std::to_string(high) + "，而不是" + std::to_string(value));
  return value;
}

// The twelve display names: one character each, as the settings page offers them. Control
// characters would break the lines of the chart text, so they are refused too.
std::array<std::string, 13> ParseNames(std::string_view text) {
  const auto fail = [text] {
    return UsageError("--names：必须是十二个字，依次为贵蛇朱合勾青空虎常玄阴后的名称，而不是" +
                      Quoted(text));
  };
  std::array<std::string, 13> names;
  names[0] = "";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  std::size_t count = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || ++count > 12) throw fail();
    names[count] = std::string(
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  if (count != 12) throw fail();
  return names;
}

std::optional<bool> ParseZhouYe(const std::string& text) {
  if (text.empty()) return std::nullopt;
  if (text == "day") return true;
  if (text == "night") return false;
  throw UsageError("--zhouye：必须是day或night，而不是" + Quoted(text));
}

CastPlan Plan(const CastOptions& o) {
  CastPlan plan;
  plan.moment = MomentFromOption(o.at);
  const int year = calendar::DecodeDateTime(plan.moment).year;
  if (year < kFirstYear || year > kLastYear) throw UsageError(std::string(kYearRangeMessage));

  plan.year_pillar = OptionalPillar(o.year_pillar, "--year-pillar");
  plan.month_branch = OptionalBranch(o.month_branch, "--month-branch");
  plan.day_pillar = OptionalPillar(o.day_pillar, "--day-pillar");
  plan.hour_branch = OptionalBranch(o.hour_branch, "--hour-branch");
  plan.general = OptionalBranch(o.general, "--general");
  plan.above = OptionalBranch(o.above, "--above");
  plan.zhouye = ParseZhouYe(o.zhouye);

  plan.settings.grType = static_cast<engine::TGuiRenType>(CheckRange(o.noble, 0, 1, "--noble"));
  plan.settings.shType = static_cast<std::uint8_t>(CheckRange(o.shehai, 0, 1, "--shehai"));
  if (!o.names.empty()) plan.settings.JiangName = ParseNames(o.names);
  plan.settings.Left2Right = o.left2right;
  plan.settings.DisplaySizhuYMDH = o.ymdh;

  plan.layout = CheckRange(o.layout, 0, engine::kBodyLayoutCount - 1, "--layout");
  plan.text.StyleHeadID = CheckRange(o.head, 0, 1, "--head");
  plan.text.BenMing = o.ben_ming_text;
  plan.text.XingNian = o.xing_nian_text;
  plan.jieqi = o.jieqi;
  return plan;
}

// One engine and its settings, recast in place for every chart of a run.
class ChartCaster {
 public:
  ChartCaster() : settings_(std::make_shared<engine::EngineSettings>()), ke_(settings_) {}

  // Nothing below can fail: the plan was checked and the moment lies inside the tables.
  const engine::T6r& Cast(const CastPlan& plan) {
    *settings_ = plan.settings;
    ke_.SetDateTime(plan.moment);
    if (plan.year_pillar) ke_.SetNianZhu(*plan.year_pillar);
    if (plan.month_branch) ke_.SetYueZhu(TJiazi{TGanzhiBase{}, *plan.month_branch});
    if (plan.day_pillar) ke_.SetRiZhu(*plan.day_pillar);
    if (plan.hour_branch) ke_.SetShiChen(*plan.hour_branch);
    if (plan.general) ke_.SetYueJiang(*plan.general);
    if (plan.day_pillar || plan.hour_branch || plan.general) ke_.QiKe();
    if (plan.above || plan.zhouye) {
      // Copies: the cast rewrites the chart these are read from.
      const TGanzhiBase ri_shang = plan.above ? *plan.above : ke_.Ke().SiKe[2][1];
      const bool zhou_ye = plan.zhouye ? *plan.zhouye : ke_.ZhouYe();
      ke_.QiKe(ri_shang, zhou_ye);
    }
    return ke_;
  }

 private:
  std::shared_ptr<engine::EngineSettings> settings_;
  engine::T6r ke_;
};

std::string ChartText(const engine::T6r& ke, const CastPlan& plan) {
  return engine::ChartTextWithJieqi(ke, plan.layout, plan.text, plan.jieqi);
}

Json ChartJson(const engine::T6r& ke, const CastPlan& plan) {
  const engine::TKeBase& k = ke.Ke();
  Json heaven = Json::array();
  Json generals = Json::array();
  for (std::size_t c = 1; c <= 12; ++c) {
    heaven.push_back(k.Pan[2][c].Name);
    generals.push_back(k.Pan[3][c].Name);
  }
  Json lessons = Json::array();
  for (std::size_t n = 1; n <= 4; ++n)
    lessons.push_back({k.SiKe[1][n].Name, k.SiKe[2][n].Name, k.SiKe[3][n].Name});
  Json transmissions = Json::array();
  for (std::size_t t = 1; t <= 3; ++t)
    transmissions.push_back(
        {k.Chuan[1][t].Name, k.Chuan[2][t].Name, k.Chuan[3][t].Name, k.Chuan[4][t].Name});

  Json j;
  j["moment"] = calendar::FormatIsoMoment(ke.DateTime());
  j["pillars"] = {calendar::JiaziText(ke.NianZhu()), calendar::JiaziText(ke.YueZhu()),
                  calendar::JiaziText(ke.RiZhu()), calendar::JiaziText(ke.ShiZhu())};
  j["sizhu"] = ke.SizhuString();
  j["lunar"] = ke.CnDate();
  j["jie"] = calendar::FormatIsoMoment(ke.Jie());
  j["qi"] = calendar::FormatIsoMoment(ke.Qi());
  j["xun"] = calendar::JiaziText(ke.Xun());
  j["kong"] = calendar::GetXunKong(ke.Xun());
  j["general"] = ke.YueJiang().Name;
  j["zhouye"] = ke.ZhouYe();
  j["nobles"] = {ke.GuiRen()[1].Name, ke.GuiRen()[2].Name};
  j["heaven"] = std::move(heaven);
  j["generals"] = std::move(generals);
  j["lessons"] = std::move(lessons);
  j["transmissions"] = std::move(transmissions);
  j["code"] = ke.ZongMen9Ke();
  j["course"] = {ke.KegeNameZhu(), ke.KegeNameCong()};
  j["ju"] = ke.Ju();
  j["text"] = ChartText(ke, plan);
  return j;
}

int RunOnce(const CastOptions& o) {
  const CastPlan plan = Plan(o);
  ChartCaster caster;
  const engine::T6r& ke = caster.Cast(plan);
  if (o.json) {
    PrintJsonLine(std::cout, ChartJson(ke, plan));
  } else {
    // The chart text, closed by one line end as a printed text is.
    std::cout << ToPlatformLineEnds(ChartText(ke, plan)) << '\n';
  }
  return kExitOk;
}

int RunBatchOfCasts(const CastOptions& base) {
  // One engine for the whole batch: every cast starts by writing the moment, which rewrites the
  // pillars, the month general and the whole chart, and the settings are written per line, so
  // no line sees anything of the one before.
  ChartCaster caster;
  const std::function<Json(const CastOptions&)> run = [&caster](const CastOptions& o) {
    const CastPlan plan = Plan(o);
    return ChartJson(caster.Cast(plan), plan);
  };
  return RunBatch<CastOptions>(base, BindCastOptions, run, std::cin, std::cout);
}

}  // namespace

void BindCastOptions(CLI::App& app, CastOptions& o) {
  app.add_option("--at", o.at,
                 "Moment in China Standard Time, YYYY-MM-DDTHH:MM[:SS] (default: now)");
  app.add_option("--year-pillar", o.year_pillar,
                 "Year pillar written over the moment's, e.g. 甲子");
  app.add_option("--month-branch", o.month_branch, "Month branch, e.g. 寅");
  app.add_option("--day-pillar", o.day_pillar, "Day pillar, e.g. 甲子");
  app.add_option("--hour-branch", o.hour_branch, "Hour branch, e.g. 子");
  app.add_option("--general", o.general, "Month general, e.g. 亥");
  app.add_option("--above", o.above, "Branch above the day stem (casts from it)");
  app.add_option("--zhouye", o.zhouye, "day or night (casts from the branch above the day stem)");
  app.add_option("--noble", o.noble, "Noble table: 0 甲戊庚牛羊, 1 甲羊戊庚牛");
  app.add_option("--shehai", o.shehai, "涉害 rule: 0 按孟仲季, 1 按涉害深浅");
  app.add_option("--names", o.names,
                 "Display names of the twelve generals, e.g. 乙螣雀六陈龙天白常武阴后");
  app.add_flag("--left2right", o.left2right, "Number the lessons from the left");
  app.add_flag("--ymdh", o.ymdh, "Write 年月日时 after the pillars");
  app.add_option("--layout", o.layout,
                 "Body layout 0-5: 盘课传, 传课盘, 课传盘, 盘传课, 横排, 天盘横排");
  app.add_option("--head", o.head, "Header: 0 full, 1 concise");
  app.add_flag("--jieqi", o.jieqi, "End the header with the next solar term");
  app.add_flag("--json", o.json, "Print one JSON object");
  app.add_flag("--batch", o.batch, "Read one set of options per line of standard input");
}

void AddCastCommand(CLI::App& app, const GlobalOptions& /*global*/, int& exit_status) {
  auto options = std::make_shared<CastOptions>();
  CLI::App* sub = app.add_subcommand("cast", "Cast the Da Liu Ren chart of a moment");
  UseLastValueOfRepeatedOptions(*sub);
  BindCastOptions(*sub, *options);
  sub->callback([options, &exit_status] {
    exit_status = options->batch ? RunBatchOfCasts(*options) : RunOnce(*options);
  });
}

}  // namespace dlr::cli
