/*
 * Exercises TfrmQian, the drawing window: given a spun value, it lays out twelve blank sticks
 * whose branch numbers start at that value and wrap past 12. Pressing a stick with the mouse, or
 * Space on the focused stick, shows that stick's branch name, emits Drawn with its number, and the
 * window closes as accepted.
 */
#include "ui/qian_form.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace dlr::ui {
namespace {

class QianFormTest : public QObject {
  Q_OBJECT

 private slots:
  void twelveCaptionlessSticksCarryTheBranchesFromTheSpunValue() {
    TfrmQian window(11);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("抽签"));
    QCOMPARE(window.size(), QSize(259, 81));
    const auto& sticks = window.Sticks();
    QCOMPARE(sticks.size(), std::size_t{12});
    // Starting from 11, the numbers run 11, 12 and then wrap to 1 through 10.
    const int expected[] = {11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int i = 0; i < 12; ++i) {
      QPushButton* stick = sticks[static_cast<std::size_t>(i)];
      QCOMPARE(stick->accessibleName(), QStringLiteral("签%1").arg(i + 1));
      QCOMPARE(stick->text(), QString());
      // Sticks are 20 pixels apart from x = 10, so the last lies at 230 and ends at 248, inside
      // the 259-pixel width.
      QCOMPARE(stick->geometry(), QRect(20 * (i + 1) - 10, 8, 18, 64));
      QCOMPARE(stick->property("branch").toInt(), expected[i]);
      QVERIFY(stick->focusPolicy() & Qt::TabFocus);
    }
  }

  void pressingRevealsAndReportsTheBranchAndReleasingCloses() {
    TfrmQian window(11);
    QSignalSpy drawn(&window, &TfrmQian::Drawn);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // With value 11 the third stick carries branch 1, shown as 子.
    QPushButton* stick = window.Sticks()[2];  // 子
    QTest::mousePress(stick, Qt::LeftButton);
    QCOMPARE(stick->text(), QStringLiteral("子"));
    QCOMPARE(stick->accessibleDescription(), QStringLiteral("子"));
    QCOMPARE(drawn.count(), 1);
    QCOMPARE(drawn.at(0).at(0).toInt(), 1);
    // Pressing alone keeps the window open; the release closes it.
    QVERIFY(window.isVisible());
    QTest::mouseRelease(stick, Qt::LeftButton);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Accepted));
  }

  void theKeyboardDrawsTheFocusedStick() {
    TfrmQian window(5);
    QSignalSpy drawn(&window, &TfrmQian::Drawn);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Tab puts focus on the second stick, whose branch with value 5 is 6, shown as 巳; Space then
    // draws it and closes the window.
    QTest::keyClick(&window, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(drawn.count(), 1);
    QCOMPARE(drawn.at(0).at(0).toInt(), 6);
    QCOMPARE(window.Sticks()[1]->text(), QStringLiteral("巳"));
    QVERIFY(!window.isVisible());
  }
};

}  // namespace
}  // namespace dlr::ui

QTEST_MAIN(dlr::ui::QianFormTest)
#include "qian_form_test.moc"
