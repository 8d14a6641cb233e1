// The lot window 抽签 (frmQian): twelve face-down sticks carrying twelve consecutive branches from
// the spun value; pressing a stick reveals its branch and reports it (the main window recasts at
// that double hour), releasing it closes the window.
//
// The sticks are made when the window is first shown, 18 x 64 pixels at left 10, 30, ..., 230,
// each with the accessible name 签1 ... 签12 from left to right, so that a keyboard (Space) or an
// accessibility tool can draw one. GUI thread only.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

class QPushButton;

namespace Ui {
class frmQian;
}

namespace dlr::ui {

class TfrmQian : public QDialog {
  Q_OBJECT
 public:
  // spun: the spun branch number 1..12 sampled as the window opens.
  explicit TfrmQian(int spun, QWidget* parent = nullptr);
  ~TfrmQian() override;

  const std::vector<QPushButton*>& Sticks() const { return sticks_; }

 signals:
  // A stick went down on this branch number (1..12).
  void Drawn(int branch);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void QianDown(QPushButton* stick);

  std::unique_ptr<Ui::frmQian> ui_;
  int spun_;
  std::vector<QPushButton*> sticks_;
};

}  // namespace dlr::ui
