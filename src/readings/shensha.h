// The shen-sha (神煞) of a chart: the built-in rule table, the evaluation of one rule line against
// the pillars of a moment, and the list that the shen-sha window shows, filtered by the user's
// selection of names.
//
// A rule line reads: kind letter, entry width digit, two digits for the length L of the entry
// area (in characters), the entries (one per key value), then the name. The key comes from the
// pillars exactly as the moment object holds them, also when they were set by hand; the hour
// pillar is never used. Positions count characters, not bytes (text is UTF-8).
//
// Pure functions over constant data; safe from any thread; nothing here throws. A malformed rule
// line (counts that are not digits, an entry area longer than the line, a key beyond its
// entries) yields no entry and is left out of the list; the built-in table has none.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/ganzhi.h"
#include "calendar/moment.h"

namespace dlr::readings {

// Six section titles and 131 rules, lines separated by CR LF, no line end after the last line.
extern const std::string_view ShenShaRuleTable;
inline constexpr int kShenShaLineCount = 137;

// The lines of ShenShaRuleTable in order.
std::vector<std::string_view> ShenShaRuleLines();

// A line is a title when its kind letter is none of the six key kinds (N R n y r j).
bool IsShenShaTitle(std::string_view line);

// The title of a title line (characters 5-8), or the name of a rule line (everything after its
// entry area); empty for a malformed rule line.
std::string ShenShaRuleName(std::string_view line);

struct ShenShaEntry {
  std::string Value;  // two characters wide; empty for a title
  std::string Name;   // the shen-sha name, or the section title
  friend bool operator==(const ShenShaEntry&, const ShenShaEntry&) = default;
};

// The entry that chart's pillars select on line. A one-character entry is padded with an
// ideographic space (U+3000) so that every Value is two characters wide. nullopt for a
// malformed rule line.
std::optional<ShenShaEntry> ParseShenShaRule(std::string_view line,
                                             const calendar::TSSObject& chart);

// The season of a month branch: 寅卯辰 1, 巳午未 2, 申酉戌 3, 亥子丑 4.
int GetSeason(const calendar::TGanzhiBase& month_zhi);

// One section of the shen-sha list: its title and the rules shown under it, in table order.
struct ShenShaGroup {
  std::string Title;
  std::vector<ShenShaEntry> Items;
};

// The sections of the shen-sha list, every title with the rules the selection lets through (all
// of them without a selection; with one, those whose name equals one of its lines).
std::vector<ShenShaGroup> BuildShenShaGroups(
    const calendar::TSSObject& chart, const std::optional<std::vector<std::string>>& selection);

// The lines of the shen-sha list: each title (after an empty line, except the first), and each
// rule as Value + U+3000 + Name. Without a selection every rule is shown; with one, a rule is
// shown when its name equals one of the selection's lines. Titles are always shown.
std::vector<std::string> BuildShenShaList(const calendar::TSSObject& chart,
                                          const std::optional<std::vector<std::string>>& selection);

}  // namespace dlr::readings
