/*
 * Tests TfrmShenShaConfig against a selection file in a temporary folder. Open fills the check
 * list from the file, or checks every item when the file is absent. OK writes the texts of the
 * checked items and closes the dialog. Cancel leaves the file untouched, and a failed write
 * reports the file name through ShowMessage while the dialog and its checks stay as they were.
 */
#include "ui/shensha_config_form.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "readings/shensha_selection_file.h"

namespace dlr::ui {
namespace {

namespace fs = std::filesystem;

class ShenShaConfigFormTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  // Every slot uses this same path inside the shared temporary folder.
  fs::path File() const { return fs::path(dir_.path().toStdString()) / "004.dat"; }

  static QListWidget& List(TfrmShenShaConfig& dialog) {
    return *dialog.findChild<QListWidget*>(QStringLiteral("skCheckListBox1"));
  }
  static void Click(TfrmShenShaConfig& dialog, const char* name) {
    QTest::mouseClick(dialog.findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
  }

 private slots:
  // Qt calls init before each test slot, so each starts with no selection file.
  void init() { fs::remove(File()); }

  void theFormHasItsCaptionLabelListAndButtons() {
    TfrmShenShaConfig dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("定制神煞"));
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("lblHint"))
                ->text()
                .startsWith(QStringLiteral("您可以根据自己的需要定制")));
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->text(),
             QStringLiteral("确定"));
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->text(),
             QStringLiteral("取消"));
  }

  void firstUseChecksEverythingAndConfirmingWritesAllItems() {
    TfrmShenShaConfig dialog;
    dialog.Open(File());
    QListWidget& list = List(dialog);
    // The 137 rows include heading rows such as the first one, and all of them are checked.
    QCOMPARE(list.count(), 137);
    QCOMPARE(list.item(0)->text(), QStringLiteral("以下为年干神煞"));
    for (int i = 0; i < list.count(); ++i) QCOMPARE(list.item(i)->checkState(), Qt::Checked);
    dialog.show();
    Click(dialog, "btnOK");
    QVERIFY(!dialog.isVisible());
    const auto saved = readings::ReadSelectionFile(File());
    QVERIFY(saved.has_value());
    // All 137 texts are written, heading rows included.
    QCOMPARE(saved->size(), std::size_t{137});
  }

  void uncheckingAndConfirmingSavesTheChoiceWhichTheNextOpeningShows() {
    TfrmShenShaConfig dialog;
    dialog.Open(File());
    QListWidget& list = List(dialog);
    for (int i = 0; i < list.count(); ++i)
      if (list.item(i)->text() != QStringLiteral("驿马"))
        list.item(i)->setCheckState(Qt::Unchecked);
    dialog.show();
    Click(dialog, "btnOK");
    // Three rows carry the text 驿马, so the file holds it three times.
    QCOMPARE(readings::ReadSelectionFile(File()),
             (std::vector<std::string>{"驿马", "驿马", "驿马"}));
    // Reopening on the same dialog reloads its list from the file, and exactly those three rows
    // come back checked.
    dialog.Open(File());
    int checked = 0;
    for (int i = 0; i < list.count(); ++i) checked += list.item(i)->checkState() == Qt::Checked;
    QCOMPARE(checked, 3);
  }

  void cancellingLeavesTheFileAlone() {
    // The file starts with a single name, so any write would show as a change.
    readings::WriteSelectionFile(File(), {"驿马"});
    TfrmShenShaConfig dialog;
    dialog.Open(File());
    List(dialog).item(0)->setCheckState(Qt::Checked);
    dialog.show();
    Click(dialog, "btnCancel");
    QVERIFY(!dialog.isVisible());
    // Cancel closes with Rejected, and the file keeps its one name.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(readings::ReadSelectionFile(File()), std::vector<std::string>{"驿马"});
  }

  void aFailedWriteNamesTheFileAndKeepsTheDialogAndTheChoice() {
    // The folder does not exist, so the write on OK must fail.
    const fs::path nowhere = fs::path(dir_.path().toStdString()) / "没有的目录" / "004.dat";
    TfrmShenShaConfig dialog;
    QStringList messages;
    dialog.ShowMessage = [&](const QString& m) { messages << m; };
    dialog.Open(nowhere);
    List(dialog).item(5)->setCheckState(Qt::Unchecked);
    dialog.show();
    Click(dialog, "btnOK");
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QStringLiteral("004.dat")), qPrintable(messages[0]));
    // After the failure the dialog stays open with the unchecked row kept, one message names the
    // file, and no file is created.
    QVERIFY(dialog.isVisible());
    QCOMPARE(List(dialog).item(5)->checkState(), Qt::Unchecked);
    QVERIFY(!fs::exists(nowhere));
  }
};

}  // namespace
}  // namespace dlr::ui

QTEST_MAIN(dlr::ui::ShenShaConfigFormTest)
#include "shensha_config_form_test.moc"
