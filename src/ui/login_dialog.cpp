/*
 * Builds the password dialog and lets LoginPrompt run it once per question from the case library.
 * Each AskPassword makes a fresh dialog, fills in the file name and the retry note, and returns
 * the typed text only when the dialog is accepted.
 */
#include "ui/login_dialog.h"

#include <QPushButton>

#include "ui_login_dialog.h"

namespace dlr::ui {

LoginDialog::LoginDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::LoginDialog>()) {
  ui_->setupUi(this);
  // The access-denied note is drawn in red and stays hidden until SetRetry(true).
  QPalette palette = ui_->lblDenied->palette();
  palette.setColor(QPalette::WindowText, Qt::red);
  ui_->lblDenied->setPalette(palette);
  SetRetry(false);
  connect(ui_->btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ui_->edtPassword->setFocus();
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::SetDatabase(const QString& name) {
  ui_->edtDatabase->setText(name);
}

void LoginDialog::SetRetry(bool retry) {
  ui_->lblDenied->setVisible(retry);
}

QString LoginDialog::Password() const {
  return ui_->edtPassword->text();
}

std::optional<std::string> LoginPrompt::AskPassword(const std::filesystem::path& file, bool retry) {
  LoginDialog dialog(parent_);
  dialog.SetDatabase(QString::fromStdString(file.string()));
  dialog.SetRetry(retry);
  // Cancel, the close box or Escape give nullopt rather than an empty string, so an empty password
  // stays distinct from a cancel.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Password().toStdString();
}

}  // namespace dlr::ui
