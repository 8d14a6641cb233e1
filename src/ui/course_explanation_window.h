// The window 课体说明: why the chart on show in the main window has its three transmissions, in
// the words of the command line's explanation, and with the check box 对照另一涉害法与另一贵人表
// what the other 涉害 rule and the other noble table give.
//
// AttachCourseExplanation makes the main window's course-name line (lblKege) open the window:
// a click, Space on the focused line, or an accessibility tool's Press. There is one window per
// main window, made on first use and owned by it; while it is visible it follows every cast
// (MainWindow::chartShown). The text is composed by CourseExplanationText (ui/model), the
// window only shows it. User-interface thread only.
#pragma once

#include <QDialog>
#include <memory>

#include "ui/model/course_explanation_text.h"

namespace Ui {
class frmKeTiShuoMing;
}

namespace dlr::ui {

class MainWindow;

class CourseExplanationWindow : public QDialog {
  Q_OBJECT
 public:
  // A modeless window over `window`'s chart, owned by `window`.
  explicit CourseExplanationWindow(MainWindow& window);
  ~CourseExplanationWindow() override;

  Ui::frmKeTiShuoMing& form() { return *ui_; }
  // Shows the explanation of the main window's current chart.
  void Refresh();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<Ui::frmKeTiShuoMing> ui_;
  MainWindow& window_;
  CourseExplanationText text_;
};

// Connects `window`'s course-name line to the explanation window.
void AttachCourseExplanation(MainWindow& window);

}  // namespace dlr::ui
