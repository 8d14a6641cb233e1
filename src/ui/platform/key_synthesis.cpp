/*
 * Sends Ctrl+V then Enter to the focused window, so the clipboard is pasted into a chat input and
 * sent. CreateKeySynthesizer picks an implementation for the desktop. On X11 it is
 * XTestKeySynthesizer, which looks up the three keycodes once and fakes each stroke through the
 * XTEST extension. On Windows it is SendInputKeySynthesizer. Everywhere else it is
 * NoKeySynthesizer, which sends nothing.
 */
#include "ui/platform/key_synthesis.h"

#include <QGuiApplication>
#include <cstdlib>

#include "ui/platform/desktop_session.h"

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#endif

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace dlr::ui {

namespace {

class NoKeySynthesizer final : public KeySynthesizer {
 public:
  bool Available() const override { return false; }
  bool SendLine() override { return false; }
};

#if QT_CONFIG(xcb)

class XTestKeySynthesizer final : public KeySynthesizer {
 public:
  // Without the XTEST extension the keycodes stay 0, so Available is false and SendLine sends
  // nothing.
  explicit XTestKeySynthesizer(xcb_connection_t* connection) : connection_(connection) {
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection_, &xcb_test_id);
    if (xtest == nullptr || !xtest->present) return;
    if (xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_)) {
      control_ = FirstKeycode(symbols, 0xffe3);  // XK_Control_L
      v_ = FirstKeycode(symbols, 0x0076);        // XK_v
      enter_ = FirstKeycode(symbols, 0xff0d);    // XK_Return
      xcb_key_symbols_free(symbols);
    }
  }

  bool Available() const override { return control_ != 0 && v_ != 0 && enter_ != 0; }

  bool SendLine() override {
    if (!Available()) return false;
    // V is released before Ctrl, and Enter is pressed only after Ctrl is up, so the target sees a
    // plain Enter rather than Ctrl+Enter.
    Key(XCB_KEY_PRESS, control_);
    Key(XCB_KEY_PRESS, v_);
    Key(XCB_KEY_RELEASE, v_);
    Key(XCB_KEY_RELEASE, control_);
    Key(XCB_KEY_PRESS, enter_);
    Key(XCB_KEY_RELEASE, enter_);
    // The fake-input requests are only buffered until this flush.
    xcb_flush(connection_);
    return true;
  }

 private:
  static xcb_keycode_t FirstKeycode(xcb_key_symbols_t* symbols, xcb_keysym_t keysym) {
    xcb_keycode_t found = 0;
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym)) {
      // 0 stands for a keysym that no key in the keymap produces.
      found = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
      std::free(codes);  // allocated by xcb-keysyms with malloc
    }
    return found;
  }

  void Key(std::uint8_t type, xcb_keycode_t code) {
    xcb_test_fake_input(connection_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }

  xcb_connection_t* connection_;
  xcb_keycode_t control_ = 0;
  xcb_keycode_t v_ = 0;
  xcb_keycode_t enter_ = 0;
};

#endif  // QT_CONFIG(xcb)

#ifdef Q_OS_WIN

class SendInputKeySynthesizer final : public KeySynthesizer {
 public:
  bool Available() const override { return true; }
  bool SendLine() override {
    // The virtual key for V is looked up from its scan code in the current layout.
    const WORD v = static_cast<WORD>(MapVirtualKeyW(0x2F, MAPVK_VSC_TO_VK));  // scan code of V
    INPUT inputs[6] = {};
    const WORD keys[6] = {VK_CONTROL, v, v, VK_CONTROL, VK_RETURN, VK_RETURN};
    for (int i = 0; i < 6; ++i) {
      inputs[i].type = INPUT_KEYBOARD;
      inputs[i].ki.wVk = keys[i];
      // Entries 2, 3 and 5 are the releases, matching keys: V up, Ctrl up, Enter up.
      inputs[i].ki.dwFlags = (i == 2 || i == 3 || i == 5) ? KEYEVENTF_KEYUP : 0;
    }
    // True only when all six events were inserted.
    return SendInput(6, inputs, sizeof(INPUT)) == 6;
  }
};

#endif  // Q_OS_WIN

}  // namespace

std::unique_ptr<KeySynthesizer> CreateKeySynthesizer() {
  const DesktopKind desktop = CurrentDesktop();
#if QT_CONFIG(xcb)
  if (desktop == DesktopKind::kX11) {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
      return std::make_unique<XTestKeySynthesizer>(x11->connection());
  }
#endif
#ifdef Q_OS_WIN
  if (desktop == DesktopKind::kWindows) return std::make_unique<SendInputKeySynthesizer>();
#endif
  (void)desktop;
  return std::make_unique<NoKeySynthesizer>();
}

}  // namespace dlr::ui
