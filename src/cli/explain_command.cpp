/*
 * Implements the explain verb. The options are checked into a plan and the chart is cast once with
 * a transmission trace attached. The trace and the outcomes under the other 涉害 rule and the other
 * noble table are then printed, either as text or as one JSON object. Explainer owns the caster,
 * its trace and the variant engine, and the Result it returns refers into them, so a result must
 * be used before the next cast. In batch mode one Explainer serves every input line through
 * RunBatch, and each line is bound with the same binder as the command line.
 */
#include "cli/explain_command.h"

#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "cli/chart_options.h"
#include "engine/course_explanation.h"
#include "engine/transmission_trace.h"
#include "engine/transmissions.h"

namespace dlr::cli {
namespace {

using engine::Rule;
using engine::Source;
using engine::StepNote;
using engine::TransmissionStep;
using engine::TransmissionTrace;

// noble and shehai are kept as plain ints so that Plan can reject values outside 0-1 with its own
// message before they are cast to the engine's types.
struct ExplainOptions : ChartOptions {
  int noble = 0;   // grType
  int shehai = 0;  // shType
  bool json = false;
  bool batch = false;
};

// Used both for the command line and, through RunBatch, for each line of a batch, so both accept
// the same options.
void BindExplainOptions(CLI::App& app, ExplainOptions& o) {
  BindChartOptions(app, o);
  app.add_option("--noble", o.noble, "Noble table: 0 甲戊庚牛羊, 1 甲羊戊庚牛");
  app.add_option("--shehai", o.shehai, "涉害 rule: 0 按孟仲季, 1 按涉害深浅");
  app.add_flag("--json", o.json, "Print the record of the choice as one JSON object");
  app.add_flag("--batch", o.batch, "Read one set of options per line of standard input");
}

struct ExplainPlan {
  ChartPlan chart;
  engine::EngineSettings settings;
};

// The chart options are planned first, so a bad chart option is reported before a bad --noble or
// --shehai. Only after both range checks are the ints cast, so the engine never sees a value other
// than 0 or 1.
ExplainPlan Plan(const ExplainOptions& o) {
  ExplainPlan plan;
  plan.chart = PlanChart(o);
  if (o.noble < 0 || o.noble > 1)
    throw UsageError("--noble：必须是0-1，而不是" + std::to_string(o.noble));
  if (o.shehai < 0 || o.shehai > 1)
    throw UsageError("--shehai：必须是0-1，而不是" + std::to_string(o.shehai));
  plan.settings.grType = static_cast<engine::TGuiRenType>(o.noble);
  plan.settings.shType = static_cast<std::uint8_t>(o.shehai);
  return plan;
}

// One caster with its trace and the engine that casts the variants, for a whole run.
class Explainer {
 public:
  // The caster keeps a pointer to this object's trace_, and each Cast fills it in. A copy would
  // still point at the original's trace, which is why copying is deleted.
  Explainer() { caster_.SetTransmissionTrace(&trace_); }
  Explainer(const Explainer&) = delete;
  Explainer& operator=(const Explainer&) = delete;

  // chart and trace refer into this Explainer and are overwritten by the next Explain call. Only
  // variants is held by value.
  struct Result {
    const engine::T6r& chart;
    const TransmissionTrace& trace;
    engine::CourseVariants variants;
  };
  // The variants are derived from the chart just cast, so they must be computed after Cast and
  // before any later cast.
  Result Explain(const ExplainPlan& plan) {
    const engine::T6r& chart = caster_.Cast(plan.chart, plan.settings);
    return {chart, trace_, variants_.Variants(chart)};
  }

