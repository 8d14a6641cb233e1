#include "ui/course_explanation_window.h"

#include <QCheckBox>
#include <QPushButton>

#include "ui/main_window.h"
#include "ui_course_explanation_window.h"
#include "ui_main_window.h"

namespace dlr::ui {

CourseExplanationWindow::CourseExplanationWindow(MainWindow& window)
    : QDialog(&window), ui_(std::make_unique<Ui::frmKeTiShuoMing>()), window_(window) {
  ui_->setupUi(this);
  // The note names branches and stems one after the other: the chart's own face keeps them
  // aligned with the memo.
  ui_->memoShuoMing->setFont(MainWindow::ChartFont());
  connect(ui_->cbVariants, &QCheckBox::toggled, this, &CourseExplanationWindow::Refresh);
  connect(&window, &MainWindow::chartShown, this, [this] {
    // A hidden window is brought up to date when it is shown again.
    if (isVisible()) Refresh();
  });
}

CourseExplanationWindow::~CourseExplanationWindow() = default;

void CourseExplanationWindow::Refresh() {
  const QString text =
      QString::fromStdString(text_.Compose(window_.chart(), ui_->cbVariants->isChecked()));
  if (ui_->memoShuoMing->toPlainText() != text) ui_->memoShuoMing->setPlainText(text);
}

void CourseExplanationWindow::showEvent(QShowEvent* event) {
  Refresh();
  QDialog::showEvent(event);
}

void AttachCourseExplanation(MainWindow& window) {
  QObject::connect(window.form().lblKege, &QPushButton::clicked, &window, [&window] {
    auto* shown = window.findChild<CourseExplanationWindow*>();
    if (shown == nullptr) shown = new CourseExplanationWindow(window);
    shown->show();
    shown->raise();
    shown->activateWindow();
  });
}

}  // namespace dlr::ui
