// `dlr cast`: casts the chart of a moment the way the main window does — the moment first, then
// the pillars, hour branch and month general written over it, then the god above the day stem
// and day/night — and prints its text in one of the six layouts, or the chart as one JSON
// object. With --batch, one set of options per line of standard input and one JSON object per
// line of output, all cast on one engine.
//
// Every option is checked before the engine is touched, so bad input never leaves a half-cast
// chart: a mismatched pillar gives the calendar's "干支数输入错误！", a moment outside 1901-2050
// "日期必须在1901-2050年范围内", and an unknown character, a --names of other than twelve
// characters or a layout, header or rule number out of range a message naming the option; each
// ends the run with status 2 (status 1 and {"error": ...} for that line in a batch).
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "cli/chart_options.h"
#include "cli/command_line.h"
#include "cli/natal_options.h"

namespace dlr::cli {

struct CastOptions : ChartOptions {
  int noble = 0;      // grType
  int shehai = 0;     // shType
  std::string names;  // the twelve display names of the generals, empty for the stock ones
  bool left2right = false;
  bool ymdh = false;
  int layout = 0;  // StyleBodyID
  int head = 0;    // StyleHeadID
  bool jieqi = false;
  bool json = false;
  bool batch = false;
  // The inquirer's birth and sex, or the natal and walking year picked by hand, for the header.
  NatalOptions natal;
};

void BindCastOptions(CLI::App& app, CastOptions& o);

// Adds the verb to app; when it runs, its exit status is written to exit_status.
void AddCastCommand(CLI::App& app, const GlobalOptions& global, int& exit_status);

}  // namespace dlr::cli
