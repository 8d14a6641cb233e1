// Under a real X server (the test runs under Xvfb): the grab, its lock variants, its release,
// and a key held by another program.
#include "ui/platform/global_hot_key.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "ui/platform/desktop_session.h"
#include "x11_keys.h"

namespace dlr::ui {
namespace {

using testing::X11Keys;

class GlobalHotKeyTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QCOMPARE(CurrentDesktop(), DesktopKind::kX11); }

  void ctrlAltMFiresWhateverTheLockKeys() {
    auto hot_key = GlobalHotKey::Create();
    QVERIFY2(hot_key->Available(), qPrintable(hot_key->UnavailableReason()));
    QSignalSpy spy(hot_key.get(), &GlobalHotKey::Activated);
    X11Keys keys;
    keys.Chord({testing::kControlL, testing::kAltL, testing::kM});
    QTRY_COMPARE(spy.count(), 1);

    keys.Chord({testing::kCapsLock});  // CapsLock on
    keys.Chord({testing::kControlL, testing::kAltL, testing::kM});
    QTRY_COMPARE(spy.count(), 2);
    keys.Chord({testing::kCapsLock});  // and off again

    keys.Chord({testing::kNumLock});
    keys.Chord({testing::kControlL, testing::kAltL, testing::kM});
    QTRY_COMPARE(spy.count(), 3);
    keys.Chord({testing::kNumLock});
  }

  void otherChordsReachTheFocusedWindow() {
    auto hot_key = GlobalHotKey::Create();
    QSignalSpy spy(hot_key.get(), &GlobalHotKey::Activated);
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    edit.setFocus();
    X11Keys keys;
    keys.Chord({testing::kM});
    keys.Chord({testing::kShiftL, testing::kM});
    keys.Chord({testing::kControlL, testing::kShiftL, testing::kAltL, testing::kM});
    QTRY_COMPARE(edit.text(), QStringLiteral("mM"));
    QTest::qWait(200);
    QCOMPARE(spy.count(), 0);
  }

  void aKeyHeldByAnotherProgramIsReportedAndReleasedOnDestruction() {
    X11Keys other;
    const xcb_keycode_t m = other.Keycode(testing::kM);
    const std::uint16_t ctrl_alt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    {
      xcb_generic_error_t* error = xcb_request_check(
          other.Connection(), xcb_grab_key_checked(other.Connection(), 1, other.Root(), ctrl_alt, m,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
      QVERIFY(error == nullptr);
      auto hot_key = GlobalHotKey::Create();
      QVERIFY(!hot_key->Available());
      QVERIFY(hot_key->UnavailableReason().contains(QStringLiteral("Ctrl+Alt+M")));
      xcb_ungrab_key(other.Connection(), m, other.Root(), ctrl_alt);
      other.Sync();
    }
    // A grab that failed in part is given back whole: the other program can take every variant.
    {
      auto hot_key = GlobalHotKey::Create();
      QVERIFY(hot_key->Available());
    }
    xcb_generic_error_t* error = xcb_request_check(
        other.Connection(),
        xcb_grab_key_checked(other.Connection(), 1, other.Root(), ctrl_alt | XCB_MOD_MASK_2, m,
                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    QVERIFY2(error == nullptr, "the hot key was not released when its object was destroyed");
  }
};

}  // namespace
}  // namespace dlr::ui

QTEST_MAIN(dlr::ui::GlobalHotKeyTest)
#include "global_hot_key_test.moc"
