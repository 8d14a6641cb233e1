/*
 * Implements the case page. The constructor builds the list over a CaseTableModel with no library;
 * OpenLibrary and Retry attach the library once it opens, and ShowState switches the stacked
 * widget between the list and the error page. Each operation (add, delete, modify, filter) needs
 * an open library, runs inside Guard, writes through the library and then calls NotifyChanged.
 * NotifyChanged reloads the model, keeps the current row and emits casesChanged for other lists.
 * The model is detached before the library is closed or replaced. InstallCaseTab wires the tab
 * into the main window and its 保存 and 分析 buttons.
 */
#include "ui/case_tab.h"

#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <exception>

#include "cases/analysis.h"
#include "cases/case_form.h"
#include "cases/reference_library.h"
#include "platform/data_directory.h"
#include "ui/analysis_dialog.h"
#include "ui/application.h"
#include "ui/case_table_model.h"
#include "ui/case_window.h"
#include "ui/login_dialog.h"
#include "ui/main_window.h"
#include "ui_case_tab.h"
#include "ui_main_window.h"

namespace dlr::ui {
namespace {

constexpr int kRiWidth = 40;
constexpr int kTitleWidth = 415;
// Pages of the stacked widget stkAnli: the list, and the error text with the retry button.
constexpr int kListPage = 0;
constexpr int kErrorPage = 1;

// Converts by explicit length, so a view that is not zero-terminated converts whole.
QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

CaseTab::CaseTab(QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::CaseTab>()),
      login_(std::make_unique<LoginPrompt>(this)) {
  ui_->setupUi(this);
  // No library yet: until a library opens, the model shows no rows.
  model_ = new CaseTableModel(
      nullptr,
      {CaseTableModel::Column::kRi, CaseTableModel::Column::kGan, CaseTableModel::Column::kTitle},
      this);
  QTableView* grid = ui_->skDBGrid1;
  grid->setModel(model_);
  grid->verticalHeader()->hide();
  grid->setColumnWidth(0, kRiWidth);
  // Column 2 is the title in the column order given to the model; 干上神 keeps its default width.
  grid->setColumnWidth(2, kTitleWidth);
  // Every row has the same height: the view then never measures rows it does not show.
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

  connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) ModifyCase(index.row());
  });
  connect(ui_->skButton6, &QPushButton::clicked, this, [this] { AddCase(false); });
  connect(ui_->skButton7, &QPushButton::clicked, this, [this] { DeleteCase(); });
  connect(ui_->skButton8, &QPushButton::clicked, this, [this] { ModifyCase(CurrentRow()); });
  connect(ui_->btnShaiXuan, &QPushButton::clicked, this, [this] { ToggleFilter(); });
  connect(ui_->btnRetry, &QPushButton::clicked, this, [this] { Retry(); });
  ShowState();
}

CaseTab::~CaseTab() {
  // library_ is destroyed with the members, before QObject deletes the child model; detaching
  // first means the model never points at a destroyed library.
  model_->SetLibrary(nullptr);
}

cases::CaseLibrary* CaseTab::Library() {
  // A library that exists but did not open (cancelled password, error) counts as none for the
  // operations and the model.
  return library_ && library_->IsOpen() ? library_.get() : nullptr;
}

bool CaseTab::OpenLibrary(const std::filesystem::path& file) {
  // The model lets go before the old library closes and is replaced, so no view reads a closed or
  // deleted library.
  model_->SetLibrary(nullptr);
  if (library_) library_->Close();
  // The new library uses the tab's session. It is kept even when opening fails, so Retry and the
  // error page can use its path and error.
  library_ = std::make_unique<cases::CaseLibrary>(session_, file);
  return Retry();
}

bool CaseTab::Retry() {
  if (!library_) return false;
  // Retry may also run on an open library: it detaches the model, closes the library and reopens
  // it.
  model_->SetLibrary(nullptr);
  library_->Close();
  // A fresh install has no data directory yet. When it cannot be made, opening says why.
  std::error_code ignored;
  // Errors are ignored here: when the directory cannot be made, Open fails and its error reaches
  // the error page.
  std::filesystem::create_directories(library_->Path().parent_path(), ignored);
  // A prompt set by SetPasswordPrompt takes the place of the tab's own login dialog.
  const bool open = library_->Open(prompt_ != nullptr ? prompt_ : login_.get());
  // Library() is null when the open failed, which leaves the model empty.
  model_->SetLibrary(Library());
  ShowState();
  // On success the first row becomes current; on an empty list SelectRow does nothing.
  if (open) SelectRow(0);
  // Emitted on failure too, so connected lists drop their rows as well.
  emit casesChanged();
  return open;
}

