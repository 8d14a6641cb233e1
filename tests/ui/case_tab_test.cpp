// The case page, its table model and the analysis window on Qt's offscreen platform, over case
// files in temporary directories: the list and its columns, 添加 / 删除 / 修改 / 筛选 with the
// modal windows replaced, a library that cannot be opened and its retry, the chart page's
// 保存 and 分析 once installed in the main window, the analysis window's heading, text, narrowed
// list and the filter switched off when it closes.
#include "ui/case_tab.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "calendar/date_time.h"
#include "cases/analysis.h"
#include "cases/case_form.h"
#include "tablestore/file/file_io.h"
#include "tablestore/dataset/table.h"
#include "ui/analysis_dialog.h"
#include "ui/case_table_model.h"
#include "ui/main_window.h"
#include "ui_analysis_dialog.h"
#include "ui_case_tab.h"
#include "ui_main_window.h"

using dlr::cases::TAnliFormData;
using dlr::ui::AnalysisDialog;
using dlr::ui::CaseTab;
using dlr::ui::CaseTableModel;

namespace {

// Joins are done with std::filesystem, so the QString path is turned into a std::string with
// toStdString (UTF-8) and wrapped as a path.
std::filesystem::path PathOf(const QTemporaryDir& dir) {
  return std::filesystem::path(dir.path().toStdString());
}

// Reads one column top to bottom as display strings. Tests compare the whole list, so both the
// cell texts and the row order the model shows are checked.
QStringList Column(CaseTab& tab, int column) {
  QStringList out;
  const CaseTableModel& m = tab.model();
  for (int r = 0; r < m.rowCount(); ++r) out << m.data(m.index(r, column)).toString();
  return out;
}

// Answers the case window with `edit` applied, or cancels when it is null.
struct EditScript {
  // Each record the hook was handed, copied before edit runs, in call order. It shows what the
  // case window would have opened with, not the edited result.
  std::vector<TAnliFormData> seen;
  // May be replaced between clicks. While empty, the hook answers false, which the tests treat as
  // a cancelled window.
  std::function<bool(TAnliFormData&)> edit;
  void Install(CaseTab& tab) {
    // The hook's return value is the window's answer: true stores the edited record, false stores
    // nothing.
    tab.SetEditHook([this](TAnliFormData& record) {
      seen.push_back(record);
      return edit ? edit(record) : false;
    });
  }
};

// Answers the password prompts from a list.
class ScriptedPrompt : public dlr::cases::CasePasswordPrompt {
 public:
  explicit ScriptedPrompt(std::vector<std::optional<std::string>> answers)
      : answers_(std::move(answers)) {}
  // Logs each call's retry flag so a test can check the sequence of prompts. It then hands out the
  // answers front first. A nullopt in the list, or a list already used up, gives the tab no
  // password.
  std::optional<std::string> AskPassword(const std::filesystem::path&, bool retry) override {
    retries.push_back(retry);
    if (answers_.empty()) return std::nullopt;
    auto answer = answers_.front();
    answers_.erase(answers_.begin());
    return answer;
  }
  // One entry per AskPassword call, in order; false for a first prompt and true for a repeated
  // one.
  std::vector<bool> retries;

