/*
 * Qt tests of TfrmShenSha, the window that lists a chart's shensha lines. Each test starts with no
 * selection file in a temporary directory and with a fixed chart time. Each test builds the window
 * with a TfrmShenShaConfig dialog and compares its ListText with readings::BuildShenShaList for
 * the same chart and selection. The cases cover the list with and without a stored selection, the
 * skButton2 and skButton1 buttons, and an unreadable selection reported through ShowMessage.
 */
#include "ui/shensha_form.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "calendar/date_time.h"
#include "readings/shensha.h"
#include "readings/shensha_selection_file.h"
#include "ui/shensha_config_form.h"

namespace dlr::ui {
namespace {

namespace fs = std::filesystem;

// Builds the text that ListText is compared with, joining the lines with '\n'; an empty vector
// gives an empty string.
QString Joined(const std::vector<std::string>& lines) {
  QStringList list;
  for (const std::string& line : lines) list << QString::fromStdString(line);
  return list.join(QLatin1Char('\n'));
}

class ShenShaFormTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  calendar::TSSObject chart_;
  fs::path File() const { return fs::path(dir_.path().toStdString()) / "004.dat"; }

 private slots:
  // Runs before every test slot: removing the file makes each test start without a stored
  // selection, and resetting the time keeps every test on the same chart.
  void init() {
    fs::remove_all(File());
    chart_.SetDateTime(calendar::EncodeDateTime(2020, 2, 4, 17, 4));
  }

  void theListIsTheChartsUnderTheSelection() {
    TfrmShenShaConfig config;
    {
      TfrmShenSha window(chart_, File(), config);
      window.show();
      QCOMPARE(window.windowTitle(), QStringLiteral("神煞列表"));
      QCOMPARE(window.ListText(), Joined(readings::BuildShenShaList(chart_, std::nullopt)));
    }
    // The first window is destroyed at the end of its block before the file is written, and the
    // second window, built after the write, must list only the lines for the selected name.
    readings::WriteSelectionFile(File(), {"驿马"});
    TfrmShenSha window(chart_, File(), config);
    window.show();
    QCOMPARE(window.ListText(),
             Joined(readings::BuildShenShaList(chart_, std::vector<std::string>{"驿马"})));
  }

  void settingsOpensTheSelectionDialogAndCloseCloses() {
    TfrmShenShaConfig config;
    TfrmShenSha window(chart_, File(), config);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString before = window.ListText();
    bool seen = false;
    // seen is checked right after the click, so the test relies on the click not returning until
    // the dialog closes; the timer queued on config records that the dialog was shown and rejects
    // it, and seen stays false if it never appeared.
    QTimer::singleShot(50, &config, [&] {
      seen = config.isVisible();
      config.reject();
    });
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("skButton2")), Qt::LeftButton);
    QVERIFY(seen);
    QCOMPARE(window.ListText(), before);
    // Rejecting the dialog changes neither the list nor the disk: no selection file is written.
    QVERIFY(!fs::exists(File()));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("skButton1")), Qt::LeftButton);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Accepted));
  }

  void anUnreadableSelectionIsReportedAndEverythingListed() {
    // A directory at the file's path makes the selection unreadable.
    fs::create_directory(File());
    TfrmShenShaConfig config;
    TfrmShenSha window(chart_, File(), config);
    QStringList messages;
    window.ShowMessage = [&](const QString& m) { messages << m; };
    window.show();
    // QTRY waits because the message may arrive after show returns; exactly one message is
    // expected, and it must name the file.
    QTRY_COMPARE(messages.size(), 1);
    QVERIFY(messages[0].contains(QStringLiteral("004.dat")));
    QCOMPARE(window.ListText(), Joined(readings::BuildShenShaList(chart_, std::nullopt)));
  }
};

}  // namespace
}  // namespace dlr::ui

QTEST_MAIN(dlr::ui::ShenShaFormTest)
#include "shensha_form_test.moc"