 private:
  TransmissionTrace trace_;
  ChartCaster caster_;
  engine::VariantCaster variants_;
};

// The text output is the transmission explanation followed by the variants. It is the whole
// non-JSON output and the "text" field of the JSON.
std::string Text(const Explainer::Result& r) {
  return engine::ExplainTransmissions(r.trace) + engine::ExplainVariants(r.variants);
}

// Branches are numbered 1 to 12 and index DiZhi directly. Any other number, such as 0 for "none",
// becomes JSON null.
Json BranchName(int n) {
  if (n < 1 || n > 12) return nullptr;
  return calendar::DiZhi[static_cast<std::size_t>(n)].Name;
}

std::string_view SourceName(Source s) {
  switch (s) {
    case Source::kChosenUpper:
      return "chosen_upper";
    case Source::kLessonUpper:
      return "lesson_upper";
    case Source::kAbove:
      return "above";
    case Source::kBelow:
      return "below";
    case Source::kTrineNext:
      return "trine_next";
    case Source::kForward2:
      return "forward2";
    case Source::kBack2:
      return "back2";
    case Source::kPunish:
      return "punish";
    case Source::kClash:
      return "clash";
    case Source::kPostHorse:
      return "post_horse";
    case Source::kFixed:
      return "fixed";
    case Source::kRepeat:
      return "repeat";
  }
  // Reached only for a value outside the enumerators above, which gives an empty name.
  return "";
}

// A lesson, from or stem of 0 means there is none, and its key is left out. Only the two notes
// below are written, and any other note leaves no "note" key.
Json StepsJson(const std::array<TransmissionStep, 3>& steps) {
  Json out = Json::array();
  for (const TransmissionStep& s : steps) {
    Json j;
    j["branch"] = BranchName(s.branch);
    j["source"] = SourceName(s.source);
    if (s.lesson != 0) j["lesson"] = s.lesson;
    if (s.from != 0) j["from"] = BranchName(s.from);
    if (s.stem != 0) j["stem"] = calendar::TianGan[static_cast<std::size_t>(s.stem)].Name;
    if (s.note == StepNote::kSelfPunished) j["note"] = "self_punished";
    if (s.note == StepNote::kZiMao) j["note"] = "zi_mao";
    out.push_back(std::move(j));
  }
  return out;
}

Json CourseJson(std::uint16_t code) {
  // A two-element array [zhu, cong] of the course's names for its code.
  return {engine::KegeNameZhu(code), engine::KegeNameCong(code)};
}

Json OutcomeJson(const engine::CourseOutcome& o, const engine::CourseOutcome& chart) {
  Json j;
  j["code"] = o.code;
  j["course"] = CourseJson(o.code);
  j["transmissions"] = {o.transmissions[0].Name, o.transmissions[1].Name, o.transmissions[2].Name};
  j["generals"] = {o.generals[0].Name, o.generals[1].Name, o.generals[2].Name};
  // "same" tells whether the variant reaches the same course as the chart as cast.
  j["same"] = engine::SameCourse(o, chart);
  return j;
}

Json TraceJson(const Explainer::Result& r) {
  const TransmissionTrace& t = r.trace;
  Json lessons = Json::array();
  // Lessons are indexed 1 to 4 in the trace, and index 0 is never emitted.
  for (int k = 1; k <= 4; ++k) {
    const engine::LessonTrace& l = t.lessons[static_cast<std::size_t>(k)];
    Json j;
    j["lesson"] = k;
    j["lower"] = l.lower.Name;
    j["upper"] = l.upper.Name;
    // R of 2 is 贼 and -2 is 克, and Y of -2 is 神克日 and 2 is 日克神. Any other value gives null,
    // meaning no such relation.
    j["relation"] = l.R == 2 ? Json("贼") : l.R == -2 ? Json("克") : Json(nullptr);
    j["bi"] = l.bi;
    j["remote"] = l.Y == -2 ? Json("神克日") : l.Y == 2 ? Json("日克神") : Json(nullptr);
    lessons.push_back(std::move(j));
  }

  const engine::TraceCounts& n = t.counts;
  Json counts;
  counts["nZei"] = n.nZei;
  counts["nZeiBi"] = n.nZeiBi;
  counts["nKe"] = n.nKe;
  counts["nKeBi"] = n.nKeBi;
  counts["nShenKe"] = n.nShenKe;
  counts["nRiKe"] = n.nRiKe;
  counts["CountZhiKinds"] = n.CountZhiKinds;
  counts["SameZei"] = n.SameZei;
  counts["SameKe"] = n.SameKe;
  counts["FuYinPlate"] = n.FuYinPlate;
  counts["FanYinPlate"] = n.FanYinPlate;

  Json rules = Json::array();
  for (const engine::RuleTrace& rule : t.rules) {
    Json j;
    j["rule"] = static_cast<int>(rule.rule);
    j["method"] = engine::MethodName(rule.rule);
    // The tie-breaking order of the procedure that weighed candidates for it, if one did.
    bool weighed = false;
    for (const engine::CandidateTrace& c : t.candidates) weighed = weighed || c.rule == rule.rule;
    // When no candidate carries this rule, the procedure is the empty string rather than a name.
    j["procedure"] = weighed ? engine::ProcedureName(rule.rule, t.shType) : "";
    j["condition"] = engine::RuleCondition(rule.rule);
    j["chosen"] = rule.chosen.Name;
    if (rule.lesson != 0) j["lesson"] = rule.lesson;
    j["code"] = rule.code;
    j["overwritten"] = rule.overwritten;
    // The rule that set the transmissions says how each was reached.
    if (rule.writes) {
      j["steps"] = StepsJson(rule.steps);
    } else if (!rule.overwritten && t.chained) {
      j["steps"] = StepsJson(t.chain);
    }
    rules.push_back(std::move(j));
  }

  Json candidates = Json::array();
  for (std::size_t i = 0; i < t.candidates.size(); ++i) {
    const engine::CandidateTrace& c = t.candidates[i];
    // A rule's candidates stand together; the last one's choice is the procedure's.
    std::size_t last = i;
    while (last + 1 < t.candidates.size() && t.candidates[last + 1].rule == c.rule) ++last;
    Json j;
    j["rule"] = static_cast<int>(c.rule);
    j["lesson"] = c.lesson;
    j["branch"] = c.upper.Name;
    j["yinyang"] = c.upper.Yinyang ? "阳" : "阴";
    j["class"] = engine::ClassName(c.cls);
    // c.lesson indexes the same 1-to-4 lesson array, which gives the branch the candidate's upper
    // stands on.
    j["stands_on"] = t.lessons[static_cast<std::size_t>(c.lesson)].stands_on.Name;
    // Depth is known only for a deep candidate. For the others both depth keys are written as null
    // rather than left out, so every candidate has the same keys.
    if (c.deep) {
      j["depth"] = c.depth;
      Json steps = Json::array();
      for (const engine::DepthStep& s : c.depth_steps) {
        Json by = Json::array();
        for (const auto& b : s.by) by.push_back(b.Name);
        steps.push_back({{"at", s.at.Name}, {"by", std::move(by)}});
      }
      j["depth_steps"] = std::move(steps);
    } else {
      j["depth"] = nullptr;
      j["depth_steps"] = nullptr;
    }
    // A candidate is kept when the lesson finally chosen for its rule, the last candidate's
    // choice, is its own lesson.
    j["kept"] = t.candidates[last].choice == c.lesson;
    Json why = Json::array();
    for (const engine::Reason w : c.why) why.push_back(engine::ReasonName(w));
    j["why"] = std::move(why);
    j["choice"] = c.choice;
    candidates.push_back(std::move(j));
  }

  Json j;
  j["lessons"] = std::move(lessons);
  j["counts"] = std::move(counts);
  j["rules"] = std::move(rules);
  j["candidates"] = std::move(candidates);
  // The override is null unless the trace records a code replaced from one value to another.
  j["override"] = t.override_code
                      ? Json{{"from", t.override_code->from}, {"to", t.override_code->to}}
                      : Json(nullptr);
  j["code"] = t.code;
  j["course"] = CourseJson(t.code);
  j["transmissions"] = {t.transmissions[0].Name, t.transmissions[1].Name, t.transmissions[2].Name};
  const engine::CourseVariants& v = r.variants;
  // The variant is named after the rule the chart did not use: a chart cast with shType 1 names
  // rule 0, and any other names rule 1. update then appends the outcome's keys after "rule".
  Json shehai = {{"rule", engine::ShehaiRuleName(v.shType == 1 ? 0 : 1)}};
  shehai.update(OutcomeJson(v.shehai, v.chart));
  // Likewise the noble variant names the other table: grJyw maps to grJwg, and any other setting
  // maps to grJyw.
  Json noble = {{"table", engine::NobleTableName(v.grType == engine::TGuiRenType::grJyw
                                                     ? engine::TGuiRenType::grJwg
                                                     : engine::TGuiRenType::grJyw)}};
  noble.update(OutcomeJson(v.noble, v.chart));
  j["variants"] = {{"shehai", std::move(shehai)}, {"noble", std::move(noble)}};
  j["text"] = Text(r);
  return j;
}

// A fresh Explainer per run, so its trace holds only this chart.
int RunOnce(const ExplainOptions& o) {
  const ExplainPlan plan = Plan(o);
  Explainer explainer;
  const Explainer::Result r = explainer.Explain(plan);
  if (o.json) {
    PrintJsonLine(std::cout, TraceJson(r));
  } else {
    std::cout << Text(r);
  }
  return kExitOk;
}

// One Explainer is reused across all lines. Each Result is turned into JSON inside the lambda
// before the next line is cast, so its references to the trace are never read after being
// overwritten.
int RunBatchOfExplanations(const ExplainOptions& base) {
  Explainer explainer;
  const std::function<Json(const ExplainOptions&)> run = [&explainer](const ExplainOptions& o) {
    return TraceJson(explainer.Explain(Plan(o)));
  };
  return RunBatch<ExplainOptions>(base, BindExplainOptions, run, std::cin, std::cout);
}

}  // namespace

void AddExplainCommand(CLI::App& app, const GlobalOptions& /*global*/, int& exit_status) {
  // The options live in a shared_ptr held by the callback, so the references bound to them stay
  // valid after this function returns. exit_status must likewise outlive parsing.
  auto options = std::make_shared<ExplainOptions>();
  CLI::App* sub = app.add_subcommand("explain", "Explain why a chart has its three transmissions");
  UseLastValueOfRepeatedOptions(*sub);
  BindExplainOptions(*sub, *options);
  sub->callback([options, &exit_status] {
    exit_status = options->batch ? RunBatchOfExplanations(*options) : RunOnce(*options);
  });
}

}  // namespace dlr::cli
