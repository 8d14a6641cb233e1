// What the shen-sha windows show and save: the list of a chart under the user's selection, and
// the check list of the selection dialog read from and written to the selection file (004.dat in
// the data directory).
//
// Nothing here shows a message; failures come back as the readings library's message, which
// names the file. A selection file that exists but cannot be read counts as absent (every
// shen-sha listed, every item checked) and its message is returned so the window can say so. A
// failed write leaves the old file as it was. Values and files only; safe from any thread for
// distinct files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "calendar/moment.h"
#include "readings/shensha_selection.h"

namespace dlr::ui {

struct ShenShaList {
  std::vector<std::string> Lines;
  std::string Error;  // empty unless the selection file could not be read
};

// The lines of the list window for the chart.
ShenShaList LoadShenShaList(const calendar::TSSObject& chart,
                            const std::filesystem::path& selection_file);

struct ShenShaChoice {
  std::vector<readings::ShenShaItem> Items;
  std::string Error;  // empty unless the selection file could not be read
};

// The 137 items of the selection dialog as it opens.
ShenShaChoice OpenShenShaChoice(const std::filesystem::path& selection_file);

// Writes the checked items' texts; the error message when that failed, else nullopt.
std::optional<std::string> SaveShenShaChoice(const std::filesystem::path& selection_file,
                                             const std::vector<readings::ShenShaItem>& items);

}  // namespace dlr::ui
