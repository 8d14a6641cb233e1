/*
 * Tests the rule table behind the shensha lists and the code that reads it: the table's layout and
 * six titles, how one rule line is read against a chart's year, month and day pillars, and how
 * BuildShenShaList puts the sections together, in full or for a selection of names. A rule line
 * starts with a kind letter, a width digit and a two-digit entry length, followed by the entries
 * and then a name. ParseShenShaRule takes the entry at the key that the rule's kind draws from the
 * chart, and gives nullopt for a malformed line. Chart sets a date and then overwrites the three
 * pillars, so the results depend only on the pillars it is given.
 */
#include "readings/shensha.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace dlr::readings {
namespace {

using calendar::TSSObject;

// A moment whose year, month and day pillars are set by hand, as a chart cast from pillars.
TSSObject Chart(const char* year, const char* month_branch, const char* day) {
  TSSObject chart;
  // The date comes first because the setters below replace the pillars it yields;
  // PillarsAreUsedAsTheChartHoldsThem shows that this date alone gives a 庚 year.
  chart.SetDateTime(calendar::EncodeDateTime(2020, 6, 1, 12));
  chart.SetNianZhu(calendar::JiaziFromText(year));
  // Only the month branch is given, as its number, because the month rules are keyed by branch
  // alone.
  chart.ToYueZhu(calendar::ZhiFromName(month_branch).Number);
  chart.SetRiZhu(calendar::JiaziFromText(day));
  return chart;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). For example, "T000年干神煞" is 4
// ASCII bytes plus 4 three-byte characters: 16 bytes, but 8 characters.
std::size_t CountChars(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

TEST(ShenShaTableTest, HasSixTitlesAndOneEntryPerKeyValueInEveryRule) {
  // The table uses CRLF line breaks and begins with its first title line.
  EXPECT_TRUE(ShenShaRuleTable.starts_with("T000年干神煞\r\nN110"));
  EXPECT_TRUE(ShenShaRuleTable.ends_with("\r\nj208戊寅甲午戊申甲子天赦"));
  const std::vector<std::string_view> lines = ShenShaRuleLines();
  // 137 lines with 136 of each break character means that every break is \r\n and the last rule
  // has no trailing break.
  ASSERT_EQ(lines.size(), 137u);
  EXPECT_EQ(std::count(ShenShaRuleTable.begin(), ShenShaRuleTable.end(), '\n'), 136);
  EXPECT_EQ(std::count(ShenShaRuleTable.begin(), ShenShaRuleTable.end(), '\r'), 136);

  // The key counts per kind letter match the ten stems, the twelve branches and the four seasons.
  const std::map<char, std::size_t> key_values = {{'N', 10}, {'R', 10}, {'n', 12},
                                                  {'y', 12}, {'r', 12}, {'j', 4}};
  std::vector<std::string> titles;
  for (const std::string_view line : lines) {
    SCOPED_TRACE(std::string(line));
    if (IsShenShaTitle(line)) {
      EXPECT_EQ(line.substr(0, 4), "T000");
      EXPECT_EQ(CountChars(line), 8u);
      titles.push_back(ShenShaRuleName(line));
      continue;
    }
    // A width digit of '1' means one character per entry, and any other digit means two (pairs
    // such as 子午). For "j208…", the width is 2 and the length is 8 = 4 keys × 2.
    const std::size_t width = line[1] == '1' ? 1 : 2;
    const std::size_t length = static_cast<std::size_t>(10 * (line[2] - '0') + (line[3] - '0'));
    EXPECT_EQ(length, key_values.at(line[0]) * width);
    EXPECT_GT(CountChars(line), 4 + length);  // a name follows the entries
    EXPECT_FALSE(ShenShaRuleName(line).empty());
  }
  // The titles come out in table order, one per section.
  EXPECT_EQ(titles, (std::vector<std::string>{"年干神煞", "日干神煞", "年支神煞", "月支神煞",
                                              "日支神煞", "四季神煞"}));
}

TEST(ShenShaListTest, ExampleChartBeginsWithTheYearStemAndDayStemSections) {
  // A 甲 year, a 寅 month and a 戊辰 day.
  const std::vector<std::string> list = BuildShenShaList(Chart("甲子", "寅", "戊辰"), std::nullopt);
  ASSERT_GE(list.size(), 6u);
  const std::vector<std::string> head(list.begin(), list.begin() + 6);
  EXPECT_EQ(head, (std::vector<std::string>{"年干神煞", "丑　　天庭", "申　　死符", "", "日干神煞",
                                            "巳　　日德"}));
}

TEST(ShenShaListTest, FullListHasEveryRuleAndAnEmptyLineBeforeEachTitleButTheFirst) {
  const std::vector<std::string> list = BuildShenShaList(Chart("甲子", "寅", "戊辰"), std::nullopt);
  // With no selection, every one of the 137 table lines appears, plus one empty line before each
  // of the five titles after the first.
  EXPECT_EQ(list.size(), 137u + 5u);
  EXPECT_EQ(std::count(list.begin(), list.end(), ""), 5);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].empty()) {
      // An empty line must be followed by a four-character title.
      EXPECT_EQ(CountChars(list[i + 1]), 4u) << "after empty line " << i;
    }
  }
  EXPECT_EQ(list.back(), "戊寅　天赦");
}

