// What the desktop session allows a program to do outside its own windows: a global hot key and
// synthesised key strokes work on X11 and Windows; a Wayland session (and a display-less platform
// such as offscreen) has neither, and the windows say so instead of offering them.
// Needs a QGuiApplication; GUI thread only.
#pragma once

#include <QString>

namespace dlr::ui {

enum class DesktopKind { kX11, kWindows, kWayland, kOther };

DesktopKind CurrentDesktop();

// The user's explanation of why the chat paste cannot run here; empty where it can.
QString ChatPasteUnavailableText(DesktopKind kind);

// The help text of the button "聊天室贴盘说明": how the paste works on every platform.
QString ChatPasteHelpText();

}  // namespace dlr::ui
