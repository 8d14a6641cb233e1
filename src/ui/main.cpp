// dlr-gui: the desktop program. Without options it opens the main window on the chart of the
// present moment. Options for measuring it (bench/gui_bench.sh):
//   --report-first-paint   print "first-paint <ns since the epoch>" when the chart is first
//                          painted, then quit
//   --bench-handlers N     after the first paint, run each control handler N times (cast and
//                          redraw), print the times and the peak resident memory, then quit
//   --memory-settings      keep the settings in memory: read none, write none
#include <QCommandLineParser>
#include <QTimer>
#include <memory>

#include "calendar/date_time.h"
#include "ui/application.h"
#include "ui/gui_bench.h"
#include "ui/main_window.h"
#include "ui/qt_settings_store.h"

int main(int argc, char** argv) {
  dlr::ui::Application app(argc, argv);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Varnel大六壬"));
  parser.addHelpOption();
  const QCommandLineOption first_paint(
      QStringLiteral("report-first-paint"),
      QStringLiteral("Print the time of the first paint and quit"));
  const QCommandLineOption bench(QStringLiteral("bench-handlers"),
                                 QStringLiteral("Time every handler N times and quit"),
                                 QStringLiteral("N"));
  const QCommandLineOption memory(QStringLiteral("memory-settings"),
                                  QStringLiteral("Neither read nor write the stored settings"));
  parser.addOptions({first_paint, bench, memory});
  parser.process(app);

  std::unique_ptr<dlr::ui::QtSettingsStore> store;
  if (!parser.isSet(memory)) store = std::make_unique<dlr::ui::QtSettingsStore>();
  dlr::ui::MainWindow window(store.get(), dlr::calendar::Now());

  if (parser.isSet(first_paint) || parser.isSet(bench)) {
    const int runs = parser.isSet(bench) ? parser.value(bench).toInt() : 0;
    dlr::ui::WatchFirstPaint(window, [&window, runs] {
      dlr::ui::ReportFirstPaint();
      if (runs > 0) dlr::ui::BenchHandlers(window, runs);
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
  }
  window.show();
  return app.exec();
}
