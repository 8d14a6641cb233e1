/*
 * Turns the shared chart options into a ChartPlan and applies a plan to an engine. PlanChart first
 * checks the moment's year, then each pillar, branch and day/night text; it keeps only the values
 * that were given, as optionals. ChartCaster::Cast writes the moment and then each given value
 * over it on its single T6r, which reads the settings through a pointer it shares with the caster.
 */
#include "cli/chart_options.h"

#include <string_view>

#include "cli/command_line.h"
#include "cli/moment_option.h"

namespace dlr::cli {
namespace {

using calendar::TGanzhiBase;
using calendar::TJiazi;

constexpr int kFirstYear = 1901;
constexpr int kLastYear = 2050;
constexpr std::string_view kYearRangeMessage = "日期必须在1901-2050年范围内";

// A pair such as 甲子. Two known characters of mismatched parity are the calendar's own error.
TJiazi ParsePillar(std::string_view text, std::string_view option) {
  constexpr std::size_t kCharBytes = 3;  // every stem and branch is one three-byte character
  // Any other length, such as one character or a pair with a space, is refused without a lookup. A
  // Number of 0 means an unknown name.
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

// An empty text means not given, so Cast keeps the value the moment produced.
std::optional<TJiazi> OptionalPillar(const std::string& text, std::string_view option) {
  if (text.empty()) return std::nullopt;
  return ParsePillar(text, option);
}

std::optional<TGanzhiBase> OptionalBranch(const std::string& text, std::string_view option) {
  if (text.empty()) return std::nullopt;
  return ParseBranch(text, option);
}

std::optional<bool> ParseZhouYe(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // Only the exact lowercase words are accepted; "Day" is refused.
  if (text == "day") return true;
  if (text == "night") return false;
  throw UsageError("--zhouye：必须是day或night，而不是" + Quoted(text));
}

}  // namespace

std::string Quoted(std::string_view text) {
  return "“" + std::string(text) + "”";
}

void BindChartOptions(CLI::App& app, ChartOptions& o) {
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
}

ChartPlan PlanChart(const ChartOptions& o) {
  ChartPlan plan;
  plan.moment = MomentFromOption(o.at);
  const int year = calendar::DecodeDateTime(plan.moment).year;
  // For example, a moment in 2051 fails here, before any pillar is read.
  if (year < kFirstYear || year > kLastYear) throw UsageError(std::string(kYearRangeMessage));

  plan.year_pillar = OptionalPillar(o.year_pillar, "--year-pillar");
  plan.month_branch = OptionalBranch(o.month_branch, "--month-branch");
  plan.day_pillar = OptionalPillar(o.day_pillar, "--day-pillar");
  plan.hour_branch = OptionalBranch(o.hour_branch, "--hour-branch");
  plan.general = OptionalBranch(o.general, "--general");
  plan.above = OptionalBranch(o.above, "--above");
  plan.zhouye = ParseZhouYe(o.zhouye);
  return plan;
}

// settings_ is declared before ke_, so it already holds the shared settings when ke_ is built with
// it.
ChartCaster::ChartCaster()
    : settings_(std::make_shared<engine::EngineSettings>()), ke_(settings_) {}

const engine::T6r& ChartCaster::Cast(const ChartPlan& plan,
                                     const engine::EngineSettings& settings) {
  *settings_ = settings;
  // The moment comes first because setting it rewrites the pillars, the month general and the
  // chart; the given values then overwrite it.
  ke_.SetDateTime(plan.moment);
  if (plan.year_pillar) ke_.SetNianZhu(*plan.year_pillar);
  // Only the branch of the month pillar is given; its stem is a default TGanzhiBase.
  if (plan.month_branch) ke_.SetYueZhu(TJiazi{TGanzhiBase{}, *plan.month_branch});
  if (plan.day_pillar) ke_.SetRiZhu(*plan.day_pillar);
  if (plan.hour_branch) ke_.SetShiChen(*plan.hour_branch);
  if (plan.general) ke_.SetYueJiang(*plan.general);
  // Recast only when the day pillar, hour branch or general changed; a year pillar or month branch
  // alone does not recast.
  if (plan.day_pillar || plan.hour_branch || plan.general) ke_.QiKe();
  // Either value alone recasts: the one not given is read from the chart as it stands, the branch
  // from SiKe[2][1].
  if (plan.above || plan.zhouye) {
    // Copies: the cast rewrites the chart these are read from.
    const TGanzhiBase ri_shang = plan.above ? *plan.above : ke_.Ke().SiKe[2][1];
    const bool zhou_ye = plan.zhouye ? *plan.zhouye : ke_.ZhouYe();
    ke_.QiKe(ri_shang, zhou_ye);
  }
  return ke_;
}

}  // namespace dlr::cli
