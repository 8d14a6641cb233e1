// A stand-in for a chat window in the end-to-end tests: one text input that, on Enter, prints
// the line and the milliseconds since start to standard output and clears itself, as a chat
// input sends a message. Prints "ready" once its window is shown.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QElapsedTimer clock;
  clock.start();
  QLineEdit input;
  input.setWindowTitle(QStringLiteral("chat-receiver"));
  input.setAccessibleName(QStringLiteral("聊天输入"));
  input.resize(600, 40);
  input.move(0, 700);
  QObject::connect(&input, &QLineEdit::returnPressed, [&] {
    std::printf("%lld\t%s\n", static_cast<long long>(clock.elapsed()),
                input.text().toUtf8().constData());
    std::fflush(stdout);
    input.clear();
  });
  input.show();
  QTimer::singleShot(200, [] {
    std::printf("ready\n");
    std::fflush(stdout);
  });
  return app.exec();
}
