// Getting the chart out of the main window: 复制 (the chart text to the clipboard) and the chat
// paste that the hot key Ctrl+Alt+M starts (the text line by line into the focused window of
// another program, as Ctrl+V then Enter, one line every ChatSpeed seconds).
//
// The window supplies the texts and settings through Sources, read when an action starts, so the
// paste always sends the layout chosen at that moment. The paste waits on a timer, so the window
// stays responsive between lines; a second start while a paste runs is ignored, since two
// interleaved pastes garble each other. The clipboard and the key synthesis are passed in (tests
// pass fakes); they must outlive this object. GUI thread only.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

#include "ui/model/chat_paste.h"

namespace dlr::ui {

class TextClipboard;
class KeySynthesizer;

class ChartExport : public QObject {
  Q_OBJECT
 public:
  struct Sources {
    std::function<std::string()> CopyText;   // what 复制 puts on the clipboard
    std::function<std::string()> PasteText;  // the chart text to paste, lines ended by CR LF
    std::function<int()> ChatSpeed;          // seconds between lines, 1..9
    std::function<bool()> FillBlank;
  };

  ChartExport(Sources sources, TextClipboard& clipboard, KeySynthesizer& keys,
              QObject* parent = nullptr);

  // btnCopyClick.
  void Copy();

  // Send2Web: false (and nothing changes) while a paste runs.
  bool StartPaste();
  bool Pasting() const { return paste_.Running(); }

 signals:
  void LineSent(const QString& line);
  void PasteFinished();

 private:
  void Tick();
  void Schedule();

  Sources sources_;
  TextClipboard& clipboard_;
  KeySynthesizer& keys_;
  ChatPaste paste_;
  QTimer timer_;
  QElapsedTimer clock_;
};

}  // namespace dlr::ui
