/*
 * Grabs Ctrl+Alt+M system-wide and emits Activated when it is pressed, whatever program has the
 * focus. Create chooses an implementation for the running desktop. X11HotKey grabs the key on the
 * root window through Qt's own xcb connection and picks the presses out of Qt's native event
 * stream. WindowsHotKey registers a thread hot key and watches for WM_HOTKEY. UnavailableHotKey
 * covers everything else and only carries a reason. Each grabbing class installs its native event
 * filter only once the key is held, and its destructor removes the filter and releases the key.
 */
#include "ui/platform/global_hot_key.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <vector>

#include "ui/platform/desktop_session.h"

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#endif

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace dlr::ui {

namespace {

// Never fires; it only carries the text explaining why.
class UnavailableHotKey final : public GlobalHotKey {
 public:
  explicit UnavailableHotKey(QString reason) : reason_(std::move(reason)) {}
  bool Available() const override { return false; }
  QString UnavailableReason() const override { return reason_; }

 private:
  QString reason_;
};

QString KeyTakenText() {
  return QStringLiteral("Ctrl+Alt+M 已被其他程序占用，聊天室贴盘的热键不可用。");
}

#if QT_CONFIG(xcb)

constexpr xcb_keysym_t kKeysymM = 0x006d;  // XK_m
// Control plus Mod1 is the modifier state the key must be pressed in.
constexpr std::uint16_t kHotModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// A passive grab matches the modifier state exactly, so the key is grabbed once for each state
// of CapsLock (Lock) and NumLock (Mod2 on every common keymap).
constexpr std::uint16_t kIgnoredModifiers[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                               XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

class X11HotKey final : public GlobalHotKey, public QAbstractNativeEventFilter {
 public:
  explicit X11HotKey(xcb_connection_t* connection) : connection_(connection) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    if (xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_)) {
      // Every keycode that yields m in the keymap is collected, because a layout may put m on more
      // than one key.
      if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, kKeysymM)) {
        for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code)
          keycodes_.push_back(*code);
        free(codes);  // allocated by xcb-keysyms with malloc
      }
      xcb_key_symbols_free(symbols);
    }
    if (keycodes_.empty()) {
      reason_ = QStringLiteral("键盘布局中没有 M 键，聊天室贴盘的热键不可用。");
      return;
    }
    // All grabs are sent before any is checked, so the errors come back in one round trip rather
    // than one per grab; a single keycode makes four grabs.
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t code : keycodes_)
      for (std::uint16_t extra : kIgnoredModifiers)
        cookies.push_back(xcb_grab_key_checked(connection_, 1, root_, kHotModifiers | extra, code,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool failed = false;
    for (xcb_void_cookie_t cookie : cookies) {
      if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
        failed = true;
        free(error);
      }
    }
    // One refused grab undoes all of them, so the key is held either in every modifier variant or
    // in none.
    if (failed) {
      Ungrab();
      reason_ = KeyTakenText();
      return;
    }
    grabbed_ = true;
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

  // When grabbing failed, the constructor has already ungrabbed and no filter was installed, so
  // there is nothing to undo.
  ~X11HotKey() override {
    if (!grabbed_) return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    Ungrab();
  }

  bool Available() const override { return grabbed_; }
  QString UnavailableReason() const override { return reason_; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit only marks an event that another client sent; it is cleared so that such events
    // match too.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    if (key->event != root_) return false;
    bool ours = false;
    for (xcb_keycode_t code : keycodes_) ours = ours || key->detail == code;
    // CapsLock and NumLock are masked off before comparing; for example Control, Mod1 and Mod2
    // reduce to Control and Mod1, which match.
    const std::uint16_t relevant = key->state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
    if (!ours || relevant != kHotModifiers) return false;
    // The release is swallowed as well, but only the press fires.
    if (type == XCB_KEY_PRESS) emit Activated();
    return true;
  }

 private:
  void Ungrab() {
    for (xcb_keycode_t code : keycodes_)
      for (std::uint16_t extra : kIgnoredModifiers)
        xcb_ungrab_key(connection_, code, root_, kHotModifiers | extra);
    // Ungrab requests get no reply, so the flush sends them at once.
    xcb_flush(connection_);
  }

  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
  std::vector<xcb_keycode_t> keycodes_;
  bool grabbed_ = false;
  QString reason_;
};

#endif  // QT_CONFIG(xcb)

#ifdef Q_OS_WIN

class WindowsHotKey final : public GlobalHotKey, public QAbstractNativeEventFilter {
 public:
  WindowsHotKey() {
    // A thread hot key (no window): WM_HOTKEY arrives in this thread's queue.
    grabbed_ = RegisterHotKey(nullptr, kId, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'M') != 0;
    if (grabbed_) QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~WindowsHotKey() override {
    if (!grabbed_) return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    UnregisterHotKey(nullptr, kId);
  }
  bool Available() const override { return grabbed_; }
  QString UnavailableReason() const override { return grabbed_ ? QString() : KeyTakenText(); }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
    if (eventType != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_HOTKEY || msg->wParam != kId) return false;
    // The low word of lParam holds the modifiers and the high word the virtual key; any other
    // combination is passed on.
    if (LOWORD(msg->lParam) != (MOD_CONTROL | MOD_ALT) || HIWORD(msg->lParam) != 'M') return false;
    if (result) *result = 1;
    emit Activated();
    return true;
  }

 private:
  // The same id is used to register and to unregister the key.
  static constexpr int kId = 0x4D4C;
  bool grabbed_ = false;
};

#endif  // Q_OS_WIN

}  // namespace

std::unique_ptr<GlobalHotKey> GlobalHotKey::Create() {
  const DesktopKind desktop = CurrentDesktop();
#if QT_CONFIG(xcb)
  // Without Qt's X11 interface, or on any other desktop, the result is an UnavailableHotKey
  // holding that desktop's explanation.
  if (desktop == DesktopKind::kX11) {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
      return std::make_unique<X11HotKey>(x11->connection());
  }
#endif
#ifdef Q_OS_WIN
  if (desktop == DesktopKind::kWindows) return std::make_unique<WindowsHotKey>();
#endif
  return std::make_unique<UnavailableHotKey>(ChatPasteUnavailableText(desktop));
}

}  // namespace dlr::ui