 private:
  std::vector<std::optional<std::string>> answers_;
};

// An encrypted case file with one case.
void WriteEncryptedCaseFile(const std::filesystem::path& path, const std::string& password) {
  namespace store = dlr::store;
  const std::string name = path.string();
  // Creates the file encrypted with Blowfish under the given password. Only then can the table and
  // the index be added through a store opened with that password.
  store::TDatabaseSettings settings;
  settings.Encrypt = true;
  settings.EncryptAlgoName = "Blowfish";
  settings.Password = password;
  // On failure QVERIFY records it and returns from this helper, not from the calling test.
  QVERIFY(store::TStoreFileIO::CreateDatabase(name, store::TMediumType::mtDisk, nullptr, settings));
  {
    // Scoped so this store object is destroyed after Flush and before the session below opens the
    // same file.
    store::TStoreFileIO io;
    io.Open(name);
    io.SetPassword(password);
    // The columns are ri (4), gan (2), title (100) and a memo text, with the index on ri then gan.
    // This is the shape the case page lists.
    QVERIFY(io.CreateTable("Anli", {{{"ri", store::TFieldType::ftString, 4},
                                     {"gan", store::TFieldType::ftString, 2},
                                     {"title", store::TFieldType::ftString, 100},
                                     {"text", store::TFieldType::ftMemo}}}));
    QVERIFY(io.CreateIndex("Anli", "Index", 0, std::vector<std::string>{"ri", "gan"}));
    io.Flush();
  }
  store::TStoreSession session;
  // The session carries the password, so the table can open the encrypted file.
  session.AddPassword(password);
  store::TStoreTable table(session);
  table.SetDatabaseName(name);
  table.SetTableName("Anli");
  table.Open();
  // One case under 甲子 / 子. Its title "locked" is what the encrypted-library test expects to see
  // after the right password is given.
  table.Append();
  table.FieldByName("ri").SetAsString("甲子");
  table.FieldByName("gan").SetAsString("子");
  table.FieldByName("title").SetAsString("locked");
  table.FieldByName("text").SetAsString("x");
  table.Post();
}

}  // namespace

class CaseTabTest : public QObject {
  Q_OBJECT

 private slots:
  void aFreshDirectoryGivesAnEmptyListWithItsColumns() {
    QTemporaryDir dir;
    CaseTab tab;
    // A fresh install: neither the data directory nor the file exists yet.
    QVERIFY(tab.OpenLibrary(PathOf(dir) / "dlr" / "Anli.dat"));
    QVERIFY(std::filesystem::exists(PathOf(dir) / "dlr" / "Anli.dat"));
    // A successful open shows the list page rather than the error page.
    QCOMPARE(tab.form().stkAnli->currentWidget(), tab.form().pgCases);
    QTableView* grid = tab.form().skDBGrid1;
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(tab.model().rowCount(), 0);
    QCOMPARE(tab.model().columnCount(), 3);
    QCOMPARE(tab.model().headerData(0, Qt::Horizontal).toString(), QStringLiteral("日柱"));
    QCOMPARE(tab.model().headerData(1, Qt::Horizontal).toString(), QStringLiteral("干上神"));
    QCOMPARE(tab.model().headerData(2, Qt::Horizontal).toString(), QStringLiteral("标题"));
    // Column widths set by the tab: 40 for the pillar column and 415 for the title column.
    QCOMPARE(grid->columnWidth(0), 40);
    QCOMPARE(grid->columnWidth(2), 415);
    QCOMPARE(tab.form().btnShaiXuan->text(), QStringLiteral("筛选"));
  }

