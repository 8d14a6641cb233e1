// `dlr calendar`: the calendar facts of a moment (lunar date, pillars, solar terms, xun), or the
// 24 solar-term moments of a year.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/command_line.h"

namespace dlr::cli {

// Adds the verb to app; when it runs, its exit status is written to exit_status.
void AddCalendarCommand(CLI::App& app, const GlobalOptions& global, int& exit_status);

}  // namespace dlr::cli
