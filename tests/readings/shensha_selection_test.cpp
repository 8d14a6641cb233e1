/*
 * Tests the shensha selection model. OpenShenShaSelection turns saved texts, or nullopt on first
 * use, into the fixed list of 137 items with Checked flags. CheckedShenShaTexts turns checked
 * items back into texts to save, SetShenShaItemChecked toggles items by text, and BuildShenShaList
 * uses the saved texts on a chart. Several items share a text, so selection works by text: one
 * saved line checks every item bearing it.
 */
#include "readings/shensha_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "readings/shensha.h"

namespace dlr::readings {
namespace {

// Positions of the checked items, in item order, so that cases can compare them as exact lists.
std::vector<std::size_t> CheckedIndexes(const std::vector<ShenShaItem>& items) {
  std::vector<std::size_t> indexes;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].Checked) indexes.push_back(i);
  }
  return indexes;
}

TEST(ShenShaSelectionTest, FirstUseChecksAndSavesEveryItemTitlesIncluded) {
  const std::vector<ShenShaItem> items = OpenShenShaSelection(std::nullopt);
  ASSERT_EQ(items.size(), 137u);
  EXPECT_EQ(CheckedIndexes(items).size(), 137u);
  EXPECT_EQ(items[0].Text, "以下为年干神煞");
  EXPECT_EQ(items[1].Text, "天庭");
  EXPECT_EQ(items[33].Text, "岁破(大耗)");
  EXPECT_EQ(items[120].Text, "以下为四季神煞");
  EXPECT_EQ(items[136].Text, "天赦");

  const std::vector<std::string> saved = CheckedShenShaTexts(items);
  ASSERT_EQ(saved.size(), 137u);
  // Six of the items are section titles, and they are saved like any other item.
  EXPECT_EQ(std::count_if(saved.begin(), saved.end(),
                          [](const std::string& s) { return s.starts_with("以下为"); }),
            6);
  // Saved and reopened, the same items come back checked.
  EXPECT_EQ(OpenShenShaSelection(saved), items);
}

TEST(ShenShaSelectionTest, SavedLinesCheckEveryItemOfThatTextAndNothingElse) {
  struct Case {
    const char* what;
    std::vector<std::string> saved;
    std::vector<std::size_t> checked;
  };
  // Matching is exact: near names, padded names and empty lines check nothing. The result is in
  // item order, whatever the saved order or repeats.
  const std::vector<Case> cases = {
      {"nothing saved", {}, {}},
      {"驿马 in three sections", {"驿马"}, {47, 61, 100}},
      {"a title item", {"以下为日支神煞"}, {92}},
      {"names no rule bears", {"无此神", "年干神煞", " 天庭", "天庭 ", ""}, {}},
      {"order and repeats do not matter", {"天赦", "天庭", "天赦"}, {1, 136}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CheckedIndexes(OpenShenShaSelection(c.saved)), c.checked);
  }
}

TEST(ShenShaSelectionTest, UncheckingOne驿马ItemStillSavesAndShowsAllThree) {
  std::vector<ShenShaItem> items = OpenShenShaSelection(std::vector<std::string>{"驿马"});
  // The other two 驿马 items still save a line each. Reopening checks all three again, because any
  // one 驿马 line checks every item with that text.
  items[61].Checked = false;  // the month section's 驿马
  const std::vector<std::string> saved = CheckedShenShaTexts(items);
  EXPECT_EQ(saved, (std::vector<std::string>{"驿马", "驿马"}));
  EXPECT_EQ(CheckedIndexes(OpenShenShaSelection(saved)), (std::vector<std::size_t>{47, 61, 100}));

  calendar::TSSObject chart;
  const std::vector<std::string> list = BuildShenShaList(chart, saved);
  EXPECT_EQ(std::count_if(list.begin(), list.end(),
                          [](const std::string& s) { return s.ends_with("驿马"); }),
            3);
}

TEST(ShenShaSelectionTest, CheckingByTextReachesEveryItemBearingIt) {
  std::vector<ShenShaItem> items = OpenShenShaSelection(std::nullopt);
  // Each call returns how many items bear the text. After 3+1+1 are unchecked, 132 items remain
  // checked; rechecking 驿马 brings the count back to 135.
  EXPECT_EQ(SetShenShaItemChecked(items, "驿马", false), 3);
  EXPECT_EQ(SetShenShaItemChecked(items, "天庭", false), 1);
  EXPECT_EQ(SetShenShaItemChecked(items, "以下为年干神煞", false), 1);
  EXPECT_EQ(SetShenShaItemChecked(items, "无此神", false), 0);
  EXPECT_EQ(CheckedIndexes(items).size(), 137u - 5u);
  EXPECT_EQ(SetShenShaItemChecked(items, "驿马", true), 3);
  EXPECT_EQ(CheckedIndexes(items).size(), 137u - 2u);
}

TEST(ShenShaSelectionTest, UncheckingEverythingSavesNothingAndTheListKeepsOnlyTitles) {
  std::vector<ShenShaItem> items = OpenShenShaSelection(std::nullopt);
  for (ShenShaItem& item : items) item.Checked = false;
  const std::vector<std::string> saved = CheckedShenShaTexts(items);
  EXPECT_TRUE(saved.empty());
  const std::vector<std::string> list = BuildShenShaList(calendar::TSSObject(), saved);
  EXPECT_EQ(list.size(), 11u);
  // With nothing saved, the 11 entries are five empty strings and six other entries, matching the
  // six title items.
  EXPECT_EQ(std::count(list.begin(), list.end(), ""), 5);
}

}  // namespace
}  // namespace dlr::readings
