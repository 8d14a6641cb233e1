/*
 * Builds the analysis window over a cases::AnalysisWindow. The constructor sets up the fonts and a
 * title-only case list over the case tab's library. The first show fills the heading, the text and
 * the related cases, and closing hands back once. The window's ShowRelatedCases and Close change
 * what the shared library shows, so each is followed by the tab's NotifyChanged, whose
 * casesChanged signal also reloads this window's list. An error the window recorded while showing
 * goes to the message hook or the plain message box, and the window stays open.
 */
#include "ui/analysis_dialog.h"

#include <QHeaderView>
#include <QPushButton>

#include "ui/application.h"
#include "ui/case_tab.h"
#include "ui/case_table_model.h"
#include "ui/main_window.h"
#include "ui_analysis_dialog.h"

namespace dlr::ui {
namespace {

// Width of the only column, the title; the grid's minimum width adds 24 to it.
constexpr int kTitleWidth = 260;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

AnalysisDialog::AnalysisDialog(CaseTab& cases, const std::filesystem::path& reference_file,
                               const cases::AnalysisChart& chart, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::TfrmFenxi>()),
      cases_(cases),
      window_(cases.Session(), reference_file, cases.Library(), chart) {
  ui_->setupUi(this);
  QFont heading = MainWindow::ChartFont();
  heading.setBold(true);
  ui_->lblJu->setFont(heading);
  ui_->skDBMemo1->setFont(MainWindow::ChartFont());

  model_ = new CaseTableModel(cases.Library(), {CaseTableModel::Column::kTitle}, this);
  ui_->skDBGrid1->setModel(model_);
  ui_->skDBGrid1->verticalHeader()->hide();
  ui_->skDBGrid1->setColumnWidth(0, kTitleWidth);
  ui_->skDBGrid1->setMinimumWidth(kTitleWidth + 24);
  // The tab emits casesChanged after each change, including the NotifyChanged calls below, so this
  // list reloads with the tab's.
  connect(&cases, &CaseTab::casesChanged, model_, &CaseTableModel::Reload);
  connect(ui_->skDBGrid1, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) {
            // This model reads the same library the tab shows, so the row number passes straight
            // to the tab's 修改.
            if (index.isValid()) cases_.ModifyCase(index.row());
          });
  connect(ui_->skButton1, &QPushButton::clicked, this, &QDialog::accept);
}

AnalysisDialog::~AnalysisDialog() = default;

void AnalysisDialog::ShowAnalysis() {
  // Set first, so the show event does nothing more when ShowAnalysis was already called before
  // showing.
  shown_ = true;
  window_.ShowEntry();
  ui_->lblJu->setText(Q(window_.Heading()));
  ui_->lblJu->setAccessibleName(Q(window_.Heading()));
  QString text = Q(window_.Text());
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  ui_->skDBMemo1->setPlainText(text);
  window_.ShowRelatedCases();
  // The related cases change the library's rows, so the tab and, through casesChanged, this
  // window's list reload.
  cases_.NotifyChanged();
  // Whatever could be shown stays in place; the error is reported only afterwards.
  if (window_.Error()) {
    const QString message = Q(window_.Error()->what());
    if (message_hook_)
      message_hook_(message);
    else
      ShowPlainMessage(this, message);
  }
}

void AnalysisDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!shown_) ShowAnalysis();
}

void AnalysisDialog::done(int result) {
  // done can be reached more than once; closed_ limits Close and the reload to the first call.
  if (!closed_) {
    closed_ = true;
    window_.Close();
    cases_.NotifyChanged();
  }
  QDialog::done(result);
}

}  // namespace dlr::ui
