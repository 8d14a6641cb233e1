// The shen-sha list 神煞列表 (frmShenSha): the shen-sha of the chart at the moment the window
// opens, filtered by the user's selection; 设置 opens the selection dialog (the new selection
// shows the next time the list opens), 关闭 closes.
//
// The chart is read when the window is shown and not kept; the selection dialog is the program's
// one instance, passed in. An unreadable selection file is reported through ShowMessage and the
// whole list is shown. GUI thread only.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>

#include "calendar/moment.h"

namespace Ui {
class frmShenSha;
}

namespace dlr::ui {

class TfrmShenShaConfig;

class TfrmShenSha : public QDialog {
  Q_OBJECT
 public:
  TfrmShenSha(const calendar::TSSObject& chart, std::filesystem::path selection_file,
              TfrmShenShaConfig& config, QWidget* parent = nullptr);
  ~TfrmShenSha() override;

  // Opens the list for the chart modally; true when it was closed with 关闭.
  static bool ShowShenSha(const calendar::TSSObject& chart,
                          const std::filesystem::path& selection_file, TfrmShenShaConfig& config,
                          QWidget* parent);

  // The list's text as shown.
  QString ListText() const;

  std::function<void(const QString& message)> ShowMessage;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();

  std::unique_ptr<Ui::frmShenSha> ui_;
  const calendar::TSSObject& chart_;
  std::filesystem::path selection_file_;
  TfrmShenShaConfig& config_;
  bool shown_ = false;
};

}  // namespace dlr::ui
