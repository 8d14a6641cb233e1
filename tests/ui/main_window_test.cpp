// The real forms of the desktop program on Qt's offscreen platform: controls under their names
// with their items, handlers fired by the user and not by code, settings through QSettings in a
// temporary location, the stay-on-top flag.
#include "ui/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "calendar/date_time.h"
#include "ui/qt_settings_store.h"
#include "ui/time_dialog.h"
#include "ui_main_window.h"
#include "ui_time_dialog.h"

using dlr::calendar::EncodeDateTime;
using dlr::calendar::FormatIsoMoment;
using dlr::ui::MainWindow;

namespace {

// Fixed starting moment, 2020-02-04 17:04, shared by every window here; checks below depend on it:
// the hour combo starts at 酉, the time dialog is offered hour 17, and a recast to 戌 lands on
// 20:01.
const double kStart = EncodeDateTime(2020, 2, 4, 17, 4);

// The cast lets form() be reached from a const reference; only the memo's text is read.
QString MemoOf(const MainWindow& w) {
  return const_cast<MainWindow&>(w).form().skMemo1->toPlainText();
}

// The memo widget's plain text separates lines with \n, so each \r\n of the model's memo is
// collapsed before comparing; for example "a\r\nb" becomes "a\nb".
QString Expected(const std::string& memo) {
  QString q = QString::fromStdString(memo);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return q;
}

}  // namespace

