// The main window frmMain: the chart page with the casting tabs, the natal groups and the row of
// chart buttons; the settings page; the case page and the about page. The window only maps its
// controls to MainWindowModel and shows the model's state back; every handler's effect lives in
// the model.
//
// For the parts that plug into the window (copy, chat paste, pictures, the lot and shen-sha
// windows, the case library): model() gives the state and the current chart, form() the
// controls (the buttons 神煞 / 复制 / 保存 / 分析 / 抽签 are disabled until someone connects
// them), Run() calls a model handler the way the window's own controls do and refreshes the
// display, and chartShown() is emitted after every refresh.
//
// Controls set from code never fire their handlers (signals are blocked while the window shows
// the model's state). An exception from a handler is shown in the message box and the window
// goes on with the chart it had. One window per program; user-interface thread only.
#pragma once

#include <QMainWindow>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "ui/model/main_window_model.h"

namespace Ui {
class frmMain;
}
class QButtonGroup;
class QComboBox;

namespace dlr::ui {

class MainWindow : public QMainWindow, public MainWindowView {
  Q_OBJECT

 public:
  // Creates the window and runs the model's start-up (settings, first cast) for moment `now`.
  // `store` is not owned and may be null (settings kept in memory only).
  MainWindow(SettingsStore* store, calendar::TDateTime now, QWidget* parent = nullptr);
  ~MainWindow() override;

  MainWindowModel& model() { return model_; }
  const engine::T6r& chart() const { return model_.DlrKe(); }
  Ui::frmMain& form() { return *ui_; }

  // Runs `handler` (usually a model handler), shows an escaping error in the message box, then
  // shows the model's state.
  void Run(const std::function<void()>& handler);
  // Shows the model's state in the controls without firing their handlers.
  void Refresh();

  // MainWindowView.
  void ShowMessage(const std::string& text) override;
  void SetStayOnTop(bool on) override;

  // Replaces the modal message box (tests and automation); null restores the box.
  void SetMessageHook(std::function<void(const QString&)> hook) { message_hook_ = std::move(hook); }
  // Replaces the exact-time dialog's modal run: the hook gets the preset and returns the choice,
  // or nothing for Cancel. Null restores the dialog.
  void SetTimeDialogHook(
      std::function<std::optional<TimeDialogChoice>(const TimeDialogChoice&)> hook) {
    time_dialog_hook_ = std::move(hook);
  }

  // The memo's font: a monospaced CJK face, an ideograph two ASCII widths wide.
  static QFont ChartFont();

 signals:
  void chartShown();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetForm();
  void Connect();
  void ConnectCombo(QComboBox* combo, const std::function<void(int)>& handler);
  void SpeedButton1Click();
  void pcMainChange(int index);
  void ShowError(const std::exception& e);

  std::unique_ptr<Ui::frmMain> ui_;
  MainWindowModel model_;
  QButtonGroup* rgHead_ = nullptr;
  QButtonGroup* rgBody_ = nullptr;
  QButtonGroup* rgShehai_ = nullptr;
  QButtonGroup* rgGuiren_ = nullptr;
  bool shown_ = false;
  std::string shown_memo_;
  std::optional<GeneralTabState> shown_general_;
  std::optional<AdvancedTabState> shown_advanced_;
  std::optional<NatalState> shown_natal_;
  std::function<void(const QString&)> message_hook_;
  std::function<std::optional<TimeDialogChoice>(const TimeDialogChoice&)> time_dialog_hook_;
};

}  // namespace dlr::ui
