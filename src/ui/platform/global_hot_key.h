// The system-wide hot key Ctrl+Alt+M that starts the chat paste while another program has the
// focus.
//
// On X11 the key is grabbed on the root window through the connection Qt already holds, with
// the NumLock and CapsLock variants (a grab matches modifiers exactly), and the press is taken
// from Qt's event stream by a native event filter; on Windows it is registered with
// RegisterHotKey. The key is held for the object's life and released when it is destroyed. Where
// the desktop has no global hot keys (Wayland) or another program holds the key, Available() is
// false and UnavailableReason() says why; such an object never fires. GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace dlr::ui {

class GlobalHotKey : public QObject {
  Q_OBJECT
 public:
  // Grabs Ctrl+Alt+M for the running desktop.
  static std::unique_ptr<GlobalHotKey> Create();

  virtual bool Available() const = 0;
  virtual QString UnavailableReason() const = 0;

 signals:
  void Activated();

 protected:
  GlobalHotKey() = default;
};

}  // namespace dlr::ui
