/*
 * Implements the shensha verb, which either lists a chart's shen-sha or shows and changes the
 * selection file. The selection is read from --selection or from the data directory's default
 * file. --items, --select and --unselect switch to working on the selection instead of casting.
 * RunJson serves both the single --json run and every batch line, sharing one caster across lines.
 * RunOnce builds the text output itself but plans the chart options in the same order.
 */
#include "cli/shensha_command.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/chart_options.h"
#include "platform/data_directory.h"
#include "readings/shensha.h"
#include "readings/shensha_selection.h"
#include "readings/shensha_selection_file.h"

namespace dlr::cli {
namespace {

struct SelectionChange {
  bool checked = false;
  std::string text;
};

struct ShenShaOptions : ChartOptions {
  std::string selection;  // --selection, empty for the data directory's file
  bool items = false;
  std::vector<SelectionChange> changes;  // --select and --unselect in the order given
  bool json = false;
  bool batch = false;
};

// Also used by RunBatch for each batch line, so a line accepts the same options as the command
// line.
void Bind(CLI::App& app, ShenShaOptions& o) {
  BindChartOptions(app, o);
  app.add_option("--selection", o.selection,
                 "Selection file (default: 004.dat in the data directory)");
  app.add_flag("--items", o.items, "Print the selection items and whether each is checked");
  // Each occurrence is recorded as it is parsed, so that --select and --unselect keep the order
  // in which they were given.
  const auto record = [&o](bool checked) {
    // The closure captures o by reference. The shared_ptr held by the verb's callback keeps it
    // alive while parsing.
    return [&o, checked](const std::vector<std::string>& texts) {
      for (const std::string& text : texts) o.changes.push_back({checked, text});
    };
  };
  app.add_option_function<std::vector<std::string>>("--select", record(true),
                                                    "Check every item bearing TEXT and save")
      ->type_name("TEXT")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->trigger_on_parse();
  app.add_option_function<std::vector<std::string>>("--unselect", record(false),
                                                    "Uncheck every item bearing TEXT and save")
      ->type_name("TEXT")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->trigger_on_parse();
  app.add_flag("--json", o.json, "Print one JSON object");
  app.add_flag("--batch", o.batch, "Read one set of options per line of standard input");
}

struct SelectionFile {
  std::filesystem::path path;
  // Set only for the default file, so that only the data directory, never a directory of a
  // user-given path, is created before writing.
  std::optional<std::filesystem::path> data_directory;  // when it is the default file
};

SelectionFile SelectionFileFor(const ShenShaOptions& o, const GlobalOptions& global) {
  if (!o.selection.empty()) return {platform::PathFromUtf8(o.selection), std::nullopt};
  const std::filesystem::path dir = platform::DataDirectory(global.data_dir);
  return {dir / platform::PathFromUtf8(readings::kSelectionFileName), dir};
}

Json ItemsJson(const std::vector<readings::ShenShaItem>& items) {
  Json list = Json::array();
  for (const readings::ShenShaItem& item : items)
    list.push_back(Json{{"text", item.Text}, {"checked", item.Checked}});
  return Json{{"items", std::move(list)}};
}

std::string ItemsText(const std::vector<readings::ShenShaItem>& items) {
  std::string text;
  for (const readings::ShenShaItem& item : items)
    text += (item.Checked ? "[x] " : "[ ] ") + item.Text + "\n";
  return text;
}

// Opens the items as the dialog does, applies the changes in order and, when there are any,
// writes the checked items. Nothing is written unless every change names an item.
std::vector<readings::ShenShaItem> UpdateSelection(const ShenShaOptions& o,
                                                   const GlobalOptions& global) {
  const SelectionFile file = SelectionFileFor(o, global);
  std::vector<readings::ShenShaItem> items =
      readings::OpenShenShaSelection(readings::ReadSelectionFile(file.path));
  for (const SelectionChange& change : o.changes) {
    // A change applies to every item bearing its text. The first change that matches none throws
    // before the file is touched.
    if (readings::SetShenShaItemChecked(items, change.text, change.checked) == 0)
      throw UsageError("没有名为" + Quoted(change.text) + "的神煞项");
  }
  if (!o.changes.empty()) {
    // The file is written only when there are changes. Bare --items only reads.
    if (file.data_directory) platform::EnsureDirectory(*file.data_directory);
    readings::WriteSelectionFile(file.path, readings::CheckedShenShaTexts(items));
  }
  return items;
}

std::optional<std::vector<std::string>> Selection(const ShenShaOptions& o,
                                                  const GlobalOptions& global) {
  return readings::ReadSelectionFile(SelectionFileFor(o, global).path);
}

bool WorksOnSelection(const ShenShaOptions& o) {
  return o.items || !o.changes.empty();
}

// Where a shen-sha stands: its entry without the ideographic spaces that pad it to two
// characters ("未", "子午").
std::string Position(std::string value) {
  const std::string_view space = "\u3000";
  // Every ideographic space is removed, wherever it stands, by searching again from the start
  // after each erase.
  for (std::size_t at; (at = value.find(space)) != std::string::npos;)
    value.erase(at, space.size());
  return value;
}

Json GroupsJson(const std::vector<readings::ShenShaGroup>& groups) {
  Json list = Json::array();
  for (const readings::ShenShaGroup& group : groups) {
    Json items = Json::array();
    for (const readings::ShenShaEntry& item : group.Items)
      items.push_back(Json{{"name", item.Name}, {"position", Position(item.Value)}});
    list.push_back(Json{{"title", group.Title}, {"items", std::move(items)}});
  }
  return list;
}

Json RunJson(const ShenShaOptions& o, const GlobalOptions& global, ChartCaster& caster) {
  // The chart options are checked even where only the selection is worked on, so that a
  // mistyped one is never passed over in silence.
  const ChartPlan plan = PlanChart(o);
  if (WorksOnSelection(o)) return ItemsJson(UpdateSelection(o, global));
  // The shen-sha are listed for a chart cast with default engine settings.
  const calendar::TSSObject& chart = caster.Cast(plan, engine::EngineSettings{});
  // The optional read from the file is passed on as it is, nullopt included.
  const std::optional<std::vector<std::string>> selection = Selection(o, global);
  return Json{{"groups", GroupsJson(readings::BuildShenShaGroups(chart, selection))},
              {"lines", readings::BuildShenShaList(chart, selection)}};
}

int RunOnce(const ShenShaOptions& o, const GlobalOptions& global) {
  ChartCaster caster;
  if (o.json) {
    PrintJsonLine(std::cout, RunJson(o, global, caster));
    return kExitOk;
  }
  // Planned before the selection branch for the same reason as in RunJson.
  const ChartPlan plan = PlanChart(o);
  if (WorksOnSelection(o)) {
    const std::vector<readings::ShenShaItem> items = UpdateSelection(o, global);
    if (o.items) std::cout << ItemsText(items);
  } else {
    const calendar::TSSObject& chart = caster.Cast(plan, engine::EngineSettings{});
    for (const std::string& line : readings::BuildShenShaList(chart, Selection(o, global)))
      std::cout << line << '\n';
  }
  return kExitOk;
}

}  // namespace

void AddShenShaCommand(CLI::App& app, const GlobalOptions& global, int& exit_status) {
  auto options = std::make_shared<ShenShaOptions>();
  CLI::App* sub = app.add_subcommand(
      "shensha", "List the shen-sha of a chart, or show and change which of them are listed");
  UseLastValueOfRepeatedOptions(*sub);
  Bind(*sub, *options);
  sub->callback([options, &global, &exit_status] {
    if (options->batch) {
      // One caster serves every line of the batch. A batch line with --select or --unselect
      // rewrites the selection file as that line is run.
      ChartCaster caster;
      const std::function<Json(const ShenShaOptions&)> run =
          [&global, &caster](const ShenShaOptions& o) { return RunJson(o, global, caster); };
      exit_status = RunBatch<ShenShaOptions>(*options, Bind, run, std::cin, std::cout);
    } else {
      exit_status = RunOnce(*options, global);
    }
  });
}

}  // namespace dlr::cli
