// Plugs the ways of getting a chart out of the main window into it: 复制, the chat paste on the
// global hot key Ctrl+Alt+M, the context menu's pictures, the lot window (抽签), the shen-sha list
// (神煞) with its selection dialog, and the paste's help (聊天室贴盘说明).
//
// It enables those buttons and leaves the others alone. The hot key is held from construction
// until the window closes; where the desktop has none (Wayland), the settings page says so in
// the paste's group. The spun value of the lot is sampled from a monotonic clock started with
// the window. The shen-sha selection is the file 004.dat in the program's data directory. Made
// once per window, owned by it; user-interface thread only.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <filesystem>
#include <memory>

namespace dlr::ui {

class MainWindow;
class ChartExport;
class GlobalHotKey;
class KeySynthesizer;
class PictureMenu;
class SystemClipboard;
class TfrmShenShaConfig;

class MainWindowExport : public QObject {
  Q_OBJECT
 public:
  // selection_file: where the shen-sha selection is kept; empty for 004.dat in the data
  // directory.
  explicit MainWindowExport(MainWindow& window, std::filesystem::path selection_file = {});
  ~MainWindowExport() override;

  ChartExport& Export() { return *export_; }
  PictureMenu& Pictures() { return *pictures_; }
  GlobalHotKey* HotKey() { return hot_key_.get(); }

  // The button handlers.
  void btnQianClick();
  void btnShenshaClick();
  void btnChatClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::filesystem::path SelectionFile();

  MainWindow& window_;
  std::filesystem::path selection_file_;
  std::unique_ptr<SystemClipboard> clipboard_;
  std::unique_ptr<KeySynthesizer> keys_;
  std::unique_ptr<GlobalHotKey> hot_key_;
  ChartExport* export_;
  PictureMenu* pictures_;
  TfrmShenShaConfig* shensha_config_;
  QElapsedTimer lot_clock_;
};

}  // namespace dlr::ui
