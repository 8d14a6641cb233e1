// `dlr shensha`: the shen-sha list of a chart as the list window shows it, line by line, filtered
// by the user's selection file; and the selection itself — its items with their checked state as
// the selection dialog opens them (--items), and changes to it (--select, --unselect) written back
// as the dialog's "确定" does.
//
// The chart comes from the same moment and chart inputs as `dlr cast`. The selection file is
// --selection FILE, by default 004.dat in the program's data directory (created when a change is
// written there); without the file every rule is shown and every item is checked. Changes are
// applied in the order given; a text that no item bears is an error naming it, and then nothing is
// written. Errors end the run with status 2 (status 1 and {"error": ...} for that line in a batch).
#pragma once

#include <CLI/CLI.hpp>

#include "cli/command_line.h"

namespace dlr::cli {

// Adds the verb to app; when it runs, its exit status is written to exit_status.
void AddShenShaCommand(CLI::App& app, const GlobalOptions& global, int& exit_status);

}  // namespace dlr::cli
