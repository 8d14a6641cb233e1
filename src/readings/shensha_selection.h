// The user's choice of which shen-sha the list shows: the check list of the selection dialog,
// one item per line of the rule table, and the names it saves.
//
// An item holds a rule's name, or "以下为" + the title for a title line; a name that several
// rules bear appears as several items, and checking or saving is by text, so they go together.
// Values only; safe from any thread; nothing here throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dlr::readings {

inline constexpr std::string_view kTitleItemPrefix = "以下为";

struct ShenShaItem {
  std::string Text;
  bool Checked = false;
  friend bool operator==(const ShenShaItem&, const ShenShaItem&) = default;
};

// The items in table order, as the dialog opens them: with no saved selection every item is
// checked (titles too); otherwise exactly the items whose text equals one of its lines.
std::vector<ShenShaItem> OpenShenShaSelection(
    const std::optional<std::vector<std::string>>& saved_lines);

// Checks (or unchecks) every item whose text is text; returns how many items bear it.
int SetShenShaItemChecked(std::vector<ShenShaItem>& items, std::string_view text, bool checked);

// The texts of the checked items in list order: what confirming the dialog saves.
std::vector<std::string> CheckedShenShaTexts(const std::vector<ShenShaItem>& items);

}  // namespace dlr::readings
