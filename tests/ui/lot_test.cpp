#include "ui/model/lot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace dlr::ui {
namespace {

TEST(LotTest, TheSpunValueStepsOnceAMillisecondThroughTheTwelveBranches) {
  struct Case {
    std::int64_t elapsed_ms;
    int value;
  };
  for (const Case& c : std::vector<Case>{
           {0, 1}, {1, 2}, {10, 11}, {11, 12}, {12, 1}, {1234567, 1 + 1234567 % 12}, {-1, 12}})
    EXPECT_EQ(SpunValue(c.elapsed_ms), c.value) << c.elapsed_ms;
}

TEST(LotTest, TheSticksCarryTwelveConsecutiveBranchesFromTheSpunValue) {
  EXPECT_EQ(LotBranches(11), (std::array<int, 12>{11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(LotBranches(1), (std::array<int, 12>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  for (int spun = 1; spun <= 12; ++spun) {
    std::array<int, 12> sorted = LotBranches(spun);
    EXPECT_EQ(sorted[0], spun);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::array<int, 12>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) << spun;
  }
  EXPECT_EQ(LotBranches(0)[0], 12) << "0 (no tick yet) counts as the last branch";
}

TEST(LotTest, TheDrawnBranchGivesTheHourOfTheDoubleHourCombo) {
  const std::vector<std::pair<int, int>> cases = {{1, 0}, {2, 2}, {7, 12}, {12, 22}};
  for (const auto& [branch, hour] : cases) EXPECT_EQ(LotHour(branch), hour) << branch;
}

}  // namespace
}  // namespace dlr::ui
