// The analysis window TfrmFenxi "分析": the heading of the chart (lblJu), the reference text of
// its day pillar and course (skDBMemo1), and beside it "相关案例", the case list of the case tab
// narrowed to the chart's day pillar and branch over the day stem (skDBGrid1, double-click =
// 修改). Closing it, by 关闭 or the close box, switches the case list's filtering off.
//
// The window maps its controls onto cases::AnalysisWindow; a failure while showing names the
// store's message and the file's path in the message box, and the window stays open with what
// it could show. The case tab (and so its session and library) outlives the window.
// User-interface thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

#include "cases/analysis.h"

namespace Ui {
class TfrmFenxi;
}

namespace dlr::ui {

class CaseTab;
class CaseTableModel;

class AnalysisDialog : public QDialog {
  Q_OBJECT

 public:
  AnalysisDialog(CaseTab& cases, const std::filesystem::path& reference_file,
                 const cases::AnalysisChart& chart, QWidget* parent = nullptr);
  ~AnalysisDialog() override;

  Ui::TfrmFenxi& form() { return *ui_; }
  const cases::AnalysisWindow& window() const { return window_; }

  // Replaces the modal message box (tests); null restores it.
  void SetMessageHook(std::function<void(const QString&)> hook) { message_hook_ = std::move(hook); }

  // Fills the window from the library (done on the first show).
  void ShowAnalysis();

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<Ui::TfrmFenxi> ui_;
  CaseTab& cases_;
  cases::AnalysisWindow window_;
  CaseTableModel* model_ = nullptr;
  bool shown_ = false;
  bool closed_ = false;
  std::function<void(const QString&)> message_hook_;
};

}  // namespace dlr::ui
