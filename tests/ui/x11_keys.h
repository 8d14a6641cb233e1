// Key strokes that a second X client sends through XTEST, for tests that need the server to see
// keys typed by "the user" rather than by the program under test. Needs DISPLAY to name an X
// server with the XTEST extension (Xvfb has it).
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <initializer_list>

namespace dlr::ui::testing {

class X11Keys {
 public:
  X11Keys()
      : connection_(xcb_connect(nullptr, nullptr)), symbols_(xcb_key_symbols_alloc(connection_)) {}
  ~X11Keys() {
    xcb_key_symbols_free(symbols_);
    xcb_disconnect(connection_);
  }
  X11Keys(const X11Keys&) = delete;
  X11Keys& operator=(const X11Keys&) = delete;

  // Returns once the server has handled every request sent so far on this connection.
  void Sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  xcb_connection_t* Connection() const { return connection_; }
  xcb_window_t Root() const {
    return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }

  xcb_keycode_t Keycode(xcb_keysym_t keysym) const {
    xcb_keycode_t found = 0;
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym)) {
      found = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
      std::free(codes);
    }
    return found;
  }

  // Presses the keys in order and releases them in reverse order, like a chord.
  void Chord(std::initializer_list<xcb_keysym_t> keysyms) {
    for (xcb_keysym_t k : keysyms) Fake(XCB_KEY_PRESS, Keycode(k));
    for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it)
      Fake(XCB_KEY_RELEASE, Keycode(*it));
    Sync();
  }

 private:
  void Fake(std::uint8_t type, xcb_keycode_t code) {
    xcb_test_fake_input(connection_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }

  xcb_connection_t* connection_;
  xcb_key_symbols_t* symbols_;
};

inline constexpr xcb_keysym_t kControlL = 0xffe3;
inline constexpr xcb_keysym_t kAltL = 0xffe9;
inline constexpr xcb_keysym_t kShiftL = 0xffe1;
inline constexpr xcb_keysym_t kCapsLock = 0xffe5;
inline constexpr xcb_keysym_t kNumLock = 0xff7f;
inline constexpr xcb_keysym_t kM = 0x006d;

}  // namespace dlr::ui::testing
