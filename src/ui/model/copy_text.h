// What the 复制 button puts on the clipboard: the chart text of the stored layout (the two wide
// layouts included, although the memo never shows them), with the solar-term line ending the
// header when the user wants it, in the line ends of the platform the text is handed to.
//
// The engine must be cast; a layout outside 0..5 throws std::out_of_range (from the engine). Pure
// functions; safe from any thread for distinct engines.
#pragma once

#include <string>
#include <string_view>

#include "engine/chart_display.h"
#include "engine/t6r.h"

namespace dlr::ui {

enum class LineEnd { kCrLf, kLf };

// CR LF on Windows, LF elsewhere: what other programs of the platform expect in pasted text.
LineEnd PlatformLineEnd();

// The text (lines ended by CR LF, LF or a lone CR) with each line end written as `end`.
std::string WithLineEnds(std::string_view text, LineEnd end);

// The clipboard text of the chart in layout StyleBodyID.
std::string CopyText(const engine::T6r& ke, int StyleBodyID,
                     const engine::ChartTextOptions& options, bool DisplayJieqi, LineEnd end);

}  // namespace dlr::ui
