// Measurements of the desktop program for bench/gui_bench.sh: the moment the chart is first
// painted, the time of each control handler with its redraw, and the peak resident memory.
// Output goes to standard output, one "name value" line each.
#pragma once

#include <functional>

namespace dlr::ui {

class MainWindow;

// Calls `then` once, right after the chart memo of `window` is first painted.
void WatchFirstPaint(MainWindow& window, std::function<void()> then);
// Prints "first-paint <nanoseconds since the epoch>".
void ReportFirstPaint();
// Runs each handler `runs` times and lets the window lay out and paint
// what changed; prints "handler <name> <mean µs>
// <max µs> <mean µs of the logic alone>" and "peak-rss-kb <n>".
void BenchHandlers(MainWindow& window, int runs);

}  // namespace dlr::ui
