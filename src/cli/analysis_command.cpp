/*
 * Registers the `analysis` subcommand. Options are bound into a shared AnalysisOptions, and the
 * callback either runs one analysis or hands a per-line loop to RunBatch with the same Bind.
 * Analyst owns the caster, the store session and the current reference library, so a batch reuses
 * one open library for as long as the resolved path stays the same. Each analysis yields a JSON
 * object, which RunOnce prints either as JSON or as the heading followed by the text.
 */
#include "cli/analysis_command.h"

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "cases/analysis.h"
#include "cases/reference_library.h"
#include "cli/chart_options.h"
#include "platform/data_directory.h"
#include "tablestore/store_session.h"

namespace dlr::cli {
namespace {

// Derives from ChartOptions so that BindChartOptions can fill the chart part of the same object.
struct AnalysisOptions : ChartOptions {
  std::string library;  // --library, empty for the program's own
  bool json = false;
  bool batch = false;
};

void Bind(CLI::App& app, AnalysisOptions& o) {
  BindChartOptions(app, o);
  app.add_option("--library", o.library,
                 "Reference library (default: 002.dat of the data directory or the program)");
  app.add_flag("--json", o.json, "Print one JSON object");
  app.add_flag("--batch", o.batch, "Read one set of options per line of standard input");
}

std::filesystem::path LibraryPath(const AnalysisOptions& o, const GlobalOptions& global) {
  // An explicit --library skips the search entirely; the argument is taken as UTF-8 and converted
  // to a path.
  if (!o.library.empty()) return platform::PathFromUtf8(o.library);
  return cases::FindReferenceLibrary(platform::DataDirectory(global.data_dir),
                                     platform::ProgramDirectory());
}

// One session and one caster for a whole run; each library file is opened once.
class Analyst {
 public:
  explicit Analyst(const GlobalOptions& global) : global_(global) {}

  Json Analyse(const AnalysisOptions& o) {
    const ChartPlan plan = PlanChart(o);
    const cases::AnalysisChart chart =
        cases::AnalysisChartOf(caster_.Cast(plan, engine::EngineSettings{}));
    const std::filesystem::path path = LibraryPath(o, global_);
    // A different path replaces the library and destroys the old one; the same path keeps the
    // already open table.
    if (!library_ || library_->Path() != path)
      library_ = std::make_unique<cases::ReferenceLibrary>(session_, path);
    Json j;
    j["ri"] = chart.Ri;
    j["ju"] = chart.Ju;
    j["heading"] = cases::AnalysisHeading(chart.Ri, chart.Ju, chart.Zhouye);
    // Lookup opens the library here, so a file that cannot be read fails this call with
    // LibraryError; a missing entry becomes an empty text.
    j["text"] = library_->Lookup(chart.Ri, chart.Ju).value_or(std::string());
    return j;
  }

 private:
  const GlobalOptions& global_;
  ChartCaster caster_;
  // session_ is declared before library_, so library_ is destroyed first and the session outlives
  // it.
  store::TStoreSession session_;
  std::unique_ptr<cases::ReferenceLibrary> library_;
};

int RunOnce(const AnalysisOptions& o, const GlobalOptions& global) {
  Analyst analyst(global);
  const Json j = analyst.Analyse(o);
  if (o.json) {
    PrintJsonLine(std::cout, j);
  } else {
    std::cout << j["heading"].get<std::string>() << '\n';
    const std::string text = j["text"].get<std::string>();
    // The text gets platform line ends and no extra newline; an empty text prints nothing after
    // the heading.
    if (!text.empty()) std::cout << ToPlatformLineEnds(text);
  }
  return kExitOk;
}

}  // namespace

void AddAnalysisCommand(CLI::App& app, const GlobalOptions& global, int& exit_status) {
  // Shared so that the options outlive this function inside the callback that captures them.
  auto options = std::make_shared<AnalysisOptions>();
  CLI::App* sub =
      app.add_subcommand("analysis", "Show the reference analysis of a chart's pillar and course");
  UseLastValueOfRepeatedOptions(*sub);
  Bind(*sub, *options);
  sub->callback([options, &global, &exit_status] {
    if (options->batch) {
      // One Analyst serves every line of the batch, so the caster, the session and the open
      // library are shared across lines.
      Analyst analyst(global);
      const std::function<Json(const AnalysisOptions&)> run = [&analyst](const AnalysisOptions& o) {
        return analyst.Analyse(o);
      };
      exit_status = RunBatch<AnalysisOptions>(*options, Bind, run, std::cin, std::cout);
    } else {
      exit_status = RunOnce(*options, global);
    }
  });
}

}  // namespace dlr::cli
