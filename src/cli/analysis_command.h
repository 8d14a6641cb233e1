// `dlr analysis`: the reference analysis of a chart, as the analysis window shows it — the
// heading (pillar, course numeral, "局", U+3000, 昼 or 夜) and the text that the reference
// library 002.dat holds for the chart's day pillar and course number. It takes the chart
// options of `dlr cast`; --json prints {"ri", "ju", "heading", "text"}; --batch reads one set
// of options per line of standard input and prints one JSON object per line.
//
// The library is the one the program would use (the data directory's 002.dat, else the one
// installed with the program or built beside it), or the file given with --library. A chart
// without an entry prints its heading and an empty text. A library that cannot be read is an
// error naming the store's message and the file's path (status 2; status 1 and {"error": ...}
// for that line in a batch), as is bad chart input.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/command_line.h"

namespace dlr::cli {

// Adds the verb to app; when it runs, its exit status is written to exit_status.
void AddAnalysisCommand(CLI::App& app, const GlobalOptions& global, int& exit_status);

}  // namespace dlr::cli
