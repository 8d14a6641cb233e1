// Under a real X server (the test runs under Xvfb): Ctrl+V then Enter reach the focused window
// of another client; here a line edit that keeps each sent line, as a chat input does.
#include "ui/platform/key_synthesis.h"

#include <QApplication>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

#include "ui/platform/clipboard.h"

namespace dlr::ui {
namespace {

class KeySynthesisTest : public QObject {
  Q_OBJECT

 private slots:
  void eachLineIsPastedAndSentIntoTheFocusedInput() {
    QLineEdit chat;
    QStringList sent;
    connect(&chat, &QLineEdit::returnPressed, [&] {
      sent << chat.text();
      chat.clear();
    });
    chat.resize(300, 30);
    chat.show();
    chat.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&chat));
    chat.setFocus();

    auto keys = CreateKeySynthesizer();
    QVERIFY(keys->Available());
    SystemClipboard clipboard;
    const QStringList lines = {QStringLiteral("......巳.午.未.申"), QStringLiteral("甲子日")};
    for (const QString& line : lines) {
      clipboard.SetText(line);
      QVERIFY(keys->SendLine());
      QTRY_COMPARE(sent.size(), lines.indexOf(line) + 1);
    }
    QCOMPARE(sent, lines);
  }
};

}  // namespace
}  // namespace dlr::ui

QTEST_MAIN(dlr::ui::KeySynthesisTest)
#include "key_synthesis_test.moc"
