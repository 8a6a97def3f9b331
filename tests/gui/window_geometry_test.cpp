// The main window comes back where the user left it, start after start,
// with a window manager's frame around it or none: the frame is measured
// through an injected window system, so no window manager is needed.
#include <QAction>
#include <QMargins>
#include <QTest>
#include <QWindow>
#include <functional>

#include "app/main_window.h"
#include "app/settings.h"
#include "gui_support.h"

namespace quenda {

using test::Harness;

namespace {

QRect Saved(const Harness& h) {
  const MainSettings s = LoadSettings(h.settings, h.codePage);
  return QRect(s.x, s.y, s.w, s.h);
}

}  // namespace

class WindowGeometryTest : public QObject {
  Q_OBJECT

 private slots:
  void theFrameComesBackWhereItWasStartAfterStart_data() {
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<bool>("framedOnlyOnScreen");
    QTest::newRow("no window manager") << QMargins() << false;
    QTest::newRow("a frame known at once") << QMargins(4, 24, 4, 4) << false;
    // As under X11: the window manager frames the window once it is mapped.
    QTest::newRow("a frame known once on the screen") << QMargins(1, 20, 1, 5) << true;
  }
  void theFrameComesBackWhereItWasStartAfterStart() {
    QFETCH(QMargins, frame);
    QFETCH(bool, framedOnlyOnScreen);
    Harness h;
    h.frameMargins = [&](const QWidget* w) {
      const bool framed =
          !framedOnlyOnScreen || (w->windowHandle() && w->windowHandle()->isExposed());
      return framed ? frame : QMargins();
    };
    const auto outer = [&](const TID6_MAIN& w) { return w.geometry().marginsAdded(frame); };

    // The first start puts the frame at the defaults.
    TID6_MAIN* w = &h.Shown();
    QTRY_COMPARE(outer(*w), QRect(100, 100, 1000, 300));
    w->setGeometry(QRect(QPoint(300, 280), QSize(1002, 325)).marginsRemoved(frame));
    QVERIFY(w->close());
    const QRect left = Saved(h);
    QCOMPARE(left, QRect(300, 280, 1002, 325));

    for (int start = 2; start <= 5; ++start) {
      w = &h.Shown();
      QTRY_COMPARE(outer(*w), left);
      // The window goes into the topmost band and out again: it stays put.
      w->S_TopClick();
      w->S_TopClick();
      QTRY_COMPARE(outer(*w), left);
      QVERIFY(w->close());
      QCOMPARE(Saved(h), left);
    }
  }
};

}  // namespace quenda

QTEST_MAIN(quenda::WindowGeometryTest)
#include "window_geometry_test.moc"
