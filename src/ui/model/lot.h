// The lot (抽签): twelve face-down sticks carrying twelve consecutive branches from a spun value;
// the stick drawn gives the double hour of the chart.
//
// The spun value is sampled from a monotonic clock when the lot window opens (1 + elapsed
// milliseconds mod 12), which gives the same spread as a value stepped every millisecond without
// a timer waking the processor a thousand times a second. Pure functions; nothing here throws.
#pragma once

#include <array>
#include <cstdint>

namespace dlr::ui {

inline constexpr int kLotSticks = 12;

// The spun branch number 1..12 for milliseconds elapsed on a monotonic clock (any sign).
int SpunValue(std::int64_t elapsed_ms);

// The branch numbers of the sticks, left to right: the spun value (taken mod 12 into 1..12) and
// the eleven that follow it, wrapping 12 -> 1.
std::array<int, kLotSticks> LotBranches(int spun);

// The hour H of a drawn branch number: 子 -> 0, 丑 -> 2, ..., 亥 -> 22, the hour that the
// double-hour combo shows for it.
int LotHour(int branch);

}  // namespace dlr::ui