// One rule line, chosen by its position in the table, and the chart it is read against, with the
// value and name expected.
struct RuleCase {
  const char* what;
  int line;  // 1-based line of the rule table
  const char* year;
  const char* month_branch;
  const char* day;
  const char* value;
  const char* name;
};

TEST(ShenShaRuleTest, EntryIsChosenByTheKeyOfTheRuleKind) {
  // The first and last key of each kind are covered. A 寅 month is key 1, so 子 is 11 and 丑 is 12;
  // the season rules take their key from the month branch.
  const std::vector<RuleCase> cases = {
      {"year stem 甲", 2, "甲子", "寅", "戊辰", "丑　", "天庭"},
      {"year stem 癸", 2, "癸亥", "寅", "戊辰", "亥　", "天庭"},
      {"day stem 戊", 5, "甲子", "寅", "戊辰", "巳　", "日德"},
      {"进神 on a 甲 day", 30, "甲子", "寅", "甲子", "子午", "进神"},
      {"进神 on a 癸 day", 30, "甲子", "寅", "癸亥", "卯酉", "进神"},
      {"year branch 子", 33, "甲子", "寅", "戊辰", "丑　", "岁合"},
      {"year branch 亥", 33, "癸亥", "寅", "戊辰", "寅　", "岁合"},
      {"two names in one", 34, "甲子", "寅", "戊辰", "午　", "岁破(大耗)"},
      {"month 寅 is key 1", 51, "甲子", "寅", "戊辰", "亥　", "月合"},
      {"month 子 is key 11", 51, "甲子", "子", "戊辰", "丑　", "月合"},
      {"month 丑 is key 12", 51, "甲子", "丑", "戊辰", "子　", "月合"},
      {"day branch 辰", 94, "甲子", "寅", "戊辰", "酉　", "支德"},
      {"三合 on a 子 day", 120, "甲子", "寅", "甲子", "申辰", "三合"},
      {"三合 on a 亥 day", 120, "甲子", "寅", "乙亥", "卯未", "三合"},
      {"season of 寅 is spring", 124, "甲子", "寅", "戊辰", "巳　", "孤辰籥神"},
      {"season of 子 is winter", 124, "甲子", "子", "戊辰", "寅　", "孤辰籥神"},
      {"天赦 in spring", 137, "甲子", "辰", "甲子", "戊寅", "天赦"},
      {"天赦 in summer", 137, "甲子", "午", "甲子", "甲午", "天赦"},
      {"天赦 in autumn", 137, "甲子", "戌", "甲子", "戊申", "天赦"},
      {"天赦 in winter", 137, "甲子", "子", "甲子", "甲子", "天赦"},
  };
  const std::vector<std::string_view> lines = ShenShaRuleLines();
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases number lines from 1, while the vector counts from 0.
    const std::optional<ShenShaEntry> entry = ParseShenShaRule(
        lines.at(static_cast<std::size_t>(c.line - 1)), Chart(c.year, c.month_branch, c.day));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->Value, c.value);
    EXPECT_EQ(entry->Name, c.name);
  }
}

TEST(ShenShaRuleTest, TitleLinesGiveTheTitleAndNoValue) {
  const TSSObject chart = Chart("甲子", "寅", "戊辰");
  // A title reads as an empty value, with the four characters after the four-character header as
  // its name.
  EXPECT_EQ(ParseShenShaRule("T000年干神煞", chart), (ShenShaEntry{"", "年干神煞"}));
  // Any letter that names no key reads as a title.
  EXPECT_EQ(ParseShenShaRule("X110丑寅辰巳辰巳未申戌亥天庭", chart),
            (ShenShaEntry{"", "丑寅辰巳"}));
}

