// The "Database Login" dialog: asked for the password of an encrypted case file. It shows the
// file ("Database:", read-only) and a masked "Password:" edit with "&OK" and "&Cancel"; after a
// wrong password it says "Access denied" above the buttons and asks again.
//
// LoginPrompt is the case library's password prompt that runs this dialog. User-interface
// thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "cases/case_library.h"

namespace Ui {
class LoginDialog;
}

namespace dlr::ui {

class LoginDialog : public QDialog {
  Q_OBJECT

 public:
  explicit LoginDialog(QWidget* parent = nullptr);
  ~LoginDialog() override;

  void SetDatabase(const QString& name);
  // Shows or hides the note that the last password was wrong.
  void SetRetry(bool retry);
  QString Password() const;

  Ui::LoginDialog& form() { return *ui_; }

 private:
  std::unique_ptr<Ui::LoginDialog> ui_;
};

class LoginPrompt : public cases::CasePasswordPrompt {
 public:
  explicit LoginPrompt(QWidget* parent) : parent_(parent) {}
  std::optional<std::string> AskPassword(const std::filesystem::path& file, bool retry) override;

 private:
  QWidget* parent_;
};

}  // namespace dlr::ui
