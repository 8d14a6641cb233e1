// `dlr db`: the table-store database files, from the command line. Sub-verbs:
//   create FILE        a new, empty database (an existing file only with --force)
//   create-table FILE TABLE NAME:TYPE[:SIZE][:original] ...
//   create-index FILE TABLE INDEX FIELD... [--primary] [--unique] [--descending]
//                [--case-insensitive]
//   info FILE          options, comment, tables, fields and indexes (--json: one object)
//   dump FILE --table T [--index NAME] [--filter EXPR] [--case-insensitive] [--no-partial]
//                      the records through the dataset: in the order of the index (a name the
//                      table lacks is refused), else of the primary index, else as appended,
//                      narrowed by the filter (--json: one object per line keyed by field name)
//   insert FILE --table T
//                      appends one record per JSON object on standard input, in dump's forms;
//                      stops at the first bad line (naming it) and keeps the records before it
//   update FILE --table T --filter EXPR --set FIELD=VALUE ...
//   delete FILE --table T --filter EXPR
//                      change or delete every record the filter selects; VALUE in dump's text
//                      forms (text as it stands, numbers, true/false, ISO dates and times)
//   check FILE         walks every structure; one line per problem and a last line with the
//                      counts; exit status 0 sound, 1 problems found, 2 cannot open
// Every verb takes --offset N (where the database starts in the file) and --password P. An
// encrypted database without --password is asked for one on the terminal, without echo, only
// when standard input is a terminal; otherwise it is refused ("Access denied"), and ending the
// prompt (Ctrl-D) gives up silently. insert, update and delete print how many records they
// changed, also when they stop at an error. Every store error prints the store's message and
// ends the run with status 2.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/command_line.h"

namespace dlr::cli {

// Adds the verb to app; when it runs, its exit status is written to exit_status.
void AddDbCommand(CLI::App& app, const GlobalOptions& global, int& exit_status);

}  // namespace dlr::cli
