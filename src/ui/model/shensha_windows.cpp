/*
 * Wraps the readings library's selection-file calls so that failures come back as text instead of
 * exceptions. ReadSelection turns a SelectionFileError into no lines plus its message.
 * LoadShenShaList and OpenShenShaChoice then pass the lines, or nullopt, on to the library's
 * builders and return the message alongside the result.
 */
#include "ui/model/shensha_windows.h"

#include "readings/shensha.h"
#include "readings/shensha_selection_file.h"

namespace dlr::ui {

namespace {

struct Selection {
  std::optional<std::vector<std::string>> Lines;
  std::string Error;
};

Selection ReadSelection(const std::filesystem::path& file) {
  try {
    return {readings::ReadSelectionFile(file), {}};
  } catch (const readings::SelectionFileError& error) {
    return {std::nullopt, error.what()};
  }
}

}  // namespace

ShenShaList LoadShenShaList(const calendar::TSSObject& chart,
                            const std::filesystem::path& selection_file) {
  Selection selection = ReadSelection(selection_file);
  // The list is still built after a failed read, with nullopt as the selection, and the message
  // travels with it.
  return {readings::BuildShenShaList(chart, selection.Lines), std::move(selection.Error)};
}

ShenShaChoice OpenShenShaChoice(const std::filesystem::path& selection_file) {
  Selection selection = ReadSelection(selection_file);
  return {readings::OpenShenShaSelection(selection.Lines), std::move(selection.Error)};
}

std::optional<std::string> SaveShenShaChoice(const std::filesystem::path& selection_file,
                                             const std::vector<readings::ShenShaItem>& items) {
  try {
    // Only the texts of checked items are written.
    readings::WriteSelectionFile(selection_file, readings::CheckedShenShaTexts(items));
    return std::nullopt;
  } catch (const readings::SelectionFileError& error) {
    // As in reading, only SelectionFileError becomes a message.
    return std::string(error.what());
  }
}

}  // namespace dlr::ui
