// The copy and the chat paste with a fake clipboard and fake key synthesis, on real timers.
#include "ui/chart_export.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "ui/platform/clipboard.h"
#include "ui/platform/key_synthesis.h"

namespace dlr::ui {
namespace {

struct Sent {
  // The clipboard content at the moment the line was sent, and the milliseconds since the clock
  // was last started.
  QString line;
  qint64 at_ms;
};

// Records what reaches the clipboard, and at each synthesised Ctrl+V Enter what was pasted when.
class FakeDesktop : public TextClipboard, public KeySynthesizer {
 public:
  // The clock starts at construction. Tests that measure timing restart it just before the paste.
  FakeDesktop() { clock.start(); }
  void SetText(const QString& text) override { clipboard = text; }
  bool Available() const override { return true; }
  // Each synthesised Ctrl+V Enter records what the clipboard held at that moment, which is the
  // line the paste had just put there. It always reports success.
  bool SendLine() override {
    sent.push_back({clipboard, clock.elapsed()});
    return true;
  }
  QString clipboard;
  std::vector<Sent> sent;
  QElapsedTimer clock;
};

class ChartExportTest : public QObject {
  Q_OBJECT

 private:
  FakeDesktop desktop_;
  // Three lines: one starting with three ideographic spaces and holding ASCII spaces, an empty
  // line, then 甲子.
  std::string text_ = "\u3000\u3000\u3000巳 午 未 申\r\n\r\n甲子";
  bool fill_ = true;
  // Counts how often the layout text is read. A second start that changes nothing must not read it
  // again.
  int layout_reads_ = 0;

  // The four sources are the copy text, the counted layout text, a chat speed of 1, and the fill
  // flag read at call time.
  ChartExport::Sources Sources() {
    return {[] { return std::string("copied\ntext"); },
            [this] {
              ++layout_reads_;
              return text_;
            },
            [] { return 1; }, [this] { return fill_; }};
  }

 private slots:
  // Runs before each test. The fake desktop and the counter are members that outlive single tests,
  // so they are reset here.
  void init() {
    desktop_.sent.clear();
    desktop_.clipboard.clear();
    layout_reads_ = 0;
  }

  void copyPutsTheTextOnTheClipboard() {
    ChartExport chart(Sources(), desktop_, desktop_);
    chart.Copy();
    QCOMPARE(desktop_.clipboard, QStringLiteral("copied\ntext"));
    QVERIFY(desktop_.sent.empty());
  }

  void thePasteSendsEachLineAfterChatSpeedSecondsWithBlanksFilled() {
    ChartExport chart(Sources(), desktop_, desktop_);
    QSignalSpy finished(&chart, &ChartExport::PasteFinished);
    desktop_.clock.restart();
    QVERIFY(chart.StartPaste());
    QVERIFY(chart.Pasting());
    QVERIFY(finished.wait(6000));
    QCOMPARE(desktop_.sent.size(), std::size_t{3});
    // With fill on, each ideographic space becomes two dots and each ASCII space one. The empty
    // line goes out as a single dot.
    QCOMPARE(desktop_.sent[0].line, QStringLiteral("......巳.午.未.申"));
    QCOMPARE(desktop_.sent[1].line, QStringLiteral("."));
    QCOMPARE(desktop_.sent[2].line, QStringLiteral("甲子"));
    for (std::size_t i = 0; i < 3; ++i) {
      // The first line also waits a full period, so line i is due at (i+1)×1000 ms. The window
      // allows 20 ms early and up to 900 ms late for timer jitter.
      const qint64 due = 1000 * static_cast<qint64>(i + 1);
      QVERIFY2(desktop_.sent[i].at_ms >= due - 20 && desktop_.sent[i].at_ms < due + 900,
               qPrintable(QString::number(desktop_.sent[i].at_ms)));
    }
    QVERIFY(!chart.Pasting());
  }

  void aSecondStartDuringAPasteChangesNothingAndTheWindowStaysResponsive() {
    ChartExport chart(Sources(), desktop_, desktop_);
    QSignalSpy finished(&chart, &ChartExport::PasteFinished);
    QPushButton other;
    int clicks = 0;
    connect(&other, &QPushButton::clicked, [&] { ++clicks; });
    QVERIFY(chart.StartPaste());
    QTRY_COMPARE_WITH_TIMEOUT(desktop_.sent.size(), std::size_t{1}, 3000);
    // Refused while lines remain. Right after it, the other button still gets its click and no
    // extra line has gone out, so the event loop keeps running during the paste.
    QVERIFY(!chart.StartPaste());
    QTest::mouseClick(&other, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    QCOMPARE(desktop_.sent.size(), std::size_t{1});
    QVERIFY(finished.wait(6000));
    QCOMPARE(desktop_.sent.size(), std::size_t{3});
    // The text was read only by the first start.
    QCOMPARE(layout_reads_, 1);
  }

  void uncheckedBlanksGoAsTheyAre() {
    fill_ = false;
    ChartExport chart(Sources(), desktop_, desktop_);
    QSignalSpy finished(&chart, &ChartExport::PasteFinished);
    chart.StartPaste();
    QVERIFY(finished.wait(6000));
    // Reset before the checks, because a failing QCOMPARE returns early and would leave fill_
    // false for later tests.
    fill_ = true;
    QCOMPARE(desktop_.sent.size(), std::size_t{3});
    QCOMPARE(desktop_.sent[0].line, QStringLiteral("\u3000\u3000\u3000巳 午 未 申"));
    // Unfilled, the empty line is sent as one space.
    QCOMPARE(desktop_.sent[1].line, QStringLiteral(" "));
  }
};

}  // namespace
}  // namespace dlr::ui

QTEST_MAIN(dlr::ui::ChartExportTest)
#include "chart_export_test.moc"
