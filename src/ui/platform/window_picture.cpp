#include "ui/platform/window_picture.h"

#include <QImageWriter>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

namespace dlr::ui {

QImage RenderPicture(QWidget& widget) {
  return widget.grab().toImage();
}

void WritePicture(const QImage& image, const QString& path, PictureFormat format) {
  // Written to a temporary file and renamed, so a failed write leaves an existing file as it was.
  QSaveFile file(path);
  QString reason;
  if (image.isNull()) {
    reason = QStringLiteral("没有可保存的图像");
  } else if (!file.open(QIODevice::WriteOnly)) {
    reason = file.errorString();
  } else {
    QImageWriter writer(&file, format == PictureFormat::kPng ? "png" : "bmp");
    if (!writer.write(image))
      reason = writer.errorString();
    else if (!file.commit())
      reason = file.errorString();
  }
  if (!reason.isEmpty())
    throw PictureError(QStringLiteral("无法保存图片文件“%1”：%2").arg(path, reason));
}

}  // namespace dlr::ui
