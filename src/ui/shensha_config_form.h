// The selection dialog 定制神煞 (frmShenShaConfig): a check list of the 137 items of the rule
// table, 确定 and 取消. One instance is made at start-up and reused; each opening rebuilds the list
// from the selection file.
//
// 确定 writes the checked items to the file; when that fails the message naming the file is shown
// and the dialog stays open with the user's choice, and the old file is kept. An unreadable file
// is reported when the dialog opens, and the list opens as if there were none. The messages go
// through ShowMessage (a message box "提示" by default), which tests replace. GUI thread only.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "readings/shensha_selection.h"

namespace Ui {
class frmShenShaConfig;
}

namespace dlr::ui {

class TfrmShenShaConfig : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmShenShaConfig(QWidget* parent = nullptr);
  ~TfrmShenShaConfig() override;

  // The whole cycle: rebuild the list from the file, show modally, save on 确定. True when a new
  // selection was written.
  bool Execute(const std::filesystem::path& selection_file);

  // Rebuilds the list from the file without showing the dialog.
  void Open(const std::filesystem::path& selection_file);

  // The items as they stand in the list now.
  std::vector<readings::ShenShaItem> Items() const;

  // Writes the selection; closes the dialog only when that succeeded.
  void accept() override;

  std::function<void(const QString& message)> ShowMessage;

 private:
  std::unique_ptr<Ui::frmShenShaConfig> ui_;
  std::filesystem::path selection_file_;
};

}  // namespace dlr::ui
