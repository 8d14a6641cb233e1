/*
 * Builds the selection dialog's check list from the lines of the rule table, changes items by
 * their text, and turns the checked items back into the lines that get saved. OpenShenShaSelection
 * makes the item vector, SetShenShaItemChecked edits it in place, and CheckedShenShaTexts reads it
 * back.
 */
#include "readings/shensha_selection.h"

#include <unordered_set>

#include "readings/shensha.h"

namespace dlr::readings {

std::vector<ShenShaItem> OpenShenShaSelection(
    const std::optional<std::vector<std::string>>& saved_lines) {
  std::unordered_set<std::string_view> saved;
  // The set holds views into *saved_lines, which outlives the loop below.
  if (saved_lines) saved.insert(saved_lines->begin(), saved_lines->end());
  std::vector<ShenShaItem> items;
  for (const std::string_view line : ShenShaRuleLines()) {
    ShenShaItem item;
    // The prefix keeps a title's item apart from any rule whose name has the same words as the
    // title.
    item.Text = IsShenShaTitle(line) ? std::string(kTitleItemPrefix) + ShenShaRuleName(line)
                                     : ShenShaRuleName(line);
    // Matching is by text, so a name saved once checks every rule that bears it.
    item.Checked = !saved_lines || saved.contains(item.Text);
    items.push_back(std::move(item));
  }
  return items;
}

int SetShenShaItemChecked(std::vector<ShenShaItem>& items, std::string_view text, bool checked) {
  int count = 0;
  for (ShenShaItem& item : items) {
    if (item.Text == text) {
      item.Checked = checked;
      ++count;
    }
  }
  return count;
}

std::vector<std::string> CheckedShenShaTexts(const std::vector<ShenShaItem>& items) {
  std::vector<std::string> texts;
  for (const ShenShaItem& item : items) {
    if (item.Checked) texts.push_back(item.Text);
  }
  return texts;
}

}  // namespace dlr::readings
