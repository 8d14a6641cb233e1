// The dlr command line: one small file per verb over the libraries.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "cli/analysis_command.h"
#include "cli/calendar_command.h"
#include "cli/cast_command.h"
#include "cli/command_line.h"
#include "cli/db_command.h"
#include "cli/explain_command.h"
#include "cli/shensha_command.h"
#include "cli/usage_messages.h"

namespace {

// The deepest verb that the parse reached, and how the user names it ("dlr db info").
std::pair<const CLI::App*, std::string> ReachedVerb(const CLI::App& app) {
  const CLI::App* current = &app;
  std::string path = "dlr";
  for (;;) {
    const std::vector<CLI::App*> parsed = current->get_subcommands();
    if (parsed.empty()) return {current, path};
    current = parsed.front();
    path += " " + current->get_name();
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  dlr::cli::GlobalOptions global;
  int exit_status = dlr::cli::kExitOk;

  CLI::App app{"dlr — Da Liu Ren charts, calendar and case library"};
  app.require_subcommand(1);
  app.fallthrough();  // global options are accepted after the verb too
  app.add_option("--data-dir", global.data_dir, "Directory of the program's data files");
  app.set_version_flag("--version", std::string("dlr ") + DLR_VERSION);
  dlr::cli::AddAnalysisCommand(app, global, exit_status);
  dlr::cli::AddCalendarCommand(app, global, exit_status);
  dlr::cli::AddCastCommand(app, global, exit_status);
  dlr::cli::AddDbCommand(app, global, exit_status);
  dlr::cli::AddExplainCommand(app, global, exit_status);
  dlr::cli::AddShenShaCommand(app, global, exit_status);

  // An unknown verb is named before CLI11 sees it: it would report only that a verb is missing.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const auto message = dlr::cli::FindUnknownVerb(args, app)) {
    std::cerr << "dlr: " << *message << '\n';
    return dlr::cli::kExitBadInput;
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    const auto [verb, path] = ReachedVerb(app);
    std::cout.flush();
    std::cerr << "dlr: " << dlr::cli::ParseErrorMessage(e, *verb, path) << "\nRun '" << path
              << " --help' for the options.\n";
    return dlr::cli::kExitBadInput;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "dlr: " << e.what() << '\n';
    return dlr::cli::kExitBadInput;
  }
  std::cout.flush();
  return exit_status;
}