void CaseTab::ShowUnavailable(const QString& reason) {
  library_.reset();
  model_->SetLibrary(nullptr);
  ui_->lblAnliError->setText(QStringLiteral("案例库无法使用：%1").arg(reason));
  // Without a library, Retry would return false at once, so the button is hidden.
  ui_->btnRetry->setVisible(false);
  ui_->stkAnli->setCurrentIndex(kErrorPage);
}

void CaseTab::ShowState() {
  if (Library() != nullptr) {
    ui_->stkAnli->setCurrentIndex(kListPage);
    // The caption is set here and again after every change in NotifyChanged.
    ui_->btnShaiXuan->setText(Q(library_->FilterCaption()));
    return;
  }
  QString text;
  if (!library_) {
    text = QStringLiteral("案例库尚未打开。");
  } else if (library_->State() == cases::CaseLibraryState::kCancelled) {
    text = QStringLiteral("案例库未打开：没有输入密码。\n%1")
               .arg(QString::fromStdString(library_->Path().string()));
  } else if (library_->Error()) {
    text = QStringLiteral("案例库无法打开：%1\n%2")
               .arg(QString::fromStdString(library_->Error()->Message()),
                    QString::fromStdString(library_->Error()->Path().string()));
  } else {
    text = QStringLiteral("案例库无法打开。\n%1")
               .arg(QString::fromStdString(library_->Path().string()));
  }
  ui_->lblAnliError->setText(text);
  // Retry needs a library to reopen, so the button shows only when one exists.
  ui_->btnRetry->setVisible(library_ != nullptr);
  ui_->stkAnli->setCurrentIndex(kErrorPage);
}

void CaseTab::ShowMessage(const QString& text) {
  if (message_hook_)
    message_hook_(text);
  else
    ShowPlainMessage(this, text);
}

void CaseTab::Guard(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const std::exception& e) {
    NotifyChanged();
    ShowMessage(QString::fromStdString(e.what()));
  }
}

int CaseTab::CurrentRow() const {
  const int rows = model_->rowCount();
  if (rows == 0) return -1;
  const QModelIndex current = ui_->skDBGrid1->currentIndex();
  // With no current index, row 0 counts as current; the row is clamped into 0..rows−1.
  return current.isValid() ? std::clamp(current.row(), 0, rows - 1) : 0;
}

void CaseTab::SelectRow(int row) {
  const int rows = model_->rowCount();
  if (rows == 0) return;
  // Clamped, so that after deleting the last of 5 rows a request for row 4 selects the new last
  // row, 3.
  row = std::clamp(row, 0, rows - 1);
  const QModelIndex index = model_->index(row, 0);
  ui_->skDBGrid1->setCurrentIndex(index);
  ui_->skDBGrid1->selectRow(row);
  ui_->skDBGrid1->scrollTo(index);
}

void CaseTab::NotifyChanged() {
  // Taken before Reload, because resetting the model loses the view's current index.
  const int row = CurrentRow();
  model_->Reload();
  if (library_) ui_->btnShaiXuan->setText(Q(library_->FilterCaption()));
  SelectRow(row);
  emit casesChanged();
}

bool CaseTab::EditCase(cases::TAnliFormData& record) {
  if (edit_hook_) return edit_hook_(record);
  // window() is the top-level window that holds the tab, so the editor opens over it.
  return CaseWindow::EditCase(window(), record);
}

bool CaseTab::ConfirmDelete() {
  if (confirm_hook_) return confirm_hook_();
  QMessageBox box(QMessageBox::Warning, QStringLiteral("删除"),
                  QStringLiteral("您确定要删除当前数据吗？此操作无法恢复。"), QMessageBox::NoButton,
                  this);
  QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
  // Enter and Escape both choose 否, so deleting takes an explicit click on 是.
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  box.exec();
  // Any other way of closing the box counts as no.
  return box.clickedButton() == yes;
}

