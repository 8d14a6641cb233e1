/*
 * Drives PictureMenu on a plain widget holding a memo, with AskFileName and ShowMessage replaced
 * by lambdas so no dialog opens. The menu carries two actions, and N1Click with tag 0 or 1 saves
 * the window or the memo. Saving is observed through the Saved signal and the written file, and
 * the checks wait with QTRY_COMPARE because both may arrive after N1Click returns.
 */
#include "ui/picture_menu.h"

#include <QAction>
#include <QApplication>
#include <QImageReader>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace dlr::ui {
namespace {

class PictureMenuTest : public QObject {
  Q_OBJECT

 private:
  // Shared by all slots; every file written lands here and is removed with the test object.
  QTemporaryDir dir_;

 private slots:
  void theMenuHasTheTwoItems() {
    QWidget window;
    QPlainTextEdit memo(&window);
    PictureMenu menu(window, memo);
    const QList<QAction*> actions = menu.Menu().actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0]->text(), QStringLiteral("保存窗体为图片"));
    QCOMPARE(actions[1]->text(), QStringLiteral("保存六壬课为图片"));
    // Building the menu switches the window to a custom context menu.
    QCOMPARE(window.contextMenuPolicy(), Qt::CustomContextMenu);
  }

  void eachItemSavesItsWidgetAtItsSizeInTheChosenFormat() {
    QWidget window;
    window.resize(400, 300);
    QPlainTextEdit memo(&window);
    memo.setGeometry(16, 16, 185, 213);
    memo.setPlainText(QStringLiteral("甲子"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PictureMenu menu(window, memo);
    QSignalSpy saved(&menu, &PictureMenu::Saved);
    struct Case {
      int tag;
      QString chosen;
      QString filter;
      QString file;
      QSize size;
      QByteArray format;
    };
    // The expected size is the widget's logical size times the screen ratio, rounded; at ratio 2.0
    // the 400 × 300 window becomes 800 × 600.
    const qreal ratio = window.devicePixelRatioF();
    const auto scaled = [ratio](QSize s) {
      return QSize(qRound(s.width() * ratio), qRound(s.height() * ratio));
    };
    for (const Case& c : {Case{0, QStringLiteral("窗体"), QStringLiteral("位图(*.bmp)"),
                               QStringLiteral("窗体.bmp"), scaled({400, 300}), "bmp"},
                          Case{1, QStringLiteral("课"), QStringLiteral("PNG 图像(*.png)"),
                               QStringLiteral("课.png"), scaled({185, 213}), "png"}}) {
      // The lambda sets the filter through the reference and returns a name without extension, so
      // the saved file takes its extension from the filter: 窗体 with the bitmap filter becomes
      // 窗体.bmp.
      menu.AskFileName = [&](QString& filter) {
        filter = c.filter;
        return dir_.filePath(c.chosen);
      };
      // Cleared per case so the count of 1 belongs to this case's save.
      saved.clear();
      menu.N1Click(c.tag);
      QTRY_COMPARE(saved.count(), 1);
      const QString path = dir_.filePath(c.file);
      QCOMPARE(saved.at(0).at(0).toString(), path);
      // The reader reports the written file's format and pixel size, which must match the chosen
      // filter and the scaled widget size.
      QImageReader reader(path);
      QCOMPARE(reader.format(), c.format);
      QCOMPARE(reader.size(), c.size);
    }
  }

  void cancellingSavesNothingAndAnUnwritableFileIsReportedOnce() {
    QWidget window;
    QPlainTextEdit memo(&window);
    PictureMenu menu(window, memo);
    QSignalSpy saved(&menu, &PictureMenu::Saved);
    QStringList messages;
    menu.ShowMessage = [&](const QString& m) { messages << m; };
    // An empty name stands for a cancelled dialog; the short wait gives any later save the chance
    // to appear.
    menu.AskFileName = [](QString&) { return QString(); };
    menu.N1Click(0);
    QTest::qWait(50);
    QCOMPARE(saved.count(), 0);

    // The folder does not exist, so writing must fail.
    const QString nowhere = dir_.filePath(QStringLiteral("没有的目录/课.bmp"));
    menu.AskFileName = [&](QString& filter) {
      filter = QStringLiteral("位图(*.bmp)");
      return nowhere;
    };
    menu.N1Click(1);
    QTRY_COMPARE(messages.size(), 1);
    // The longer wait shows the failure is reported once and not repeated.
    QTest::qWait(400);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].contains(nowhere));
    QCOMPARE(saved.count(), 0);
  }
};

}  // namespace
}  // namespace dlr::ui

QTEST_MAIN(dlr::ui::PictureMenuTest)
#include "picture_menu_test.moc"
