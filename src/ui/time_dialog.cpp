/*
 * A fixed-size modal dialog of four combo boxes for year, month, day and hour, set and read as
 * item indices through TimeDialogChoice.
 */
#include "ui/time_dialog.h"

#include "ui_time_dialog.h"

namespace dlr::ui {

TimeDialog::TimeDialog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::frmTime>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  ui_->btnOK->setDefault(true);
  connect(ui_->btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The layout fixes the window at its size hint, so it cannot be resized.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TimeDialog::~TimeDialog() = default;

void TimeDialog::SetChoice(const TimeDialogChoice& choice) {
  ui_->cbYear->setCurrentIndex(choice.cbYear);
  ui_->cbMonth->setCurrentIndex(choice.cbMonth);
  ui_->cbDay->setCurrentIndex(choice.cbDay);
  ui_->cbHour->setCurrentIndex(choice.cbHour);
}

TimeDialogChoice TimeDialog::Choice() const {
  // The year index is found from the shown text: the first item with that text, or -1 when none
  // has it.
  return {ui_->cbYear->findText(ui_->cbYear->currentText()), ui_->cbMonth->currentIndex(),
          ui_->cbDay->currentIndex(), ui_->cbHour->currentIndex()};
}

}  // namespace dlr::ui
