// Pictures rendered from widgets, written as BMP and PNG. Runs under Xvfb so that a covering
// window is really on the screen above the widget.
#include "ui/platform/window_picture.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace dlr::ui {
namespace {

// Gives the widget a solid background of the color in the Window role and resizes it. It returns
// the widget so the call can wrap a construction.
QWidget* Colored(QWidget* widget, Qt::GlobalColor color, QSize size) {
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  widget->resize(size);
  return widget;
}

class WindowPictureTest : public QObject {
  Q_OBJECT

 private slots:
  // A blue window shown and raised over the red one at the same spot checks that RenderPicture
  // paints the widget itself rather than copying the screen, where the blue would show.
  void theWidgetIsRenderedEvenWhereAnotherWindowCoversIt() {
    QWidget window;
    Colored(&window, Qt::red, {200, 120});
    window.move(0, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget cover;
    Colored(&cover, Qt::blue, {200, 120});
    cover.move(0, 0);
    cover.show();
    cover.raise();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));

    const QImage image = RenderPicture(window);
    // The image is measured in device pixels, so the expected size scales the logical 200 by 120
    // by the ratio, giving 400 by 240 at ratio 2.
    const qreal ratio = window.devicePixelRatioF();
    QCOMPARE(image.size(), QSize(qRound(200 * ratio), qRound(120 * ratio)));
    QCOMPARE(QColor(image.pixel(100, 60)), QColor(Qt::red));
  }

  void bothFormatsAreWrittenAndReadBackWithTheirSize() {
    QTemporaryDir dir;
    QWidget widget;
    Colored(&widget, Qt::darkGreen, {185, 313});
    const QImage image = RenderPicture(widget);
    struct Case {
      const char* name;
      PictureFormat format;
      QByteArray magic;
    };
    // Each case writes the same image and checks the file's first bytes against the format's
    // signature, so writing the wrong format fails even if QImage could still load it; the
    // non-ASCII file names must also work.
    for (const Case& c : {Case{"课.bmp", PictureFormat::kBmp, "BM"},
                          Case{"课.png", PictureFormat::kPng, "\x89PNG"}}) {
      const QString path = dir.filePath(QString::fromUtf8(c.name));
      WritePicture(image, path, c.format);
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      QCOMPARE(file.read(c.magic.size()), c.magic);
      const QImage back(path);
      QCOMPARE(back.size(), image.size());
      QCOMPARE(QColor(back.pixel(10, 10)), QColor(Qt::darkGreen));
    }
  }

  void aFileThatCannotBeWrittenIsNamedInTheMessage() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("没有的目录/课.bmp"));
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    // WritePicture must throw a PictureError whose message contains the full path; reaching QFAIL
    // means it returned normally.
    try {
      WritePicture(image, path, PictureFormat::kBmp);
      QFAIL("no error for an unwritable file");
    } catch (const PictureError& error) {
      QVERIFY2(error.Message().contains(path), qPrintable(error.Message()));
    }
    // No partial file may be left at the path.
    QVERIFY(!QFile::exists(path));
  }
};

}  // namespace
}  // namespace dlr::ui

QTEST_MAIN(dlr::ui::WindowPictureTest)
#include "window_picture_test.moc"
