// The natal options of the chart verbs: the inquirer's birth date and sex, from which the natal
// year (本命) and walking year (行年) are computed against the chart's moment, and the two values
// picked by hand, which take precedence as they do in the main window's boxes. The result is the
// pair of box texts from which the chart header's year text (甲子命寅年) is composed.
//
// Errors are bad input (status 2): a birth date that is not a valid date of 1901-2050 gives the
// window's own messages; --birth needs --sex and --sex needs --birth; a --benming that is no
// sexagenary pair gives the calendar's "干支数输入错误！"; a --xingnian that is no branch says so.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "calendar/date_time.h"

namespace dlr::cli {

struct NatalOptions {
  std::string birth;      // YYYY-MM-DD
  std::string sex;        // male | female
  std::string ben_ming;   // a pair such as 甲子, or none
  std::string xing_nian;  // a branch such as 寅, or none
};

void BindNatalOptions(CLI::App& app, NatalOptions& o);

// The texts of the 本命 and 行年 boxes; "<无>" where there is none.
struct NatalTexts {
  std::string ben_ming;
  std::string xing_nian;
};

// The texts for the options, the natal reading computed against chart_moment (the engine's
// DateTime). Throws UsageError (or calendar::GanzhiError) for bad options.
NatalTexts NatalTextsFor(const NatalOptions& o, calendar::TDateTime chart_moment);

}  // namespace dlr::cli
