// The chart as the program presents it, shared by the command line and the windows: the chart
// text of one body layout with the header the user chose and the inquirer's natal text, and the
// next solar term with the line that ends the header.
//
// Assumptions and guarantees:
// - The engine passed in is already cast; nothing here casts or changes it.
// - A layout outside 0..5 is a caller's error and throws std::out_of_range; every other input is
//   total. The next solar term is looked up only inside the solar-term table: when it lies beyond
//   the table (after 冬至 of the table's last year) there is none, and no line is inserted.
// - Pure functions of their arguments; safe from any thread for distinct engines.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/date_time.h"
#include "calendar/moment.h"
#include "engine/t6r.h"

namespace dlr::engine {

// What a natal-year or walking-year choice shows when nothing is chosen.
inline constexpr std::string_view kNoChoice = "<无>";

// The choices and display settings that shape the chart text besides the engine's own settings.
struct ChartTextOptions {
  int StyleHeadID = 0;  // 0 full header, otherwise the concise one
  // The texts of the natal-year (本命) and walking-year (行年) choices; kNoChoice or empty for
  // none.
  std::string BenMing;
  std::string XingNian;
};

// The inquirer's text of the header: BenMing + "命", then XingNian + "年", each only when chosen.
std::string NatalText(std::string_view BenMing, std::string_view XingNian);

// The chart text of body layout `Layout` (0..5): header, empty line, filled layout, lines ending
// in CR LF. Throws std::out_of_range for another layout.
std::string BuildKeText(const T6r& ke, int Layout, const ChartTextOptions& options);

// The layout the chart memo shows for a chosen layout: the two wide layouts only go to the
// clipboard, the memo shows layout 0 for them.
int MemoLayout(int StyleBodyID);

// Solar-term names 1..25 (index 0 empty): 小寒 ... 冬至, and 小寒 again for the first term of the
// following year.
extern const std::array<std::string_view, 26> JieqiNames;

struct NextJieqi {
  int NextJieqiIndex = 0;  // 1..25 into JieqiNames
  calendar::TDateTime NextJieqiTime = 0;
};

// The first solar term after the moment's: the month's 节 when the moment is before it, else its
// 中气 when before that, else the next month's 节. Empty when that term is beyond the table.
std::optional<NextJieqi> FindNextJieqi(const calendar::TSSObject& moment);

// "2月4日5时3分": month, day, hour and minute of the moment, without leading zeros.
std::string JieqiTimeText(calendar::TDateTime time);

// The solar-term line: name, "：" (full header) or U+3000 (concise header), time text.
std::string JieqiLine(const NextJieqi& next, int StyleHeadID);

// The calendar line beside the chart: lunar date of the moment, U+3000, the next term's name,
// "：" and its time text. Without a next term, the lunar date alone.
std::string YinliText(const calendar::TSSObject& moment, const std::optional<NextJieqi>& next);

// The text with `line` (and a CR LF) inserted in front of its first empty line, so that it ends
// the header; a text without an empty line is returned unchanged.
std::string InsertBeforeFirstEmptyLine(std::string_view text, std::string_view line);

// The chart text of `Layout` with the solar-term line ending its header when `DisplayJieqi` is set
// and there is a next term: what the memo and the clipboard receive.
std::string ChartTextWithJieqi(const T6r& ke, int Layout, const ChartTextOptions& options,
                               bool DisplayJieqi);

}  // namespace dlr::engine