  void anEmptyListIgnoresDeleteModifyAndFilterButAdds() {
    QTemporaryDir dir;
    CaseTab tab;
    QVERIFY(tab.OpenLibrary(PathOf(dir) / "Anli.dat"));
    EditScript script;
    script.Install(tab);
    int confirms = 0;
    // The comma operator counts the call and still answers yes, so a delete that asked would go
    // through.
    tab.SetConfirmHook([&confirms] { return ++confirms, true; });
    // The chart source gives the pair 丁丑 / 戌 and adds the chart text only when asked for it, so
    // the tests can tell the two kinds of add apart.
    tab.SetChartSource([](bool with_text) {
      return TAnliFormData{"丁丑", "戌", "", with_text ? "课\r\n文" : ""};
    });
    // Delete (skButton7), skButton8 and the filter do nothing on an empty list. They neither ask
    // for confirmation, open the window nor switch the filter's caption.
    tab.form().skButton7->click();
    tab.form().skButton8->click();
    tab.form().btnShaiXuan->click();
    QCOMPARE(confirms, 0);
    QVERIFY(script.seen.empty());
    QCOMPARE(tab.form().btnShaiXuan->text(), QStringLiteral("筛选"));

    // Cancelled: nothing stored; the window opened on the chart's pair with no title or text.
    tab.form().skButton6->click();
    QCOMPARE(script.seen.size(), std::size_t{1});
    QVERIFY(script.seen[0] == (TAnliFormData{"丁丑", "戌", "", ""}));
    QCOMPARE(tab.model().rowCount(), 0);

    // From here on, the window is accepted with a title and a text, so the next add stores a row.
    script.edit = [](TAnliFormData& r) {
      r.Title = "一";
      r.Text = "正文";
      return true;
    };
    tab.form().skButton6->click();
    QCOMPARE(Column(tab, 2), QStringList{QStringLiteral("一")});
    // Adding with text opens the window on the chart text 课\r\n文. The stored text is still the
    // edit's 正文, because edit overwrites Text.
    tab.AddCase(true);
    QVERIFY(script.seen.back() == (TAnliFormData{"丁丑", "戌", "", "课\r\n文"}));
    QCOMPARE(tab.Library()->Record(1).Text, std::string("正文"));
  }

  // The rows are listed by pillar and then branch. The two 甲子 cases keep their insertion order: a
  // before c, ahead of 乙丑 b.
  void modifyDeleteAndFilterActOnTheCurrentRow() {
    QTemporaryDir dir;
    CaseTab tab;
    QVERIFY(tab.OpenLibrary(PathOf(dir) / "Anli.dat"));
    dlr::cases::CaseLibrary* library = tab.Library();
    library->Add({"甲子", "子", "a", "1"});
    library->Add({"乙丑", "丑", "b", "2"});
    library->Add({"甲子", "子", "c", "3"});
    // The cases were added straight to the library, so the model has to be told before it shows
    // them.
    tab.NotifyChanged();
    QCOMPARE(Column(tab, 0), (QStringList{"甲子", "甲子", "乙丑"}));

    EditScript script;
    script.Install(tab);
    script.edit = [](TAnliFormData& r) {
      r.Title += "x";
      return true;
    };
    // Row 1 is case c. A double-click opens it for modifying, and the edited title cx stays in the
    // same row.
    const QModelIndex second = tab.model().index(1, 2);
    emit tab.form().skDBGrid1->doubleClicked(second);
    QCOMPARE(script.seen.back().Title, std::string("c"));
    QCOMPARE(Column(tab, 2), (QStringList{"a", "cx", "b"}));

    // Filtering on row 0 (甲子 / 子) keeps only the rows with that pair, a and cx. A second click
    // restores all three rows and the caption.
    tab.SelectRow(0);
    tab.form().btnShaiXuan->click();
    QCOMPARE(tab.form().btnShaiXuan->text(), QStringLiteral("取消筛选"));
    QCOMPARE(Column(tab, 2), (QStringList{"a", "cx"}));
    tab.form().btnShaiXuan->click();
    QCOMPARE(tab.form().btnShaiXuan->text(), QStringLiteral("筛选"));
    QCOMPARE(tab.model().rowCount(), 3);

    bool answer = false;
    // The confirmation answer is read at each click. The first delete is refused and leaves three
    // rows. The second removes the selected row 2, 乙丑 b.
    tab.SetConfirmHook([&answer] { return answer; });
    tab.SelectRow(2);
    tab.form().skButton7->click();
    QCOMPARE(tab.model().rowCount(), 3);
    answer = true;
    tab.form().skButton7->click();
    QCOMPARE(Column(tab, 2), (QStringList{"a", "cx"}));
  }

