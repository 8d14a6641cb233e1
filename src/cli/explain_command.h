// `dlr explain`: why a chart has its three transmissions. Takes the chart options of `dlr cast`
// with its two rule settings (--noble, --shehai), casts the chart the same way, and prints the
// engine's own record of the choice: as a teacher's note in Chinese followed by what the other
// 涉害 rule and the other noble table would give, or with --json as data:
//   {"lessons": [{"lesson", "lower", "upper", "relation", "bi", "remote"}], "counts": {...},
//    "rules": [{"rule", "method", "procedure", "condition", "chosen", "code", "overwritten",
//               "steps"?}],
//    "candidates": [{"rule", "lesson", "branch", "yinyang", "class", "stands_on", "depth",
//                    "depth_steps", "kept", "why", "choice"}],
//    "override": null or {"from", "to"}, "code", "course": [zhu, cong],
//    "transmissions": [初, 中, 末], "variants": {"shehai": {...}, "noble": {...}}, "text"}
// With --batch, one set of options per line of standard input and one JSON object per line.
//
// Bad input is refused before anything is cast, with the messages of `dlr cast` and its exit
// statuses (2 outside a batch; {"error": ...} and status 1 for a bad batch line).
#pragma once

#include <CLI/CLI.hpp>

#include "cli/command_line.h"

namespace dlr::cli {

// Adds the verb to app; when it runs, its exit status is written to exit_status.
void AddExplainCommand(CLI::App& app, const GlobalOptions& global, int& exit_status);

}  // namespace dlr::cli
