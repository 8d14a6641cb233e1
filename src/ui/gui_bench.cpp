/*
 * Measurement helpers driven from main. WatchFirstPaint hooks a one-shot filter onto the chart
 * memo's viewport, and ReportFirstPaint prints the wall-clock moment. BenchHandlers times each
 * model handler twice: first bare, then through MainWindow::Run with the posted events and the
 * paints flushed. It ends with the peak resident memory read from the process status file.
 */
#include "ui/gui_bench.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QPlainTextEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ui/main_window.h"
#include "ui_main_window.h"

namespace dlr::ui {
namespace {

// Runs its callback on the first paint of the object it watches, then removes itself; that object
// is its parent and owns it.
class FirstPaintFilter : public QObject {
 public:
  FirstPaintFilter(QObject* parent, std::function<void()> then)
      : QObject(parent), then_(std::move(then)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && then_) {
      // After the paint itself: the filter sees the event before the widget draws.
      const bool handled = watched->event(event);
      // then_ is moved out and cleared before the call, so the callback cannot run a second time
      // even if then() raises another paint.
      auto then = std::move(then_);
      then_ = nullptr;
      watched->removeEventFilter(this);
      then();
      // Returning the widget's own result means a handled paint is not delivered to the widget a
      // second time.
      return handled;
    }
    return false;
  }

 private:
  std::function<void()> then_;
};

// Reads the VmHWM line: a line "VmHWM:   12345 kB" gives 12345. The result is -1 when the file
// cannot be opened or has no such line.
long PeakRssKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong();
  }
  return -1;
}

}  // namespace

void WatchFirstPaint(MainWindow& window, std::function<void()> then) {
  QWidget* viewport = window.form().skMemo1->viewport();
  viewport->installEventFilter(new FirstPaintFilter(viewport, std::move(then)));
}

// Wall-clock time, not steady_clock, so the number can be set against times taken outside this
// process.
void ReportFirstPaint() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  std::printf("first-paint %lld\n", static_cast<long long>(ns));
  std::fflush(stdout);
}

void BenchHandlers(MainWindow& window, int runs) {
  MainWindowModel& m = window.model();
  // i is captured by reference by every handler and doubles as the loop counter below, so each run
  // gets a different argument: run 13 picks month index 1 and year index 113.
  int i = 0;
  const std::vector<std::pair<std::string, std::function<void()>>> handlers = {
      {"cbYearChange", [&] { m.cbYearChange(100 + i % 20); }},
      {"cbMonthChange", [&] { m.cbMonthChange(i % 12); }},
      {"cbShiChenChange", [&] { m.cbShiChenChange(i % 12); }},
      {"cbJiangChange", [&] { m.cbJiangChange(i % 12); }},
      {"rbMainZhouYeClick", [&] { m.rbMainZhouYeClick(i % 2 == 0); }},
      {"mcDateClick",
       [&] {
         // Day 1..28 gives a valid date in every month.
         m.mcDateClick({2020, 1 + i % 12, 1 + i % 28});
       }},
      {"cbGZRiChange", [&] { m.cbGZRiChange(i % 60); }},
      {"QikeWithShang", [&] { m.QikeWithShang(i % 12, i % 2 == 0); }},
      {"rgHeadClick", [&] { m.rgHeadClick(i % 2); }},
      {"cbDisplayJieqiClick", [&] { m.cbDisplayJieqiClick(i % 2 == 0); }},
  };
  for (const auto& [name, handler] : handlers) {
    double total = 0;
    double worst = 0;
    // The logic alone, for comparison: what the handler costs without the widgets.
    double logic = 0;
    // The bare pass runs first, so the timed pass starts from the model state the last bare run
    // left behind.
    for (i = 0; i < runs; ++i) {
      const auto start = std::chrono::steady_clock::now();
      handler();
      logic += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                   .count();
    }
    for (i = 0; i < runs; ++i) {
      const auto start = std::chrono::steady_clock::now();
      // Run adds the widgets' Refresh; the two calls after it flush the events that Refresh
      // queued.
      window.Run(handler);
      // Everything the change set off: layout, and the paint of every widget it touched.
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      const double us =
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count();
      total += us;
      worst = std::max(worst, us);
    }
    // All three figures are in microseconds.
    std::printf("handler %s %.1f %.1f %.1f\n", name.c_str(), total / runs, worst, logic / runs);
  }
  std::printf("peak-rss-kb %ld\n", PeakRssKb());
  std::fflush(stdout);
}

}  // namespace dlr::ui