  void aLibraryThatCannotBeOpenedSaysWhyAndOpensOnRetry() {
    QTemporaryDir dir;
    const std::filesystem::path blocker = PathOf(dir) / "sub";
    // A plain file named sub sits where the data directory must go, so opening sub/Anli.dat cannot
    // create its directory.
    std::ofstream(blocker) << "not a directory";
    const std::filesystem::path file = blocker / "Anli.dat";
    CaseTab tab;
    QVERIFY(!tab.OpenLibrary(file));
    QCOMPARE(tab.form().stkAnli->currentWidget(), tab.form().pgError);
    QVERIFY(tab.Library() == nullptr);
    const QString text = tab.form().lblAnliError->text();
    // The error text names the full path that failed. On failure the text is printed as the test
    // message.
    QVERIFY2(text.contains(QString::fromStdString(file.string())), qPrintable(text));
    QVERIFY(!tab.form().btnRetry->isHidden());
    QCOMPARE(tab.model().rowCount(), 0);

    // Replacing the file with a directory lets Retry open the same path.
    std::filesystem::remove(blocker);
    std::filesystem::create_directory(blocker);
    tab.form().btnRetry->click();
    QCOMPARE(tab.form().stkAnli->currentWidget(), tab.form().pgCases);
    QVERIFY(tab.Library() != nullptr);
  }

  void anEncryptedLibraryOpensAfterACancelledPromptOnRetry() {
    QTemporaryDir dir;
    const std::filesystem::path file = PathOf(dir) / "Anli.dat";
    WriteEncryptedCaseFile(file, "secret");
    // Trace: OpenLibrary asks once (retry=false) and gets the wrong password. It asks again
    // (retry=true) and gets no answer, so it fails. Retry then asks afresh (retry=false) and gets
    // secret, which gives the flags {false, true, false}.
    ScriptedPrompt prompt({"wrong", std::nullopt, "secret"});
    CaseTab tab;
    tab.SetPasswordPrompt(&prompt);
    QVERIFY(!tab.OpenLibrary(file));
    QCOMPARE(tab.form().stkAnli->currentWidget(), tab.form().pgError);
    QVERIFY(!tab.form().btnRetry->isHidden());
    tab.form().btnRetry->click();
    QCOMPARE(prompt.retries, (std::vector<bool>{false, true, false}));
    QVERIFY(tab.Library() != nullptr);
    QCOMPARE(Column(tab, 2), QStringList{QStringLiteral("locked")});
  }

  void theMainWindowGetsTheTabAndItsChartButtons() {
    QTemporaryDir dir;
    dlr::ui::MainWindow w(nullptr, dlr::calendar::EncodeDateTime(2021, 6, 15, 10, 30));
    // Installing opens the library under the given directory, removes the placeholder label, puts
    // the tab on the tsAnli page and enables the chart's 保存 and 分析 buttons.
    CaseTab* tab = dlr::ui::InstallCaseTab(w, dir.path().toStdString());
    QVERIFY(tab->Library() != nullptr);
    QVERIFY(w.form().lblAnliPlaceholder == nullptr);
    QCOMPARE(tab->parentWidget(), w.form().tsAnli);
    QVERIFY(w.form().btnSave->isEnabled());
    QVERIFY(w.form().btnFenxi->isEnabled());

    EditScript script;
    script.Install(*tab);
    script.edit = [](TAnliFormData& r) {
      r.Title = "t";
      return true;
    };
    w.form().btnSave->click();
    // The expected record is rebuilt from the window's own chart and text settings with text
    // included. The non-empty check stops the comparison from passing on two empty texts.
    const TAnliFormData expected = dlr::cases::NewCaseFromChart(
        w.chart(), true, w.model().settings().StyleBodyID, w.model().text_options());
    QVERIFY(!expected.Text.empty());
    QVERIFY(script.seen.back() == expected);
    QCOMPARE(tab->model().rowCount(), 1);
  }

