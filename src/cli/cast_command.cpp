/*
 * Implements the `cast` verb. BindCastOptions adds the chart, engine-setting, display and natal
 * options. Plan turns them into a checked CastPlan before any engine exists, and a ChartCaster
 * casts that plan. The chart is printed either as text in the chosen layout or by WriteChart as
 * one JSON object. A batch plans each line anew but casts every line on one caster through
 * RunBatchWriting.
 */
#include "cli/cast_command.h"

#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "calendar/ganzhi.h"
#include "engine/body_templates.h"
#include "engine/chart_display.h"
#include "engine/t6r.h"

namespace dlr::cli {
namespace {

// Everything one cast needs, read and checked from the options before the engine is touched.
struct CastPlan {
  // Moment and pillar inputs come from PlanChart; settings, layout and text are the engine and
  // display choices of this file's own options.
  ChartPlan chart;
  engine::EngineSettings settings;
  int layout = 0;
  engine::ChartTextOptions text;
  bool jieqi = false;
};

// Both bounds are inclusive, and the value is returned so the check can sit inside an assignment.
// For example, --noble 2 against 0 to 1 throws "--noble：必须是0-1，而不是2".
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
  // Index 0 stays empty and the twelve names fill 1 to 12.
  std::array<std::string, 13> names;
  names[0] = "";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  std::size_t count = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    // Advances i past one UTF-8 character. An ill-formed sequence gives a negative c, which the c
    // < 0x20 test refuses.
    U8_NEXT(bytes, i, length, c);
    // Refuses C0 controls, DEL and C1 controls. The count is raised before the store, so a
    // thirteenth character throws here instead of writing past index 12.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || ++count > 12) throw fail();
    // Each name keeps the bytes of its character as typed, whatever their length.
    names[count] = std::string(
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  // Fewer than twelve characters, e.g. eleven, fails here after the loop.
  if (count != 12) throw fail();
  return names;
}

// Every check throws from here, before a caster is touched. PlanChart runs first, so a bad moment
// or pillar is reported ahead of a bad setting.
CastPlan Plan(const CastOptions& o) {
  CastPlan plan;
  plan.chart = PlanChart(o);

  plan.settings.grType = static_cast<engine::TGuiRenType>(CheckRange(o.noble, 0, 1, "--noble"));
  plan.settings.shType = static_cast<std::uint8_t>(CheckRange(o.shehai, 0, 1, "--shehai"));
  // An empty --names leaves the JiangName that EngineSettings starts with.
  if (!o.names.empty()) plan.settings.JiangName = ParseNames(o.names);
  plan.settings.Left2Right = o.left2right;
  plan.settings.DisplaySizhuYMDH = o.ymdh;

  plan.layout = CheckRange(o.layout, 0, engine::kBodyLayoutCount - 1, "--layout");
  plan.text.StyleHeadID = CheckRange(o.head, 0, 1, "--head");
  // Against the moment the engine is given: the chart's DateTime, whatever pillars follow.
  const NatalTexts natal = NatalTextsFor(o.natal, plan.chart.moment);
  plan.text.BenMing = natal.ben_ming;
  plan.text.XingNian = natal.xing_nian;
  plan.jieqi = o.jieqi;
  return plan;
}

std::string ChartText(const engine::T6r& ke, const CastPlan& plan) {
  return engine::ChartTextWithJieqi(ke, plan.layout, plan.text, plan.jieqi);
}

// Both ends are inclusive, matching the 1-based rows of the engine's tables.
void WriteNames(JsonLineWriter& w, const auto& row, std::size_t first, std::size_t last) {
  w.StartArray();
  for (std::size_t i = first; i <= last; ++i) w.String(row[i].Name);
  w.EndArray();
}

void WriteChart(JsonLineWriter& w, const engine::T6r& ke, const CastPlan& plan) {
  const engine::TKeBase& k = ke.Ke();
  w.StartObject();
  w.Key("moment");
  w.String(calendar::FormatIsoMoment(ke.DateTime()));
  w.Key("pillars");
  w.StartArray();
  for (const calendar::TJiazi& pillar : {ke.NianZhu(), ke.YueZhu(), ke.RiZhu(), ke.ShiZhu()})
    w.String(calendar::JiaziText(pillar));
  w.EndArray();
  w.Key("sizhu");
  w.String(ke.SizhuString());
  w.Key("lunar");
  w.String(ke.CnDate());
  w.Key("jie");
  w.String(calendar::FormatIsoMoment(ke.Jie()));
  w.Key("qi");
  w.String(calendar::FormatIsoMoment(ke.Qi()));
  w.Key("xun");
  w.String(calendar::JiaziText(ke.Xun()));
  w.Key("kong");
  w.String(calendar::GetXunKong(ke.Xun()));
  w.Key("general");
  w.String(ke.YueJiang().Name);
  w.Key("zhouye");
  w.Bool(ke.ZhouYe());
  w.Key("nobles");
  // Entries 1 and 2 of GuiRen; the heaven plate and the generals below are Pan rows 2 and 3,
  // entries 1 to 12.
  WriteNames(w, ke.GuiRen(), 1, 2);
  w.Key("heaven");
  WriteNames(w, k.Pan[2], 1, 12);
  w.Key("generals");
  WriteNames(w, k.Pan[3], 1, 12);
  w.Key("lessons");
  w.StartArray();
  // Each lesson is one array of its three rows, read down column n of SiKe, so the JSON lists
  // lessons, not rows.
  for (std::size_t n = 1; n <= 4; ++n) {
    w.StartArray();
    for (std::size_t row = 1; row <= 3; ++row) w.String(k.SiKe[row][n].Name);
    w.EndArray();
  }
  w.EndArray();
  w.Key("transmissions");
  w.StartArray();
  // Likewise each transmission is column t of Chuan, four rows.
  for (std::size_t t = 1; t <= 3; ++t) {
    w.StartArray();
    for (std::size_t row = 1; row <= 4; ++row) w.String(k.Chuan[row][t].Name);
    w.EndArray();
  }
  w.EndArray();
  w.Key("code");
  w.Int(ke.ZongMen9Ke());
  w.Key("course");
  w.StartArray();
  w.String(ke.KegeNameZhu());
  w.String(ke.KegeNameCong());
  w.EndArray();
  w.Key("ju");
  w.Int(ke.Ju());
  w.Key("text");
  // Unlike the plain output, this text is not passed through ToPlatformLineEnds, so it keeps the
  // line ends ChartTextWithJieqi writes.
  w.String(ChartText(ke, plan));
  w.EndObject();
}

int RunOnce(const CastOptions& o) {
  const CastPlan plan = Plan(o);
  ChartCaster caster;
  // The reference is good only while caster lives and until its next Cast; both uses below come
  // before either.
  const engine::T6r& ke = caster.Cast(plan.chart, plan.settings);
  if (o.json) {
    JsonLineWriter writer;
    WriteChart(writer, ke, plan);
    writer.EndLine(std::cout);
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
  const std::function<void(const CastOptions&, JsonLineWriter&)> write =
      [&caster](const CastOptions& o, JsonLineWriter& writer) {
        // Planning per line means a bad line throws before casting; RunBatchWriting turns the
        // throw into that line's error object.
        const CastPlan plan = Plan(o);
        WriteChart(writer, caster.Cast(plan.chart, plan.settings), plan);
      };
  return RunBatchWriting<CastOptions>(base, BindCastOptions, write, std::cin, std::cout);
}

}  // namespace

// Public so the batch runner can bind the same options onto its own per-line parser.
void BindCastOptions(CLI::App& app, CastOptions& o) {
  BindChartOptions(app, o);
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
  BindNatalOptions(app, o.natal);
  app.add_flag("--json", o.json, "Print one JSON object");
  app.add_flag("--batch", o.batch, "Read one set of options per line of standard input");
}

// The options live in a shared pointer so the fields bound here stay valid for the callback after
// this returns.
void AddCastCommand(CLI::App& app, const GlobalOptions& /*global*/, int& exit_status) {
  auto options = std::make_shared<CastOptions>();
  CLI::App* sub = app.add_subcommand("cast", "Cast the Da Liu Ren chart of a moment");
  // Comes before binding, since the policy applies only to options added after it.
  UseLastValueOfRepeatedOptions(*sub);
  BindCastOptions(*sub, *options);
  sub->callback([options, &exit_status] {
    exit_status = options->batch ? RunBatchOfCasts(*options) : RunOnce(*options);
  });
}

}  // namespace dlr::cli
