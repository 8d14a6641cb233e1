// The window's context menu with "保存窗体为图片" and "保存六壬课为图片": the save dialog, then the
// picture of the window or of the chart memo written to the chosen file.
//
// The dialog opens once the menu has closed, and the picture is taken once the dialog has closed
// too, rendered from the widget (not copied from the screen), so neither shows in it. A file that
// cannot be written is reported once, through ShowMessage (a message box "提示" by default). The
// window and the memo must outlive this object. GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "ui/model/picture_capture.h"

class QMenu;
class QWidget;

namespace dlr::ui {

class PictureMenu : public QObject {
  Q_OBJECT
 public:
  // Gives window a context menu (on a right click anywhere in it) with the two items.
  PictureMenu(QWidget& window, QWidget& memo);

  QMenu& Menu() { return *menu_; }

  // N1Click: asks for the file (filters "位图(*.bmp)" and "PNG 图像(*.png)", confirming an
  // overwrite), then saves after the dialog has closed.
  void N1Click(int tag);

  // The picture request without the dialog: saves after control returns to the event loop.
  void Request(PictureRequest request);

  // How the file name is asked: returns the chosen path (empty when cancelled) and sets the
  // filter chosen. Replaceable for tests.
  std::function<QString(QString& selected_filter)> AskFileName;
  std::function<void(const QString& message)> ShowMessage;

 signals:
  void Saved(const QString& path);

 private:
  void tmrImageTimer();

  QWidget& window_;
  QWidget& memo_;
  QMenu* menu_;
  PendingPicture pending_;
};

}  // namespace dlr::ui
