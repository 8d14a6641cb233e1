// dlr-gui: the desktop program. Without options it opens the main window on the chart of the
// present moment. Options for measuring it (bench/gui_bench.sh):
//   --report-first-paint   print "first-paint <ns since the epoch>" when the chart is first
//                          painted, then quit
//   --bench-handlers N     after the first paint, run each control handler N times (cast and
//                          redraw), print the times and the peak resident memory, then quit
//   --memory-settings      keep the settings in memory: read none, write none
//   --at MOMENT            open on MOMENT (YYYY-MM-DDTHH:MM, China Standard Time) instead of now
// and --data-dir DIR, the directory of the case library and the shen-sha selection (as for dlr;
// else DLR_DATA_DIR, ...).
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "calendar/date_time.h"
#include "platform/data_directory.h"
#include "readings/shensha_selection_file.h"
#include "ui/application.h"
#include "ui/case_tab.h"
#include "ui/course_explanation_window.h"
#include "ui/gui_bench.h"
#include "ui/main_window.h"
#include "ui/main_window_export.h"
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
  const QCommandLineOption at(
      QStringLiteral("at"), QStringLiteral("Open on this moment (YYYY-MM-DDTHH:MM) instead of now"),
      QStringLiteral("MOMENT"));
  const QCommandLineOption data_dir(QStringLiteral("data-dir"),
                                    QStringLiteral("Directory of the program's data files"),
                                    QStringLiteral("DIR"));
  parser.addOptions({first_paint, bench, memory, at, data_dir});
  parser.process(app);

  dlr::calendar::TDateTime now = dlr::calendar::Now();
  if (parser.isSet(at)) {
    try {
      now = dlr::calendar::ParseIsoMoment(parser.value(at).toStdString());
    } catch (const std::invalid_argument& e) {
      std::fprintf(stderr, "dlr-gui: --at: %s\n", e.what());
      return 2;
    }
  }

  std::unique_ptr<dlr::ui::QtSettingsStore> store;
  if (!parser.isSet(memory)) store = std::make_unique<dlr::ui::QtSettingsStore>();
  dlr::ui::MainWindow window(store.get(), now);
  // --data-dir holds the shen-sha selection as well as the case library; without it both find
  // the data directory by the usual rules.
  const std::string data_dir_option = parser.value(data_dir).toStdString();
  const std::filesystem::path selection_file =
      data_dir_option.empty() ? std::filesystem::path()
                              : dlr::platform::PathFromUtf8(data_dir_option) /
                                    std::string(dlr::readings::kSelectionFileName);
  new dlr::ui::MainWindowExport(window, selection_file);  // owned by the window
  dlr::ui::InstallCaseTab(window, data_dir_option);
  dlr::ui::AttachCourseExplanation(window);

  if (parser.isSet(first_paint) || parser.isSet(bench)) {
    const int runs = parser.isSet(bench) ? parser.value(bench).toInt() : 0;
    dlr::ui::WatchFirstPaint(window, [&window, runs] {
      dlr::ui::ReportFirstPaint();
      // Outside the paint event: the handlers repaint.
      QTimer::singleShot(0, qApp, [&window, runs] {
        if (runs > 0) dlr::ui::BenchHandlers(window, runs);
        QCoreApplication::quit();
      });
    });
  }
  window.show();
  return app.exec();
}
