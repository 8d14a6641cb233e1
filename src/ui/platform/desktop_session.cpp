/*
 * Tells which desktop platform Qt runs on and supplies the user's texts about the chat paste.
 * CurrentDesktop maps Qt's platform name to a DesktopKind, and ChatPasteUnavailableText turns that
 * kind into the reason shown when the paste cannot run, or empty text where it can.
 */
#include "ui/platform/desktop_session.h"

#include <QGuiApplication>

namespace dlr::ui {

DesktopKind CurrentDesktop() {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("xcb")) return DesktopKind::kX11;
  if (platform == QLatin1String("windows")) return DesktopKind::kWindows;
  // A prefix test, so every platform name that begins with wayland counts as Wayland.
  if (platform.startsWith(QLatin1String("wayland"))) return DesktopKind::kWayland;
  return DesktopKind::kOther;
}

QString ChatPasteUnavailableText(DesktopKind kind) {
  switch (kind) {
    case DesktopKind::kX11:
    case DesktopKind::kWindows:
      // Empty text means the hot key and the key strokes can be offered here.
      return {};
    case DesktopKind::kWayland:
      return QStringLiteral(
          "Wayland 桌面不允许程序注册全局热键或模拟按键，聊天室贴盘在此不可用。"
          "请用“复制”后在聊天窗口中粘贴，或在 X11 会话中运行本程序。");
    case DesktopKind::kOther:
      break;
  }
  return QStringLiteral("此显示环境没有全局热键和模拟按键，聊天室贴盘不可用。");
}

QString ChatPasteHelpText() {
  return QStringLiteral(
      "聊天室贴盘把当前六壬课逐行贴入聊天窗口的输入框：\n"
      "1. 在“设置”页的“课体样式”中选好要贴的版式（六种都可以，包括横排和天盘横排）。\n"
      "2. 切换到聊天窗口，把光标放进输入框。\n"
      "3. 按 Ctrl+Alt+M。程序每隔“贴盘速度”设定的秒数把一行放到剪贴板，"
      "再替您按下 Ctrl+V 和 Enter，直到最后一行。\n"
      "贴盘进行中请不要切换窗口：按键总是送到有焦点的窗口。贴盘中再按 Ctrl+Alt+M 不起作用。\n"
      "勾选“填充空格”时，空格换成“.”、全角空格换成“..”，免得聊天室吞掉空格使盘面错位；"
      "空行发送一个“.”（不勾选时发送一个空格）。\n"
      "Windows 和 X11 桌面（Linux、BSD）都支持贴盘；Wayland 桌面不允许程序注册全局热键和模拟按键，"
      "在那里请用“复制”后手动粘贴。");
}

}  // namespace dlr::ui