void CaseTab::AddCase(bool with_text) {
  cases::CaseLibrary* library = Library();
  // Without a chart source there is no record to start from, so 添加 does nothing.
  if (library == nullptr || !chart_source_) return;
  Guard([&] {
    cases::TAnliFormData record = chart_source_(with_text);
    // Cancelling the editor leaves the library untouched and skips the reload.
    if (!EditCase(record)) return;
    // Add returns the row the new case now stands at; it is selected after NotifyChanged has
    // restored the old current row.
    const int row = library->Add(record);
    NotifyChanged();
    SelectRow(row);
  });
}

void CaseTab::DeleteCase() {
  cases::CaseLibrary* library = Library();
  const int row = CurrentRow();
  if (library == nullptr || row < 0) return;
  // Asked outside Guard: a refusal changes nothing and reloads nothing.
  if (!ConfirmDelete()) return;
  Guard([&] {
    library->Delete(row);
    NotifyChanged();
    // The same row number now holds the next case; on the last row SelectRow clamps to the new
    // last one.
    SelectRow(row);
  });
}

void CaseTab::ModifyCase(int row) {
  cases::CaseLibrary* library = Library();
  // The row is checked against the model, since both double-clicks and the analysis window pass in
  // view rows.
  if (library == nullptr || row < 0 || row >= model_->rowCount()) return;
  Guard([&] {
    cases::TAnliFormData record = library->Record(row);
    if (!EditCase(record)) return;
    // Modify returns where the case stands afterwards, which may differ from row.
    const int at = library->Modify(row, record);
    NotifyChanged();
    SelectRow(at);
  });
}

void CaseTab::ToggleFilter() {
  cases::CaseLibrary* library = Library();
  const int row = CurrentRow();
  if (library == nullptr || row < 0) return;
  Guard([&] {
    library->ToggleFilter(row);
    // Read before NotifyChanged, which would otherwise restore the row current before the toggle.
    const int at = library->CurrentRow();
    NotifyChanged();
    SelectRow(at);
  });
}

CaseTab* InstallCaseTab(MainWindow& window, const std::string& data_dir_option) {
  Ui::frmMain& f = window.form();
  auto* tab = new CaseTab(f.tsAnli);
  // The placeholder is deleted and its pointer cleared, so the form keeps no dangling pointer.
  delete f.lblAnliPlaceholder;
  f.lblAnliPlaceholder = nullptr;
  f.layAnli->addWidget(tab);
  // The tab's messages go through the main window's own message path.
  tab->SetMessageHook([&window](const QString& text) { window.ShowMessage(text.toStdString()); });
  tab->SetChartSource([&window](bool with_text) {
    // The chart and settings are read when the source is called, so each new case takes the chart
    // shown at that moment.
    return cases::NewCaseFromChart(window.chart(), with_text, window.model().settings().StyleBodyID,
                                   window.model().text_options());
  });

  std::filesystem::path data_directory;
  try {
    data_directory = platform::DataDirectory(data_dir_option);
  } catch (const std::exception& e) {
    // data_directory stays empty, and the tab shows the reason while the chart page goes on
    // working.
    tab->ShowUnavailable(QString::fromStdString(e.what()));
  }
  // The result is not checked: on failure the tab's error page already says why.
  if (!data_directory.empty()) tab->OpenLibrary(data_directory / cases::kCaseFileName);

  // 保存 is enabled even without a library; a click then repeats the error page's text.
  f.btnSave->setEnabled(true);
  QObject::connect(f.btnSave, &QPushButton::clicked, tab, [tab, &window] {
    if (tab->Library() == nullptr) {
      window.ShowMessage(tab->form().lblAnliError->text().toStdString());
      return;
    }
    tab->AddCase(true);
  });
  f.btnFenxi->setEnabled(true);
  // data_directory is copied into the lambda and is empty when unavailable. Each click builds a
  // new modal dialog on the stack, and an exception thrown while building or running it is
  // reported instead.
  QObject::connect(f.btnFenxi, &QPushButton::clicked, tab, [tab, &window, data_directory] {
    try {
      AnalysisDialog dialog(
          *tab, cases::FindReferenceLibrary(data_directory, platform::ProgramDirectory()),
          cases::AnalysisChartOf(window.chart()), &window);
      dialog.SetMessageHook(
          [&window](const QString& text) { window.ShowMessage(text.toStdString()); });
      dialog.exec();
    } catch (const std::exception& e) {
      window.ShowMessage(e.what());
    }
  });
  return tab;
}

}  // namespace dlr::ui
