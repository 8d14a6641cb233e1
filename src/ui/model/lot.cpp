/*
 * Maps clock milliseconds and drawn sticks to branch numbers 1..12 and to hours.
 */
#include "ui/model/lot.h"

namespace dlr::ui {

namespace {
int WrapBranch(std::int64_t n) {
  // Wraps any integer into 1..12, negatives included: 0 gives 12, 13 gives 1, -11 gives 1.
  return static_cast<int>(((n - 1) % 12 + 12) % 12) + 1;
}
}  // namespace

int SpunValue(std::int64_t elapsed_ms) {
  // 0 ms gives 1, 11 ms gives 12, and 12 ms gives 1 again.
  return WrapBranch(elapsed_ms + 1);
}

std::array<int, kLotSticks> LotBranches(int spun) {
  std::array<int, kLotSticks> branches{};
  for (int i = 0; i < kLotSticks; ++i) branches[static_cast<std::size_t>(i)] = WrapBranch(spun + i);
  return branches;
}

int LotHour(int branch) {
  // Branch 1 gives hour 0, and branch 12 gives hour 22.
  return (WrapBranch(branch) - 1) * 2;
}

}  // namespace dlr::ui
