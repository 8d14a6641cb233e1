// The clipboard as the chart export uses it: plain Unicode text only.
//
// TextClipboard is the seam the windows use, so their tests can watch what would be put on the
// clipboard; SystemClipboard writes the application's clipboard (on X11 the CLIPBOARD selection,
// which the program keeps serving until another program takes it). GUI thread only.
#pragma once

#include <QString>

namespace dlr::ui {

class TextClipboard {
 public:
  virtual ~TextClipboard() = default;
  virtual void SetText(const QString& text) = 0;
};

class SystemClipboard final : public TextClipboard {
 public:
  void SetText(const QString& text) override;
};

}  // namespace dlr::ui