TEST(ShenShaRuleTest, MalformedRuleLinesYieldNothingAndAreLeftOut) {
  // 癸 is the last stem, 亥 the last branch, 丑 the twelfth month and winter the fourth season, so
  // any rule with too few entries reaches past what it holds.
  const TSSObject chart = Chart("癸亥", "丑", "癸亥");  // the last key value of every kind
  const std::vector<std::string> malformed = {
      "N",
      "R1",
      "R1x0卯亥丑未巳卯亥丑未巳日医",
      "Rx10卯亥丑未巳卯亥丑未巳日医",
      "R１10卯亥丑未巳卯亥丑未巳日医",               // a full-width digit
      "R110卯亥丑",                                  // entry area longer than the line
      "R105卯亥丑未巳日医",                          // fewer entries than key values
      "j104寅巳",                                    // too short for its own count
      "R220子午子午子午子午子午卯酉卯酉卯酉卯酉卯",  // the last pair cut short
      "R110\xff\xfe\xfd\xfc",
  };
  for (const std::string& line : malformed) {
    EXPECT_EQ(ParseShenShaRule(line, chart), std::nullopt) << line;
  }
  // A well-formed line whose name is empty is still a rule.
  EXPECT_EQ(ParseShenShaRule("j104寅巳申亥", chart), (ShenShaEntry{"亥　", ""}));
  // Broken bytes among the entries are carried, not read past.
  EXPECT_TRUE(ParseShenShaRule("j104\xff\xff\xff\xff名", chart).has_value());
  // When a line is shorter than its declared entry area, no name is returned.
  EXPECT_EQ(ShenShaRuleName("R110卯亥丑"), "");
  EXPECT_EQ(ShenShaRuleName(""), "");
}

TEST(ShenShaRuleTest, SeasonsFollowTheMonthFrom寅) {
  // Seasons count from the 寅 month: 寅卯辰 give 1, and 亥子丑 give 4.
  const std::vector<std::pair<const char*, int>> cases = {
      {"寅", 1}, {"卯", 1}, {"辰", 1}, {"巳", 2}, {"午", 2}, {"未", 2},
      {"申", 3}, {"酉", 3}, {"戌", 3}, {"亥", 4}, {"子", 4}, {"丑", 4},
  };
  for (const auto& [branch, season] : cases) {
    EXPECT_EQ(GetSeason(calendar::ZhiFromName(branch)), season) << branch;
  }
}

TEST(ShenShaListTest, PillarsAreUsedAsTheChartHoldsThem) {
  TSSObject chart;
  chart.SetDateTime(calendar::EncodeDateTime(2020, 6, 1, 12));  // 庚子年 壬午月
  const std::vector<std::string> from_date = BuildShenShaList(chart, std::nullopt);
  // With only the date set, the year stem is 庚, whose 天庭 entry is 未.
  EXPECT_EQ(from_date[1], "未　　天庭");  // 庚
  // Setting the year pillar replaces the one the date gave, and the list follows it.
  chart.SetNianZhu(calendar::JiaziFromText("甲子"));
  EXPECT_EQ(BuildShenShaList(chart, std::nullopt)[1], "丑　　天庭");
}

struct SelectionCase {
  const char* what;
  std::vector<std::string> selection;
  std::vector<std::string> expected;
};

TEST(ShenShaListTest, SelectionShowsTheNamedRulesAndAlwaysTheTitles) {
  // Titles and the empty lines between sections appear whatever is selected.
  const std::vector<std::string> titles_only = {"年干神煞", "", "日干神煞", "", "年支神煞", "",
                                                "月支神煞", "", "日支神煞", "", "四季神煞"};
  const std::vector<SelectionCase> cases = {
      {"empty selection", {}, titles_only},
      {"names no rule bears", {"无此神", "以下为年干神煞", "天庭 ", ""}, titles_only},
      {"驿马 in three sections",
       {"驿马"},
       {"年干神煞", "", "日干神煞", "", "年支神煞", "寅　　驿马", "", "月支神煞", "申　　驿马", "",
        "日支神煞", "寅　　驿马", "", "四季神煞"}},
      {"names counted once however often given",
       {"天赦", "日德", "天赦"},
       {"年干神煞", "", "日干神煞", "巳　　日德", "", "年支神煞", "", "月支神煞", "", "日支神煞",
        "", "四季神煞", "戊寅　天赦"}},
  };
  const TSSObject chart = Chart("甲子", "寅", "戊辰");
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildShenShaList(chart, c.selection), c.expected);
  }
}

}  // namespace
}  // namespace dlr::readings
