/*
 * Implements the case editor dialog. It fills the day-pillar and branch combo boxes and loads a
 * record through cases::CaseForm. On OK it reads the controls back into a CaseForm, whose Validate
 * decides whether the dialog may close. EditCase runs the whole round trip modally and writes the
 * record only when accepted. Line ends are converted both ways, between the stored CR LF and the
 * editor's bare LF.
 */
#include "ui/case_window.h"

#include <QPushButton>

#include "ui/application.h"
#include "ui/main_window.h"
#include "ui_case_window.h"

namespace dlr::ui {
namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Items are appended in list order, so a combo index is the item's index in the given list, which
// RiIndex and GanIndex are set against.
void Fill(QComboBox* combo, const std::vector<std::string>& items) {
  for (const std::string& item : items) combo->addItem(Q(item));
}

}  // namespace

CaseWindow::CaseWindow(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TfrmAnli>()) {
  ui_->setupUi(this);
  Fill(ui_->cbRi, cases::PillarItems());
  Fill(ui_->cbGan, cases::BranchItems());
  QFont memo_font = MainWindow::ChartFont();
  ui_->memText->setFont(memo_font);
  connect(ui_->skButton8, &QPushButton::clicked, this, &CaseWindow::accept);
  connect(ui_->skButton1, &QPushButton::clicked, this, &CaseWindow::reject);
  // A new window: the first pillar, no branch.
  const cases::CaseForm fresh;
  ui_->cbRi->setCurrentIndex(fresh.RiIndex());
  ui_->cbGan->setCurrentIndex(fresh.GanIndex());
}

CaseWindow::~CaseWindow() = default;

void CaseWindow::SetData(const cases::TAnliFormData& record) {
  cases::CaseForm form;
  // CaseForm turns the record into combo indices and texts, which are then put into the controls.
  form.SetData(record);
  ui_->cbRi->setCurrentIndex(form.RiIndex());
  ui_->cbGan->setCurrentIndex(form.GanIndex());
  ui_->edtTitle->setText(Q(form.Title()));
  // Stored text ends its lines with CR LF; the editor keeps bare line feeds.
  QString text = Q(form.Text());
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  ui_->memText->setPlainText(text);
}

cases::CaseForm CaseWindow::ReadForm() const {
  cases::CaseForm form;
  form.SetRiIndex(ui_->cbRi->currentIndex());
  form.SetGanIndex(ui_->cbGan->currentIndex());
  form.SetTitle(ui_->edtTitle->text().toStdString());
  QString text = ui_->memText->toPlainText();
  // Undoes SetData's conversion: "a\nb" in the editor is stored as "a\r\nb".
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  form.SetText(text.toStdString());
  return form;
}

cases::TAnliFormData CaseWindow::GetData() const {
  return ReadForm().GetData();
}

QWidget* CaseWindow::Control(cases::CaseFormControl control) const {
  switch (control) {
    case cases::CaseFormControl::cbRi:
      return ui_->cbRi;
    case cases::CaseFormControl::cbGan:
      return ui_->cbGan;
    case cases::CaseFormControl::edtTitle:
      return ui_->edtTitle;
    case cases::CaseFormControl::memText:
      return ui_->memText;
  }
  return nullptr;
}

void CaseWindow::accept() {
  // The form is read as GetData reads it and checked before closing; a problem carries its message
  // and the control to focus.
  if (const std::optional<cases::CaseFormProblem> problem = ReadForm().Validate()) {
    if (message_hook_)
      message_hook_(Q(problem->Message));
    else
      ShowPlainMessage(this, Q(problem->Message));
    // The dialog stays open with focus on the control the problem names.
    Control(problem->Focus)->setFocus(Qt::OtherFocusReason);
    return;
  }
  QDialog::accept();
}

bool CaseWindow::EditCase(QWidget* parent, cases::TAnliFormData& record) {
  CaseWindow window(parent);
  window.SetData(record);
  window.setWindowState(window.windowState() | Qt::WindowMaximized);
  // Cancel or the close box leaves record unchanged and returns false.
  if (window.exec() != QDialog::Accepted) return false;
  record = window.GetData();
  return true;
}

}  // namespace dlr::ui
