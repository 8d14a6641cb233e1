/*
 * Puts plain text on the application's clipboard in its Clipboard mode, the one Ctrl+V pastes.
 */
#include "ui/platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace dlr::ui {

void SystemClipboard::SetText(const QString& text) {
  QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

}  // namespace dlr::ui
