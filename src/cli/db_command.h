// `dlr db`: the table-store database files, from the command line. Sub-verbs:
//   create FILE        a new, empty database (an existing file only with --force)
//   create-table FILE TABLE NAME:TYPE[:SIZE][:original] ...
//   create-index FILE TABLE INDEX FIELD... [--primary] [--unique] [--descending]
//                [--case-insensitive]
//   info FILE          options, comment, tables, fields and indexes (--json: one object)
//   dump FILE --table T [--index NAME]
//                      the live records in physical order, or in an index's order (--json: one
//                      object per line keyed by field name)
// An encrypted database needs --password; on a terminal a missing one is asked for without
// echo, otherwise it is refused. Every store error prints the store's message and ends the run
// with status 2.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/command_line.h"

namespace dlr::cli {

// Adds the verb to app; when it runs, its exit status is written to exit_status.
void AddDbCommand(CLI::App& app, const GlobalOptions& global, int& exit_status);

}  // namespace dlr::cli
