// The case window TfrmAnli and the "Database Login" dialog on Qt's offscreen platform: their
// controls, loading and reading a case (CR LF text), the checks on 保存 with their messages and
// focus, cancelling.
#include "ui/case_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "ui/login_dialog.h"
#include "ui_case_window.h"
#include "ui_login_dialog.h"

using dlr::cases::TAnliFormData;
using dlr::ui::CaseWindow;
using dlr::ui::LoginDialog;

class CaseWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void controlsHaveTheirNamesAndItems() {
    CaseWindow w;
    QCOMPARE(w.objectName(), QStringLiteral("TfrmAnli"));
    QCOMPARE(w.windowTitle(), QStringLiteral("案例"));
    // cbRi holds the 60 pillars from 甲子 to 癸亥, and cbGan the 12 branches ending with 亥.
    QCOMPARE(w.form().cbRi->count(), 60);
    QCOMPARE(w.form().cbRi->itemText(0), QStringLiteral("甲子"));
    QCOMPARE(w.form().cbRi->itemText(59), QStringLiteral("癸亥"));
    QCOMPARE(w.form().cbGan->count(), 12);
    QCOMPARE(w.form().cbGan->itemText(11), QStringLiteral("亥"));
    QCOMPARE(w.form().cbRi->maxVisibleItems(), 12);
    QCOMPARE(w.form().skButton8->text(), QStringLiteral("保存"));
    QCOMPARE(w.form().skButton1->text(), QStringLiteral("取消"));
    // A new window: the first pillar, no branch.
    QCOMPARE(w.form().cbRi->currentIndex(), 0);
    QCOMPARE(w.form().cbGan->currentIndex(), -1);
    // Each input must carry an accessible name. On failure the control's objectName is printed.
    for (QWidget* c :
         std::vector<QWidget*>{w.form().cbRi, w.form().cbGan, w.form().edtTitle, w.form().memText})
      QVERIFY2(!c->accessibleName().isEmpty(), qPrintable(c->objectName()));
  }

  void setDataAndGetDataRoundTripWithStoredLineEnds() {
    CaseWindow w;
    const TAnliFormData record{"丙寅", "卯", "标题", "第一行\r\n第二行\r\n"};
    // SetData puts the memo text in with LF line ends. GetData turns them back into CR LF, so the
    // record round-trips unchanged.
    w.SetData(record);
    QCOMPARE(w.form().cbRi->currentText(), QStringLiteral("丙寅"));
    QCOMPARE(w.form().cbGan->currentText(), QStringLiteral("卯"));
    QCOMPARE(w.form().memText->toPlainText(), QStringLiteral("第一行\n第二行\n"));
    QVERIFY(w.GetData() == record);

    // Texts that are no item leave the combos without a selection.
    w.SetData({"甲丑", "X", "t", "x"});
    QCOMPARE(w.form().cbRi->currentIndex(), -1);
    QCOMPARE(w.form().cbGan->currentIndex(), -1);
    // With no combo selection, GetData reports an empty pillar.
    QCOMPARE(w.GetData().Ri, std::string());
  }

  void saveChecksInOrderAndKeepsTheWindowOpen_data() {
    QTest::addColumn<QString>("ri");
    QTest::addColumn<QString>("gan");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Each row fills only the fields before the one under test, plus text in the title row. The
    // first empty field in the order pillar, branch, title, text therefore decides the single
    // message and where focus goes.
    QTest::newRow("no pillar") << ""
                               << ""
                               << ""
                               << ""
                               << "请输入正确的日柱。"
                               << "cbRi";
    QTest::newRow("no branch") << "甲子"
                               << ""
                               << ""
                               << ""
                               << "请输入正确的干上神。"
                               << "cbGan";
    QTest::newRow("no title") << "甲子"
                              << "子"
                              << ""
                              << "x"
                              << "请输入标题。"
                              << "edtTitle";
    QTest::newRow("no text") << "甲子"
                             << "子"
                             << "t"
                             << ""
                             << "请输入内容。"
                             << "memText";
    // A complete record gives no message and accepts the window.
    QTest::newRow("complete") << "甲子"
                              << "子"
                              << "t"
                              << "x"
                              << ""
                              << "";
  }

  void saveChecksInOrderAndKeepsTheWindowOpen() {
    QFETCH(QString, ri);
    QFETCH(QString, gan);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    CaseWindow w;
    QStringList messages;
    // Messages are collected rather than shown as boxes, so the click returns at once.
    w.SetMessageHook([&messages](const QString& m) { messages << m; });
    w.SetData({ri.toStdString(), gan.toStdString(), title.toStdString(), text.toStdString()});
    w.show();
    // The window has to be active before focus can move to a control. Focus changes arrive through
    // the event loop, which QTRY_COMPARE keeps polling.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QSignalSpy accepted(&w, &QDialog::accepted);
    QTest::mouseClick(w.form().skButton8, Qt::LeftButton);
    if (message.isEmpty()) {
      QVERIFY(messages.isEmpty());
      QCOMPARE(accepted.count(), 1);
      QCOMPARE(w.result(), int(QDialog::Accepted));
    } else {
      QCOMPARE(messages, QStringList{message});
      QCOMPARE(accepted.count(), 0);
      QVERIFY(w.isVisible());
      // On a failed check the window stays open and focus goes to the offending control, named in
      // the row's focus column.
      QTRY_COMPARE(QApplication::focusWidget()->objectName(), focus);
    }
  }

  void cancelRejects() {
    CaseWindow w;
    w.SetData({"甲子", "子", "t", "x"});
    w.show();
    QSignalSpy rejected(&w, &QDialog::rejected);
    QTest::mouseClick(w.form().skButton1, Qt::LeftButton);
    // 取消 rejects exactly once and hides the window.
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!w.isVisible());
  }

  void loginDialogAsksForAMaskedPassword() {
    LoginDialog d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Database Login"));
    QCOMPARE(d.form().lblDatabase->text(), QStringLiteral("Database:"));
    QCOMPARE(d.form().lblPassword->text(), QStringLiteral("Password:"));
    QCOMPARE(d.form().btnOK->text(), QStringLiteral("&OK"));
    QCOMPARE(d.form().btnCancel->text(), QStringLiteral("&Cancel"));
    QCOMPARE(d.form().edtPassword->echoMode(), QLineEdit::Password);
    QVERIFY(d.form().edtDatabase->isReadOnly());
    d.SetDatabase(QStringLiteral("/data/Anli.dat"));
    QCOMPARE(d.form().edtDatabase->text(), QStringLiteral("/data/Anli.dat"));
    // isVisible is only true for a shown window, so the dialog is shown before the denied label is
    // checked.
    d.show();
    QVERIFY(!d.form().lblDenied->isVisible());
    d.SetRetry(true);
    QVERIFY(d.form().lblDenied->isVisible());
    QCOMPARE(d.form().lblDenied->text(), QStringLiteral("Access denied"));
    // Typed into the masked field, the password is still returned as plain text.
    QTest::keyClicks(d.form().edtPassword, QStringLiteral("secret"));
    QCOMPARE(d.Password(), QStringLiteral("secret"));
    QSignalSpy accepted(&d, &QDialog::accepted);
    QTest::mouseClick(d.form().btnOK, Qt::LeftButton);
    QCOMPARE(accepted.count(), 1);
  }
};

QTEST_MAIN(CaseWindowTest)
#include "case_window_test.moc"
