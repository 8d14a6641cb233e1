// The dlr command line: one small file per verb over the libraries.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "cli/analysis_command.h"
#include "cli/calendar_command.h"
#include "cli/cast_command.h"
#include "cli/command_line.h"
#include "cli/db_command.h"
#include "cli/shensha_command.h"

int main(int argc, char** argv) {
  // Unsyncing makes iostream faster but means C stdio must not be mixed with std::cout.
  std::ios::sync_with_stdio(false);
  dlr::cli::GlobalOptions global;
  int exit_status = dlr::cli::kExitOk;

  CLI::App app{"dlr — Da Liu Ren charts, calendar and case library"};
  // Exactly one verb must be given.
  app.require_subcommand(1);
  app.fallthrough();  // global options are accepted after the verb too
  app.add_option("--data-dir", global.data_dir, "Directory of the program's data files");
  dlr::cli::AddAnalysisCommand(app, global, exit_status);
  dlr::cli::AddCalendarCommand(app, global, exit_status);
  dlr::cli::AddCastCommand(app, global, exit_status);
  dlr::cli::AddDbCommand(app, global, exit_status);
  dlr::cli::AddShenShaCommand(app, global, exit_status);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the parse message, but the status returned is the program's own bad-input
    // status.
    app.exit(e);
    return dlr::cli::kExitBadInput;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "dlr: " << e.what() << '\n';
    return dlr::cli::kExitBadInput;
  }
  std::cout.flush();
  return exit_status;
}
