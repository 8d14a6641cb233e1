/*
 * Runs 复制 and the timed chat paste. Copy puts the copy text on the clipboard at once. StartPaste
 * hands the split lines to the ChatPaste model, then drives it from a single-shot timer. Each Tick
 * asks the model for a due line, puts that line on the clipboard, has keys_ send it, and rearms
 * the timer for the model's next due time on clock_.
 */
#include "ui/chart_export.h"

#include <utility>

#include "ui/platform/clipboard.h"
#include "ui/platform/key_synthesis.h"

namespace dlr::ui {

ChartExport::ChartExport(Sources sources, TextClipboard& clipboard, KeySynthesizer& keys,
                         QObject* parent)
    : QObject(parent), sources_(std::move(sources)), clipboard_(clipboard), keys_(keys) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &ChartExport::Tick);
  clock_.start();
}

void ChartExport::Copy() {
  clipboard_.SetText(QString::fromStdString(sources_.CopyText()));
}

bool ChartExport::StartPaste() {
  if (paste_.Running()) return false;
  paste_.Start(ChatLines(sources_.PasteText(), sources_.FillBlank()), sources_.ChatSpeed(),
               clock_.elapsed());
  // A paste with no lines to send finishes at once, yet still counts as started.
  if (!paste_.Running()) {
    emit PasteFinished();
    return true;
  }
  Schedule();
  return true;
}

void ChartExport::Schedule() {
  // An overdue line gives a negative wait, clamped to 0, so it fires on the next pass of the event
  // loop.
  timer_.start(static_cast<int>(std::max<qint64>(0, paste_.NextDueMs() - clock_.elapsed())));
}

void ChartExport::Tick() {
  if (std::optional<std::string> line = paste_.Tick(clock_.elapsed())) {
    const QString text = QString::fromStdString(*line);
    clipboard_.SetText(text);
    keys_.SendLine();
    emit LineSent(text);
  }
  if (paste_.Running())
    Schedule();
  else
    emit PasteFinished();
}

}  // namespace dlr::ui
