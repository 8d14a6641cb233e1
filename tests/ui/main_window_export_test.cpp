// The chart export plugged into the real main window (offscreen): the buttons it enables, 复制,
// 抽签, 神煞 and the paste's help.
#include "ui/main_window_export.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "calendar/date_time.h"
#include "readings/shensha.h"
#include "ui/main_window.h"
#include "ui/model/copy_text.h"
#include "ui/model/lot.h"
#include "ui/platform/desktop_session.h"
#include "ui/qian_form.h"
#include "ui/shensha_form.h"
#include "ui_main_window.h"

namespace dlr::ui {
namespace {

// Runs `act` on the modal dialog of type T once it is open.
template <typename T>
void OnModal(std::function<void(T&)> act, bool* seen) {
  QTimer::singleShot(100, [act, seen] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      *seen = true;
      act(*dialog);
    }
  });
}

class MainWindowExportTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  std::unique_ptr<MainWindow> window_;
  QStringList messages_;

  Ui::frmMain& Form() { return window_->form(); }

 private slots:
  void init() {
    window_ = std::make_unique<MainWindow>(nullptr, calendar::EncodeDateTime(2020, 2, 4, 17, 4));
    window_->SetMessageHook([this](const QString& m) { messages_ << m; });
    new MainWindowExport(*window_, std::filesystem::path(dir_.path().toStdString()) / "004.dat");
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    messages_.clear();
  }
  void cleanup() { window_.reset(); }

  void onlyTheExportButtonsAreEnabled() {
    QVERIFY(Form().btnCopy->isEnabled());
    QVERIFY(Form().btnQian->isEnabled());
    QVERIFY(Form().btnShensha->isEnabled());
    QVERIFY(Form().btnChat->isEnabled());
    QVERIFY(!Form().btnSave->isEnabled());
    QVERIFY(!Form().btnFenxi->isEnabled());
  }

  void copyPutsTheStoredLayoutsTextOnTheClipboard() {
    MainWindowModel& m = window_->model();
    for (int layout : {0, 4}) {
      window_->Run([&m, layout] { m.rgBodyClick(layout, true); });
      QCOMPARE(m.settings().StyleBodyID, layout);
      QTest::mouseClick(Form().btnCopy, Qt::LeftButton);
      const std::string expected =
          CopyText(m.DlrKe(), layout, m.text_options(), m.settings().DisplayJieqi, LineEnd::kLf);
      QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(expected));
    }
  }

  void aDrawnLotSetsTheHourOfTheChart() {
    bool seen = false;
    int branch = 0;
    OnModal<TfrmQian>(
        [&branch](TfrmQian& lot) {
          QPushButton* stick = lot.Sticks()[4];
          branch = stick->property("branch").toInt();
          QTest::mousePress(stick, Qt::LeftButton);
          QTest::mouseRelease(stick, Qt::LeftButton);
        },
        &seen);
    QTest::mouseClick(Form().btnQian, Qt::LeftButton);
    QVERIFY(seen);
    QCOMPARE(window_->model().H(), LotHour(branch));
    QCOMPARE(window_->chart().ShiChen().Number, branch);
    QCOMPARE(Form().cbShiChen->currentIndex(), branch - 1);
  }

  void theShenShaListIsTheCharts() {
    bool seen = false;
    QString text;
    OnModal<TfrmShenSha>(
        [&text](TfrmShenSha& list) {
          text = list.ListText();
          list.accept();
        },
        &seen);
    QTest::mouseClick(Form().btnShensha, Qt::LeftButton);
    QVERIFY(seen);
    QStringList expected;
    for (const std::string& line : readings::BuildShenShaList(window_->chart(), std::nullopt))
      expected << QString::fromStdString(line);
    QCOMPARE(text, expected.join(QLatin1Char('\n')));
  }

  void withoutAGlobalHotKeyTheSettingsPageSaysWhy() {
    // The offscreen platform has no global keyboard, as a Wayland session has none.
    auto* label = Form().gbChatSpeed->findChild<QLabel*>(QStringLiteral("lblHotKey"));
    QVERIFY(label != nullptr);
    QCOMPARE(label->text(), ChatPasteUnavailableText(DesktopKind::kOther));
  }

  void theHelpExplainsThePaste() {
    QTest::mouseClick(Form().btnChat, Qt::LeftButton);
    QCOMPARE(messages_.size(), 1);
    QVERIFY(messages_[0].contains(QStringLiteral("Ctrl+Alt+M")));
  }
};

}  // namespace
}  // namespace dlr::ui

QTEST_MAIN(dlr::ui::MainWindowExportTest)
#include "main_window_export_test.moc"
