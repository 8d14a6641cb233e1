/*
 * Sets up the application object: its names, the desktop file name, the icon and a Chinese default
 * locale. It also wraps event delivery, so an exception thrown from any handler ends in
 * ShowPlainMessage instead of leaving the event loop.
 */
#include "ui/application.h"

#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <exception>

namespace dlr::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setOrganizationName(QStringLiteral("qvrn"));
  setApplicationName(QStringLiteral("Varnel大六壬"));
  // No display name: Qt would append it to every window title on X11 ("… — Varnel大六壬").
  setApplicationVersion(QStringLiteral("5.30"));
  setDesktopFileName(QStringLiteral("dlr-gui"));
  setWindowIcon(ProgramIcon());
  // A Chinese program: month and weekday names of the calendar in Chinese whatever the locale.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    // activeWindow can be null when no window of the program is active; the box then has no
    // parent.
    ShowPlainMessage(activeWindow(), QString::fromUtf8(e.what()));
  } catch (...) {
    ShowPlainMessage(activeWindow(), QStringLiteral("未知错误"));
  }
  // After an exception the event counts as not handled, and false goes back to the caller.
  return false;
}

// Draws each listed size on a 64-unit canvas scaled to the pixmap, for example by 0.25 for 16 px,
// so every size shows the same shapes. QIcon then picks the nearest pixmap for each use.
QIcon Application::ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined; the transparent fill keeps the corners outside the
    // rounded square see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    // The same drawing as dlr-gui.svg.
    QPainterPath background;
    background.addRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.fillPath(background, QColor(0x8B, 0x1E, 0x1E));
    const QColor gold(0xF2, 0xC9, 0x4C);
    p.setPen(QPen(gold, 4));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(14, 14, 36, 36));
    p.setPen(QPen(gold, 3));
    p.drawEllipse(QRectF(21, 21, 22, 22));
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    p.drawEllipse(QRectF(28.5, 28.5, 7, 7));
    icon.addPixmap(pixmap);
  }
  return icon;
}

// The one button is added with its own caption, so it reads 确定 whatever Qt's translation; exec
// returns when it is pressed or the box is closed.
void ShowPlainMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::NoButton,
                  parent);
  box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
  box.exec();
}

}  // namespace dlr::ui
