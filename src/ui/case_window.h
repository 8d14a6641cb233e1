// The case window TfrmAnli "案例": the day pillar, the branch over the day stem, the title and
// the text of one case, opened maximised and modal. The window maps its controls onto
// cases::CaseForm, which holds the checks run on "保存" (message box "提示", focus moved to
// the control at fault, window kept open); "取消" and the close box cancel.
//
// User-interface thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "cases/case_form.h"

namespace Ui {
class TfrmAnli;
}

namespace dlr::ui {

class CaseWindow : public QDialog {
  Q_OBJECT

 public:
  explicit CaseWindow(QWidget* parent = nullptr);
  ~CaseWindow() override;

  void SetData(const cases::TAnliFormData& record);
  cases::TAnliFormData GetData() const;

  // Replaces the modal message box of the checks (tests); null restores it.
  void SetMessageHook(std::function<void(const QString&)> hook) { message_hook_ = std::move(hook); }

  Ui::TfrmAnli& form() { return *ui_; }

  // EditCase: shows the window on `record`; on OK copies the controls back into it. True exactly
  // when the window closed with OK.
  static bool EditCase(QWidget* parent, cases::TAnliFormData& record);

 public slots:
  void accept() override;

 private:
  cases::CaseForm ReadForm() const;
  QWidget* Control(cases::CaseFormControl control) const;

  std::unique_ptr<Ui::TfrmAnli> ui_;
  std::function<void(const QString&)> message_hook_;
};

}  // namespace dlr::ui
