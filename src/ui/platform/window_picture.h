// Pictures of a window or of one of its widgets, written as BMP or PNG.
//
// The picture is rendered from the widget itself (QWidget::grab) at the screen's device pixel
// ratio, so it shows the widget even where another window or a menu covers it, and works where
// the desktop refuses screen copies (Wayland). Writing replaces the file; a file that cannot be
// written raises PictureError whose message names it. GUI thread only.
#pragma once

#include <QImage>
#include <QString>
#include <stdexcept>

#include "ui/model/picture_capture.h"

class QWidget;

namespace dlr::ui {

class PictureError : public std::runtime_error {
 public:
  explicit PictureError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

// The widget as it would be painted now, in device pixels.
QImage RenderPicture(QWidget& widget);

// Writes the image to path in the format. Throws PictureError naming the file.
void WritePicture(const QImage& image, const QString& path, PictureFormat format);

}  // namespace dlr::ui
