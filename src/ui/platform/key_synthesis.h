// Synthesised key strokes into whatever window has the keyboard focus: Ctrl+V then Enter, which
// pastes the clipboard into a chat input and sends it.
//
// X11 uses the XTEST extension through the connection Qt holds; Windows uses SendInput. The
// keys are looked up in the current keymap by their symbols (Control_L, v, Return), so the
// stroke is the one the user would type whatever the layout. Where synthesis is impossible
// (Wayland, a server without XTEST) Available() is false and SendLine does nothing. Whether the
// focused window accepts the keys cannot be known. GUI thread only.
#pragma once

#include <memory>

namespace dlr::ui {

class KeySynthesizer {
 public:
  virtual ~KeySynthesizer() = default;
  virtual bool Available() const = 0;
  // Ctrl down, V down, V up, Ctrl up, Enter down, Enter up; false when nothing was sent.
  virtual bool SendLine() = 0;
};

std::unique_ptr<KeySynthesizer> CreateKeySynthesizer();

}  // namespace dlr::ui
