// Without an X server or Windows desktop (here the offscreen platform, as on Wayland) the hot key
// and the key synthesis say that they are unavailable, and nothing is sent.
#include "ui/platform/desktop_session.h"

#include <QApplication>
#include <QTest>

#include "ui/platform/global_hot_key.h"
#include "ui/platform/key_synthesis.h"

namespace dlr::ui {
namespace {

class DesktopSessionTest : public QObject {
  Q_OBJECT

 private slots:
  void withoutAGlobalKeyboardThePasteSaysItIsUnavailable() {
    QCOMPARE(CurrentDesktop(), DesktopKind::kOther);
    auto hot_key = GlobalHotKey::Create();
    QVERIFY(!hot_key->Available());
    QCOMPARE(hot_key->UnavailableReason(), ChatPasteUnavailableText(DesktopKind::kOther));
    auto keys = CreateKeySynthesizer();
    QVERIFY(!keys->Available());
    QVERIFY(!keys->SendLine());
  }

  void onlyX11AndWindowsNeedNoExplanation() {
    QVERIFY(ChatPasteUnavailableText(DesktopKind::kX11).isEmpty());
    QVERIFY(ChatPasteUnavailableText(DesktopKind::kWindows).isEmpty());
    QVERIFY(ChatPasteUnavailableText(DesktopKind::kWayland).contains(QStringLiteral("Wayland")));
    QVERIFY(ChatPasteHelpText().contains(QStringLiteral("Ctrl+Alt+M")));
  }
};

}  // namespace
}  // namespace dlr::ui

QTEST_MAIN(dlr::ui::DesktopSessionTest)
#include "desktop_session_test.moc"
