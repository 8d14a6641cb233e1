// The case page "案例" of the main window: the case list (a table view over CaseTableModel,
// whole rows selected, double-click = 修改) with the buttons 添加 / 删除 / 修改 / 筛选, and in
// place of the list, when the case library cannot be opened (missing data directory, a locked
// or damaged Anli.dat, a cancelled password), the reason with the file's path and a retry
// button. The chart functions never depend on it.
//
// The tab owns the store session and the case library; the analysis window borrows both.
// Every operation writes through the library at once and then reloads the list; an error of
// the store is shown in the message box ("<path>: <message>") and the list shows the file as
// it is. The chart's data for a new case comes from a source the main window sets.
//
// InstallCaseTab puts the tab into a main window's case page and connects the chart page's
// 保存 (a new case with the chart text) and 分析 (the analysis window).
//
// User-interface thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "cases/case_library.h"
#include "tablestore/dataset/session.h"

namespace Ui {
class CaseTab;
}

namespace dlr::ui {

class CaseTableModel;
class MainWindow;

class CaseTab : public QWidget {
  Q_OBJECT

 public:
  explicit CaseTab(QWidget* parent = nullptr);
  ~CaseTab() override;

  // Opens the case library `file` (created empty, with its directory, when missing); the list
  // shows it, or the error page says why not. True when open.
  bool OpenLibrary(const std::filesystem::path& file);
  // Shows the error page with `reason` when no file can be named at all.
  void ShowUnavailable(const QString& reason);
  // Opens the library again after a failure (the retry button).
  bool Retry();

  // The open library, null while it is not open.
  cases::CaseLibrary* Library();
  store::TStoreSession& Session() { return session_; }

  // The record a new case starts from, with the chart text when with_text is set.
  void SetChartSource(std::function<cases::TAnliFormData(bool with_text)> source) {
    chart_source_ = std::move(source);
  }

  // The operations of the page; each does nothing without an open library, and 删除 / 修改 /
  // 筛选 nothing on an empty list.
  void AddCase(bool with_text);
  void DeleteCase();
  void ModifyCase(int row);
  void ToggleFilter();
  // The row of the current case, -1 when the list is empty.
  int CurrentRow() const;
  void SelectRow(int row);

  // Reloads the list (and every list connected to casesChanged) after a change of the library.
  void NotifyChanged();

  // Replacements of the modal windows (tests, automation); null restores the real ones.
  void SetEditHook(std::function<bool(cases::TAnliFormData&)> hook) {
    edit_hook_ = std::move(hook);
  }
  void SetConfirmHook(std::function<bool()> hook) { confirm_hook_ = std::move(hook); }
  void SetMessageHook(std::function<void(const QString&)> hook) { message_hook_ = std::move(hook); }
  // The password prompt used by the next open; null restores the "Database Login" dialog.
  void SetPasswordPrompt(cases::CasePasswordPrompt* prompt) { prompt_ = prompt; }

  Ui::CaseTab& form() { return *ui_; }
  CaseTableModel& model() { return *model_; }

  void ShowMessage(const QString& text);

 signals:
  void casesChanged();

 private:
  bool EditCase(cases::TAnliFormData& data);
  bool ConfirmDelete();
  void ShowState();
  void Guard(const std::function<void()>& operation);

  std::unique_ptr<Ui::CaseTab> ui_;
  store::TStoreSession session_;
  std::unique_ptr<cases::CaseLibrary> library_;
  std::unique_ptr<cases::CasePasswordPrompt> login_;
  cases::CasePasswordPrompt* prompt_ = nullptr;
  CaseTableModel* model_ = nullptr;
  std::function<cases::TAnliFormData(bool)> chart_source_;
  std::function<bool(cases::TAnliFormData&)> edit_hook_;
  std::function<bool()> confirm_hook_;
  std::function<void(const QString&)> message_hook_;
};

// Puts a case tab into the case page of `window`, opens the case library of the data directory
// (--data-dir value `data_dir_option`, else the usual rules) and enables the chart page's 保存
// and 分析. The tab belongs to the window.
CaseTab* InstallCaseTab(MainWindow& window, const std::string& data_dir_option);

}  // namespace dlr::ui
