// The six body layouts of the chart text, as templates in the chart-text language (see
// chart_text.h), indexed by the layout number users choose (StyleBodyID 0..5). U+3000
// ideographic spaces and ASCII spaces in them are deliberate: they line the plate up in a
// fixed-width Chinese font and survive chat windows.
//
// Constant data; safe from any thread.
#pragma once

#include <array>
#include <string_view>

namespace dlr::engine {

inline constexpr int kBodyLayoutCount = 6;

// 0 "盘课传": plate, lessons, transmissions (14 lines); 1 "传课盘"; 2 "课传盘" (14 lines each);
// 3 "盘传课" (15 lines, the last empty); 4 "横排": the lessons and transmissions beside the
// plate's middle rows (7 lines, the last empty); 5 "天盘横排": the plate as three straight rows
// (8 lines, the fourth and the last empty). Lines are separated by "^".
extern const std::array<std::string_view, kBodyLayoutCount> BodyTemplates;

// The captions of the layouts, in the same order.
extern const std::array<std::string_view, kBodyLayoutCount> BodyLayoutNames;

}  // namespace dlr::engine
