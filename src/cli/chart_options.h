// The moment and chart inputs shared by the verbs that cast a chart (`dlr cast`, `dlr shensha`):
// the options, their checked plan, and the caster that applies a plan to an engine in the main
// window's order — the moment first, then the year pillar, month branch, day pillar, hour branch
// and month general written over it (casting again when any of the last three was given), then
// the god above the day stem and day/night.
//
// PlanChart checks every input before an engine is touched, so bad input never leaves a
// half-cast chart; it throws UsageError naming the option (a moment outside 1901-2050 gives
// "日期必须在1901-2050年范围内"), or calendar::GanzhiError ("干支数输入错误！") for a pair of
// mismatched parity. A ChartCaster owns one engine and recasts it in place; one owner, one thread.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>

#include "calendar/date_time.h"
#include "calendar/ganzhi.h"
#include "engine/t6r.h"

namespace dlr::cli {

struct ChartOptions {
  std::string at;  // moment, empty for now
  std::string year_pillar;
  std::string month_branch;
  std::string day_pillar;
  std::string hour_branch;
  std::string general;
  std::string above;   // the god above the day stem
  std::string zhouye;  // "day" or "night"
};

void BindChartOptions(CLI::App& app, ChartOptions& o);

// The inputs of one cast, read and checked.
struct ChartPlan {
  calendar::TDateTime moment = 0;
  std::optional<calendar::TJiazi> year_pillar;
  std::optional<calendar::TGanzhiBase> month_branch;
  std::optional<calendar::TJiazi> day_pillar;
  std::optional<calendar::TGanzhiBase> hour_branch;
  std::optional<calendar::TGanzhiBase> general;
  std::optional<calendar::TGanzhiBase> above;
  std::optional<bool> zhouye;
};

ChartPlan PlanChart(const ChartOptions& o);

// One engine and its settings, recast in place for every chart of a run.
class ChartCaster {
 public:
  ChartCaster();

  // Casts the plan under the settings. Nothing here can fail: the plan was checked and its
  // moment lies inside the tables. The reference stays valid until the next Cast.
  const engine::T6r& Cast(const ChartPlan& plan, const engine::EngineSettings& settings);
  // While set, every cast records its choice of the transmissions into *trace.
  void SetTransmissionTrace(engine::TransmissionTrace* trace) { ke_.SetTransmissionTrace(trace); }

 private:
  std::shared_ptr<engine::EngineSettings> settings_;
  engine::T6r ke_;
};

// The text in the quotation marks of the program's messages: “text”.
std::string Quoted(std::string_view text);

}  // namespace dlr::cli
