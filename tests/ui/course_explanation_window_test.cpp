// The window 课体说明 on Qt's offscreen platform: the main window's course-name line opens it, it
// shows the explanation of the chart on show, follows a recast while open and adds the variants
// when its check box is ticked.
#include "ui/course_explanation_window.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "calendar/date_time.h"
#include "ui/main_window.h"
#include "ui/model/course_explanation_text.h"
#include "ui_course_explanation_window.h"
#include "ui_main_window.h"

using dlr::calendar::EncodeDateTime;
using dlr::ui::CourseExplanationText;
using dlr::ui::CourseExplanationWindow;
using dlr::ui::MainWindow;

namespace {

QString Expected(MainWindow& w, bool variants) {
  CourseExplanationText text;
  return QString::fromStdString(text.Compose(w.chart(), variants));
}

}  // namespace

class CourseExplanationWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void theCourseLineOpensTheWindowThatFollowsTheChart() {
    MainWindow w(nullptr, EncodeDateTime(2020, 2, 4, 17, 4));
    dlr::ui::AttachCourseExplanation(w);
    w.show();
    QPushButton* line = w.form().lblKege;
    QVERIFY(line->focusPolicy() & Qt::TabFocus);
    QCOMPARE(line->accessibleName(), QStringLiteral("课格"));
    QVERIFY(!line->text().isEmpty());
    QVERIFY(w.findChild<CourseExplanationWindow*>() == nullptr);

    QTest::mouseClick(line, Qt::LeftButton);
    auto* shown = w.findChild<CourseExplanationWindow*>();
    QVERIFY(shown != nullptr);
    QVERIFY(shown->isVisible());
    QVERIFY(shown->isWindow());
    QCOMPARE(shown->windowTitle(), QStringLiteral("课体说明"));
    QPlainTextEdit* memo = shown->form().memoShuoMing;
    QCheckBox* variants = shown->form().cbVariants;
    QVERIFY(!variants->isChecked());
    const QString first = memo->toPlainText();
    QCOMPARE(first, Expected(w, false));

    // A recast in the main window: the open window follows it.
    w.Run([&w] { w.model().cbGZRiChange(3); });
    QVERIFY(memo->toPlainText() != first);
    QCOMPARE(memo->toPlainText(), Expected(w, false));

    // The check box adds the variants, and they follow a recast too.
    variants->click();
    QCOMPARE(memo->toPlainText(), Expected(w, true));
    QVERIFY(memo->toPlainText().startsWith(Expected(w, false)));
    w.Run([&w] { w.model().cbGZJiangChange(7); });
    QCOMPARE(memo->toPlainText(), Expected(w, true));

    // Closed and opened again from the keyboard: the same window, up to date.
    shown->close();
    w.Run([&w] { w.model().cbGZShiChange(4); });
    line->setFocus();
    QTest::keyClick(line, Qt::Key_Space);
    QCOMPARE(w.findChildren<CourseExplanationWindow*>().size(), 1);
    QVERIFY(shown->isVisible());
    QCOMPARE(memo->toPlainText(), Expected(w, true));
  }
};

QTEST_MAIN(CourseExplanationWindowTest)
#include "course_explanation_window_test.moc"