// Each slot builds its own MainWindow from kStart, so no slot sees another's clicks; only the
// settings file under config_ outlives a slot.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt runs this before every other slot, so each QtSettingsStore made later resolves its file
  // under the temporary directory rather than the user's real configuration, which the check of
  // the file name in the settings test relies on.
  void initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }

  void controlsExistUnderTheirNamesWithTheirItems() {
    MainWindow w(nullptr, kStart);
    QCOMPARE(w.windowTitle(), QStringLiteral("Varnel大六壬(专业版 5.30)"));
    struct Combo {
      const char* name;
      int count;
      const char* first;
      const char* last;
    };
    // Counts follow from the ranges: 1901 to 2050 is 2050 - 1901 + 1 = 150 years, cbBenMing is
    // "<无>" plus the 60 stem-branch pairs, and cbXingNian is "<无>" plus the 12 branches.
    const Combo combos[] = {
        {"cbYear", 150, "1901", "2050"},    {"cbMonth", 12, "1", "12"},
        {"cbShiChen", 12, "子", "亥"},      {"cbJiang", 12, "子", "亥"},
        {"cbGZNian", 60, "甲子", "癸亥"},   {"cbGZYue", 12, "子", "亥"},
        {"cbGZRi", 60, "甲子", "癸亥"},     {"cbGZShi", 12, "子", "亥"},
        {"cbGZJiang", 12, "子", "亥"},      {"cbGSSRi", 60, "甲子", "癸亥"},
        {"cbGSSShang", 12, "子", "亥"},     {"cbBirthdayYear", 150, "1901", "2050"},
        {"cbBirthdayMonth", 12, "1", "12"}, {"cbBirthdayDay", 31, "1", "31"},
        {"cbBenMing", 61, "<无>", "癸亥"},  {"cbXingNian", 13, "<无>", "亥"},
        {"ComboBox1", 2, "贵", "乙"},       {"ComboBox2", 2, "蛇", "螣"},
        {"ComboBox9", 1, "常", "常"},       {"ComboBox12", 1, "后", "后"},
    };
    for (const Combo& c : combos) {
      auto* combo = w.findChild<QComboBox*>(QString::fromLatin1(c.name));
      QVERIFY2(combo != nullptr, c.name);
      QCOMPARE(combo->count(), c.count);
      QCOMPARE(combo->itemText(0), QString::fromUtf8(c.first));
      // The count was compared first, so index count - 1 is the real last item and not an
      // out-of-range read.
      QCOMPARE(combo->itemText(c.count - 1), QString::fromUtf8(c.last));
    }
    QCOMPARE(w.form().cbShiChen->toolTip(), QStringLiteral("点击左侧时钟图标，可输入精确时间。"));

    const std::pair<const char*, const char*> captions[] = {
        {"btnShensha", "神煞"},
        {"btnCopy", "复制"},
        {"btnSave", "保存"},
        {"btnFenxi", "分析"},
        {"btnQian", "抽签"},
        {"rbMainZhou", "昼"},
        {"rbMainYe", "夜"},
        {"rbZhou", "昼"},
        {"rbYe", "夜"},
        {"rbNan", "男"},
        {"rbNv", "女"},
        {"cbEnableXingNian", "禁用行年"},
        {"cbLeft2Right", "干支从左到右"},
        {"cbStayOnTop", "总在最上面"},
        {"cbDisplayJieqi", "在六壬课中显示节气"},
        {"cbDisplaySizhuYMDH", "显示四柱年月日时"},
        {"cbFillBlank", "填充空格"},
        {"btnChat", "聊天室贴盘说明"},
    };
    // QAbstractButton covers push buttons, radio buttons and check boxes, so one lookup serves the
    // whole table.
    for (const auto& [name, caption] : captions) {
      auto* button = w.findChild<QAbstractButton*>(QString::fromLatin1(name));
      QVERIFY2(button != nullptr, name);
      QCOMPARE(button->text(), QString::fromUtf8(caption));
    }
    // The five action buttons start disabled on a fresh window.
    for (const char* name : {"btnShensha", "btnCopy", "btnSave", "btnFenxi", "btnQian"})
      QVERIFY(!w.findChild<QPushButton*>(QString::fromLatin1(name))->isEnabled());

    const std::pair<const char*, const char*> groups[] = {
        {"rgHead", "头样式"},       {"rgBody", "课体样式"},
        {"gbJiang", "天将名称"},    {"rgShehai", "涉害"},
        {"rgGuiren", "贵人"},       {"gbChatSpeed", "贴盘速度  秒/行"},
        {"gbNianMing", "年命"},     {"gbXingNian", "手工指定行年"},
        {"gbGanzhi", "按干支起课"}, {"gbShang", "按干上神起课"},
    };
    for (const auto& [name, title] : groups) {
      auto* group = w.findChild<QGroupBox*>(QString::fromLatin1(name));
      QVERIFY2(group != nullptr, name);
      QCOMPARE(group->title(), QString::fromUtf8(title));
    }
    // The body-style radios are named rbBody0 to rbBody5 in this caption order; the settings test
    // relies on rbBody2 and rbBody4 being the third and fifth.
    const QStringList body = {"盘课传", "传课盘", "课传盘", "盘传课", "横排", "天盘横排"};
    for (int i = 0; i < body.size(); ++i)
      QCOMPARE(w.findChild<QRadioButton*>(QStringLiteral("rbBody%1").arg(i))->text(), body[i]);

    QTabWidget* pc = w.form().pcMain;
    QCOMPARE(pc->count(), 4);
    QCOMPARE(pc->tabText(0), QStringLiteral("大六壬"));
    QCOMPARE(pc->tabText(1), QStringLiteral("设置"));
    QCOMPARE(pc->tabText(2), QStringLiteral("案例"));
    QCOMPARE(pc->tabText(3), QStringLiteral("关于"));
    QCOMPARE(w.form().pcQiKe->tabText(0), QStringLiteral("常规"));
    QCOMPARE(w.form().pcQiKe->tabText(1), QStringLiteral("高级"));
    // These are checked only for existence, not for text.
    for (const char* name :
         {"skMemo1", "lblYinli", "mcDate", "SpeedButton1", "tbChatSpeed", "lblChatSpeed",
          "mmoAbout", "tsDLR", "tsSet", "tsAnli", "tsAbout", "tsGeneral", "tsAdvance"})
      QVERIFY2(w.findChild<QWidget*>(QString::fromLatin1(name)) != nullptr, name);
    // The clock button and the memo are expected to carry an accessible name.
    QVERIFY(!w.form().SpeedButton1->accessibleName().isEmpty());
    QVERIFY(!w.form().skMemo1->accessibleName().isEmpty());
    QCOMPARE(w.form().lblYear->buddy(), w.form().cbYear);

    // The exact-time dialog is built on its own here; its year list has the same 150 entries as
    // the main window's, and hours run 0 to 23.
    dlr::ui::TimeDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("精确计时"));
    QCOMPARE(dialog.form().cbYear->count(), 150);
    QCOMPARE(dialog.form().cbDay->count(), 31);
    QCOMPARE(dialog.form().cbHour->count(), 24);
    QCOMPARE(dialog.form().cbHour->itemText(23), QStringLiteral("23"));
    QCOMPARE(dialog.form().btnOK->text(), QStringLiteral("确定"));
    QCOMPARE(dialog.form().btnCancel->text(), QStringLiteral("取消"));
  }

  // A current-index change made from code must not recast the chart, while the same kind of change
  // made by a key press must.
  void theUserFiresHandlersAndCodeDoesNot() {
    MainWindow w(nullptr, kStart);
    w.show();
    // Waiting for exposure lets focus and key events reach the combo on the offscreen platform.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(MemoOf(w), Expected(w.model().display().Memo));
    QCOMPARE(w.form().cbShiChen->currentText(), QStringLiteral("酉"));

    // Index 2 would be 寅, yet the model keeps hour 17 from kStart.
    w.form().cbShiChen->setCurrentIndex(2);  // from code: no cast
    QCOMPARE(w.model().H(), 17);

    // Back to 酉 from code, again without a recast, so the Down key below moves one item to 戌.
    w.form().cbShiChen->setCurrentIndex(9);
    w.form().cbShiChen->setFocus();
    QTest::keyClick(w.form().cbShiChen, Qt::Key_Down);  // the user: 戌
    QCOMPARE(w.model().H(), 20);
    // The recast moment follows the new branch: 戌 gives hour 20 on the same day.
    QCOMPARE(FormatIsoMoment(w.model().DlrKe().DateTime()), std::string("2020-02-04T20:01:00"));
    QCOMPARE(MemoOf(w), Expected(w.model().display().Memo));
    // The lunar-date label is refreshed with the chart and names the solar term.
    QVERIFY(w.form().lblYinli->text().contains(QStringLiteral("雨水：")));

    // The radio pair only reflects the chart; a click recasts with the other choice.
    const bool zhou = w.model().DlrKe().ZhouYe();
    QCOMPARE(w.form().rbMainZhou->isChecked(), zhou);
    (zhou ? w.form().rbMainYe : w.form().rbMainZhou)->click();
    QCOMPARE(w.model().DlrKe().ZhouYe(), !zhou);
  }

  void typedTextMatchingNoItem() {
    MainWindow w(nullptr, kStart);
    QStringList messages;
    // Every message the window reports is collected here, so the count can be checked.
    w.SetMessageHook([&messages](const QString& m) { messages << m; });
    w.show();
    QLineEdit* edit = w.form().cbYear->lineEdit();
    QVERIFY(edit != nullptr);
    // Keys go to the combo, which passes them to its line edit, as the user's keys do.
    edit->selectAll();
    QTest::keyClicks(w.form().cbYear, QStringLiteral("1900"));
    QTest::keyClick(w.form().cbYear, Qt::Key_Return);
    // A year outside 1901 to 2050 brings exactly one message, yet the model still holds 1900 and
    // the list gains no item.
    QCOMPARE(messages, QStringList{QStringLiteral("日期必须在1901-2050年范围内")});
    QCOMPARE(w.model().Y(), 1900);
    QCOMPARE(w.form().cbYear->count(), 150);  // nothing inserted

    edit->selectAll();
    QTest::keyClicks(w.form().cbYear, QStringLiteral("2021"));
    QTest::keyClick(w.form().cbYear, Qt::Key_Return);
    QCOMPARE(w.model().Y(), 2021);
    // A year inside the range is taken without another message.
    QCOMPARE(messages.size(), 1);

    QLineEdit* gz = w.form().cbGZShi->lineEdit();
    gz->selectAll();
    QTest::keyClicks(w.form().cbGZShi, QStringLiteral("x"));
    QTest::keyClick(w.form().cbGZShi, Qt::Key_Return);
    // Text matching no branch leaves the hour pillar's branch at 亥, and the combo shows the same.
    QCOMPARE(w.model().DlrKe().ShiZhu().Zhi.Name, std::string("亥"));
    QCOMPARE(w.form().cbGZShi->currentText(), QStringLiteral("亥"));
  }

  void theExactTimeDialog() {
    MainWindow w(nullptr, kStart);
    dlr::ui::TimeDialogChoice preset;
    w.SetTimeDialogHook([&preset](const dlr::ui::TimeDialogChoice& p) {
      preset = p;
      // The hook stands for the dialog: it records the preset it is offered and answers with a
      // choice whose hour is 23.
      return std::optional<dlr::ui::TimeDialogChoice>(dlr::ui::TimeDialogChoice{119, 1, 3, 23});
    });
    w.form().SpeedButton1->click();
    // The preset carries the hour of kStart.
    QCOMPARE(preset.cbHour, 17);
    // The date stays 2020-02-04, which matches year index 119 counted from 1901 and month and day
    // indices 1 and 3 counted from 1; hour 23 falls in 子.
    QCOMPARE(FormatIsoMoment(w.model().DlrKe().DateTime()), std::string("2020-02-04T23:01:00"));
    QCOMPARE(w.form().cbShiChen->currentText(), QStringLiteral("子"));

    dlr::ui::TimeDialog dialog;
    dialog.SetChoice({119, 1, 3, 23});
    QCOMPARE(dialog.Choice().cbHour, 23);
    // Edit text matching no year item makes the dialog report year -1.
    dialog.form().cbYear->setEditText(QStringLiteral("1900"));
    QCOMPARE(dialog.Choice().cbYear, -1);
  }

  void theMemoMovesToTheSettingsPage() {
    MainWindow w(nullptr, kStart);
    w.show();
    w.form().pcMain->setCurrentIndex(1);
    // Selecting the settings tab moves the memo panel onto that page, where it stays visible;
    // returning to the first tab moves it back.
    QCOMPARE(w.form().memoPanel->parentWidget(), w.form().tsSet);
    QVERIFY(w.form().skMemo1->isVisible());
    w.form().pcMain->setCurrentIndex(0);
    QCOMPARE(w.form().memoPanel->parentWidget(), w.form().tsDLR);
  }

  void stayOnTopFollowsTheCheckBox() {
    MainWindow w(nullptr, kStart);
    w.show();
    // A fresh window is not on top.
    QVERIFY(!(w.windowFlags() & Qt::WindowStaysOnTopHint));
    w.form().cbStayOnTop->click();
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    // Changing window flags hides a shown Qt window, so the window must be shown again after the
    // flag changes.
    QVERIFY(w.isVisible());
    w.form().cbStayOnTop->click();
    QVERIFY(!(w.windowFlags() & Qt::WindowStaysOnTopHint));
  }

  // The first block changes settings through the window and checks they are written at once; the
  // second reads them back into a new window; the last part stores values that fit no control.
  void settingsRoundTripThroughQSettings() {
    {
      dlr::ui::QtSettingsStore store;
      // The file lies under config_ because initTestCase set XDG_CONFIG_HOME.
      QVERIFY(store.settings().fileName().startsWith(config_.path()));
      QVERIFY(store.settings().fileName().endsWith(QStringLiteral("qvrn/dlr.conf")));
      MainWindow w(&store, kStart);
      QStringList messages;
      w.SetMessageHook([&messages](const QString& m) { messages << m; });
      w.show();
      // Body-style clicks count only while the settings tab is current.
      w.form().rbBody2->click();  // not on the settings page: ignored
      QCOMPARE(w.model().settings().StyleBodyID, 0);
      w.form().pcMain->setCurrentIndex(1);
      w.form().rbBody2->click();
      w.form().rbHead1->click();
      w.form().rbGuiren1->click();
      w.form().cbDisplayJieqi->click();
      w.form().ComboBox1->setCurrentIndex(1);
      // A current-index change from code does not emit activated, so the signal is emitted by
      // hand, as a user's choice would emit it.
      emit w.form().ComboBox1->activated(1);
      // The label beside the slider mirrors its value.
      w.form().tbChatSpeed->setValue(6);
      QCOMPARE(w.form().lblChatSpeed->text(), QStringLiteral("6"));
      QVERIFY(messages.isEmpty());
      w.form().rbBody4->click();
      // Only the switch to body style 4 brings a message, and the memo then holds the chart text
      // built for index 0.
      QCOMPARE(messages.size(), 1);
      QCOMPARE(MemoOf(w), Expected(w.model().BuildKeText(0)));
      // Written at once: a second reader sees the values before the window closes.
      dlr::ui::QtSettingsStore reader;
      QCOMPARE(reader.ReadInteger("StyleBodyID"), std::optional<std::int32_t>(4));
      w.close();
    }
    dlr::ui::QtSettingsStore store;
    // The twelve general names are stored as one string whose first character is ComboBox1's
    // choice, 乙.
    QCOMPARE(store.ReadString("JiangName"), std::optional<std::string>("乙蛇朱合勾青空虎常玄阴后"));
    QCOMPARE(store.ReadInteger("ChatSpeed"), std::optional<std::int32_t>(6));
    MainWindow w(&store, kStart);
    QVERIFY(w.form().rbBody4->isChecked());
    QVERIFY(w.form().rbHead1->isChecked());
    QVERIFY(w.form().rbGuiren1->isChecked());
    // One click turned this box off, so it starts checked on fresh settings, and the off state is
    // what was stored.
    QVERIFY(!w.form().cbDisplayJieqi->isChecked());
    QCOMPARE(w.form().ComboBox1->currentText(), QStringLiteral("乙"));
    QCOMPARE(w.form().tbChatSpeed->value(), 6);
    // Guiren choice 1 reaches the engine as grJyw.
    QCOMPARE(w.model().engine_settings().grType, dlr::engine::TGuiRenType::grJyw);

    // A stored name that is no choice of its box leaves the box empty.
    store.WriteString("JiangName", "X蛇朱合勾青空虎常玄阴后");
    // A chat speed that is not a number leaves the setting at 3.
    store.WriteString("ChatSpeed", "fast");
    MainWindow again(&store, kStart);
    QCOMPARE(again.form().ComboBox1->currentIndex(), -1);
    // The engine still takes the stored first name, X, at index 1, although the box cannot show
    // it.
    QCOMPARE(again.model().engine_settings().JiangName[1], std::string("X"));
    QCOMPARE(again.model().settings().ChatSpeed, 3);
  }

 private:
  // Made when the test object is built, before initTestCase, and removed with it, along with the
  // settings file inside.
  QTemporaryDir config_;
};

// QTEST_MAIN supplies the application object the widgets need; the moc include is required because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
