// The exact-time dialog "精确计时": four combo boxes for year, month, day and hour. It has no
// behaviour of its own; the main window fills it, shows it modally and reads it back.
#pragma once

#include <QDialog>
#include <memory>

#include "ui/model/main_window_model.h"

namespace Ui {
class frmTime;
}

namespace dlr::ui {

class TimeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TimeDialog(QWidget* parent = nullptr);
  ~TimeDialog() override;

  void SetChoice(const TimeDialogChoice& choice);
  // The chosen items; a year typed that matches no item gives index -1.
  TimeDialogChoice Choice() const;
  Ui::frmTime& form() { return *ui_; }

 private:
  std::unique_ptr<Ui::frmTime> ui_;
};

}  // namespace dlr::ui