  void theAnalysisWindowShowsTheEntryAndNarrowsTheCases() {
    QTemporaryDir dir;
    CaseTab tab;
    QVERIFY(tab.OpenLibrary(PathOf(dir) / "Anli.dat"));
    tab.Library()->Add({"甲子", "子", "mine", "1"});
    tab.Library()->Add({"乙丑", "丑", "other", "2"});
    tab.NotifyChanged();
    // Only the first of the two cases matches this chart's 甲子 / 子.
    const dlr::cases::AnalysisChart chart{1, 1, "甲子", "子", false};
    AnalysisDialog d(tab, DLR_REFERENCE_LIBRARY, chart);
    QStringList messages;
    // Messages are collected instead of shown. An empty list after show() means the reference
    // library was read without complaint.
    d.SetMessageHook([&messages](const QString& m) { messages << m; });
    QCOMPARE(d.objectName(), QStringLiteral("TfrmFenxi"));
    QCOMPARE(d.windowTitle(), QStringLiteral("分析"));
    d.show();
    QVERIFY(messages.isEmpty());
    QCOMPARE(d.form().lblJu->text(), QStringLiteral("甲子一局　夜"));
    QVERIFY(d.form().lblJu->font().bold());
    QVERIFY(d.form().skDBMemo1->isReadOnly());
    QString text = QString::fromStdString(d.window().Text());
    // The memo shows the window text with CR LF turned into LF, so the expected text is converted
    // the same way before comparing.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QVERIFY(!text.isEmpty());
    QCOMPARE(d.form().skDBMemo1->toPlainText(), text);
    QCOMPARE(d.form().Label1->text(), QStringLiteral("相关案例"));
    QAbstractItemModel* related = d.form().skDBGrid1->model();
    QCOMPARE(related->columnCount(), 1);
    QCOMPARE(d.form().skDBGrid1->columnWidth(0), 260);
    QCOMPARE(related->rowCount(), 1);
    QCOMPARE(related->data(related->index(0, 0)).toString(), QStringLiteral("mine"));
    // The case page's own list is narrowed too, to the same single case.
    QCOMPARE(tab.model().rowCount(), 1);

    // Double-click modifies the case through the case page.
    EditScript script;
    script.Install(tab);
    script.edit = [](TAnliFormData& r) {
      r.Title = "changed";
      return true;
    };
    // A double-click in the dialog's list opens the case through the case page's edit hook. The
    // related list then shows the new title.
    emit d.form().skDBGrid1->doubleClicked(related->index(0, 0));
    QCOMPARE(script.seen.back().Title, std::string("mine"));
    QCOMPARE(related->data(related->index(0, 0)).toString(), QStringLiteral("changed"));

    // Closing the dialog switches the filter off: both cases are back and the caption reads 筛选
    // again.
    d.form().skButton1->click();
    QVERIFY(!tab.Library()->Filtered());
    QCOMPARE(tab.model().rowCount(), 2);
    QCOMPARE(tab.form().btnShaiXuan->text(), QStringLiteral("筛选"));
  }

  void aMissingReferenceLibraryIsNamedInTheMessage() {
    QTemporaryDir dir;
    CaseTab tab;
    QVERIFY(tab.OpenLibrary(PathOf(dir) / "Anli.dat"));
    const std::filesystem::path missing = PathOf(dir) / "002.dat";
    // The library path does not exist. Showing the dialog reports it once by name, still sets the
    // heading and leaves the memo empty.
    AnalysisDialog d(tab, missing, {31, 10, "甲午", "巳", true});
    QStringList messages;
    d.SetMessageHook([&messages](const QString& m) { messages << m; });
    d.show();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QString::fromStdString(missing.string())),
             qPrintable(messages[0]));
    QCOMPARE(d.form().lblJu->text(), QStringLiteral("甲午十局　昼"));
    QVERIFY(d.form().skDBMemo1->toPlainText().isEmpty());
  }
};

QTEST_MAIN(CaseTabTest)
#include "case_tab_test.moc"
