/*
 * Shows the shen-sha list of a chart. On the first show, FormShow asks LoadShenShaList for the
 * chart's lines under the selection file and puts them in the memo, one per line. The window is
 * modal and lives only for the ShowShenSha call; its settings button runs the shared selection
 * dialog.
 */
#include "ui/shensha_form.h"

#include <QMessageBox>
#include <QTimer>
#include <utility>

#include "ui/model/shensha_windows.h"
#include "ui/shensha_config_form.h"
#include "ui_shensha_form.h"

namespace dlr::ui {

TfrmShenSha::TfrmShenSha(const calendar::TSSObject& chart, std::filesystem::path selection_file,
                         TfrmShenShaConfig& config, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::frmShenSha>()),
      chart_(chart),
      selection_file_(std::move(selection_file)),
      config_(config) {
  ui_->setupUi(this);
  connect(ui_->skButton1, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->skButton2, &QPushButton::clicked, this,
          [this] { config_.Execute(selection_file_); });
  ShowMessage = [this](const QString& message) {
    QMessageBox::warning(this, QStringLiteral("提示"), message);
  };
}

TfrmShenSha::~TfrmShenSha() = default;

bool TfrmShenSha::ShowShenSha(const calendar::TSSObject& chart,
                              const std::filesystem::path& selection_file,
                              TfrmShenShaConfig& config, QWidget* parent) {
  // The window lives on the stack, so it is destroyed when the call returns; closing it with
  // Escape rejects it and gives false.
  TfrmShenSha window(chart, selection_file, config, parent);
  return window.exec() == QDialog::Accepted;
}

QString TfrmShenSha::ListText() const {
  return ui_->skMemo1->toPlainText();
}

void TfrmShenSha::showEvent(QShowEvent* event) {
  // shown_ keeps the list from being rebuilt when the window is shown again.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
  QDialog::showEvent(event);
}

void TfrmShenSha::FormShow() {
  const ShenShaList list = LoadShenShaList(chart_, selection_file_);
  QStringList lines;
  for (const std::string& line : list.Lines) lines << QString::fromStdString(line);
  ui_->skMemo1->setPlainText(lines.join(QLatin1Char('\n')));
  ui_->skButton1->setFocus();
  if (!list.Error.empty()) {
    const QString message = QString::fromStdString(list.Error);
    // Deferred to the event loop so the message box stands over the open list.
    QTimer::singleShot(0, this, [this, message] { ShowMessage(message); });
  }
}

}  // namespace dlr::ui
