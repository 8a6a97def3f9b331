// Window edge snapping: the computation as a table, the window system's answers
// on real (offscreen) windows, and the snap at the end of a move.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMoveEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>

#include "components/window_snap.h"
#include "gui_support.h"
#include "platform/gui/window_system.h"
#include "spc_image.h"

namespace quenda {
namespace {

// The offscreen platform is given two screens in main(): A at 0,0 sized
// 800 x 600, and right of it B at 800,-100 sized 1024 x 768.

// The offscreen platform draws a frame of 2 px on every side.
constexpr int kFrame = 2;
const QSize kClient(300, 200);
const QSize kOuter(kClient.width() + 2 * kFrame, kClient.height() + 2 * kFrame);

SnapRect Edges(const QRect& r) {
  return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

// Counts the moves the program makes (sent without the spontaneous mark)
// apart from those the window system reports.
class MoveCounter : public QObject {
 public:
  explicit MoveCounter(QWidget* window) { window->installEventFilter(this); }
  int programMoves = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Move && !event->spontaneous()) ++programMoves;
    return false;
  }
};

// A window manager that never puts a window quite where the program asked:
// every move the program makes ends 3 px further right.
class ShiftingWindowManager : public QObject {
 public:
  explicit ShiftingWindowManager(QWidget* window) : window_(window) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Move && !event->spontaneous() && window_->isVisible()) {
      QTimer::singleShot(0, window_, [w = window_] {
        w->windowHandle()->setFramePosition(w->pos() + QPoint(3, 0));
      });
    }
    return false;
  }

 private:
  QWidget* window_;
};

std::unique_ptr<QWidget> ShowWindow(QPoint frameTopLeft) {
  auto window = std::make_unique<QWidget>();
  window->resize(kClient);
  window->move(frameTopLeft);
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
  return window;
}

// Makes window snap with snapper; its moves end only when the test ends
// them.
MoveEndWatch* AttachManualSnapper(QWidget* window, const cWindowSnap& snapper) {
  MoveEndWatch* watch = AttachSnapper(window, &snapper);
  if (watch) watch->SetQuietMs(-1);
  return watch;
}

}  // namespace

class WindowSnapTest : public QObject {
  Q_OBJECT

 private slots:
  void computeSnap_data() {
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("work");
    QTest::addColumn<bool>("modifier");
    QTest::addColumn<int>("distance");
    QTest::addColumn<bool>("move");
    QTest::addColumn<QPoint>("expected");

    // A 1920 x 1080 screen with the taskbar along the bottom.
    const QRect work(0, 0, 1920, 1040);
    const QRect second(1920, -200, 1280, 984);
    auto row = [](const char* name, QRect window, QRect workArea, QPoint expected,
                  int distance = 10) {
      QTest::newRow(name) << window << workArea << false << distance << true << expected;
    };
    auto at = [](int left, int top) { return QRect(left, top, 400, 300); };

    row("far from every edge stays", at(600, 400), work, {600, 400});
    row("left edge 9 px in snaps", at(9, 400), work, {0, 400});
    row("left edge 10 px in stays", at(10, 400), work, {10, 400});
    row("5 px beyond the left edge comes back", at(-5, 400), work, {0, 400});
    row("10 px beyond the left edge stays", at(-10, 400), work, {-10, 400});
    row("right edge 9 px in snaps", at(1511, 400), work, {1520, 400});
    row("right edge 9 px beyond snaps", at(1529, 400), work, {1520, 400});
    row("right edge 10 px in stays", at(1510, 400), work, {1510, 400});
    row("top edge 9 px down snaps", at(600, 9), work, {600, 0});
    row("bottom 3 px above the taskbar", at(600, 737), work, {600, 740});
    row("bottom 10 px above the taskbar stays", at(600, 730), work, {600, 730});
    row("top-left corner", at(4, -6), work, {0, 0});
    row("bottom-right corner", at(1515, 745), work, {1520, 740});
    row("both side edges in reach: right wins", QRect(3, 400, 1915, 300), work, {5, 400});
    row("both top and bottom in reach: bottom wins", QRect(600, 2, 400, 1035), work, {600, 5});
    row("second monitor, near edges", at(1925, -195), second, {1920, -200});
    row("second monitor, far edges", at(2807, 480), second, {2800, 484});
    row("first monitor's coordinates mean nothing there", at(5, 5), second, {5, 5});
    row("a wider distance", at(15, 400), work, {0, 400}, 20);

    QTest::newRow("modifier held") << at(9, 9) << work << true << 10 << false << QPoint(9, 9);
  }

  void computeSnap() {
    QFETCH(QRect, window);
    QFETCH(QRect, work);
    QFETCH(bool, modifier);
    QFETCH(int, distance);
    QFETCH(bool, move);
    QFETCH(QPoint, expected);
    const SnapResult result = ComputeSnap(Edges(window), Edges(work), modifier, distance);
    QCOMPARE(result.move, move);
    if (move) QCOMPARE(QPoint(result.left, result.top), expected);
  }

  void snapPositionMeasuresTheFrameOnItsOwnScreen_data() {
    QTest::addColumn<QPoint>("frame");
    QTest::addColumn<QPoint>("expected");
    QTest::addColumn<bool>("needsSecondScreen");

    // The client area is 2 px further in than the frame: measuring it
    // instead of the frame would miss this one.
    QTest::newRow("frame 9 px from the left") << QPoint(9, 200) << QPoint(0, 200) << false;
    QTest::newRow("frame 9 px from the right")
        << QPoint(800 - kOuter.width() - 9, 200) << QPoint(800 - kOuter.width(), 200) << false;
    QTest::newRow("frame 4 px above the bottom")
        << QPoint(200, 600 - kOuter.height() - 4) << QPoint(200, 600 - kOuter.height()) << false;
    QTest::newRow("second screen, near its top-left")
        << QPoint(805, -95) << QPoint(800, -100) << true;
    QTest::newRow("second screen, near its bottom-right")
        << QPoint(1824 - kOuter.width() - 6, 668 - kOuter.height() + 5)
        << QPoint(1824 - kOuter.width(), 668 - kOuter.height()) << true;
    QTest::newRow("5 px short of the second screen, centre on it")
        << QPoint(795, 200) << QPoint(800, 200) << true;
  }

  void snapPositionMeasuresTheFrameOnItsOwnScreen() {
    QFETCH(QPoint, frame);
    QFETCH(QPoint, expected);
    QFETCH(bool, needsSecondScreen);
    if (needsSecondScreen && QGuiApplication::screens().size() < 2) {
      QSKIP("the offscreen platform was not given the second screen");
    }
    const auto window = ShowWindow(frame);
    QVERIFY(window);
    QCOMPARE(window->frameGeometry(), QRect(frame, kOuter));

    cWindowSnap snapper;
    std::int32_t left = -777;
    std::int32_t top = -777;
    QVERIFY(snapper.SnapPosition(window.get(), left, top));
    QCOMPARE(QPoint(left, top), expected);
  }

  void aModifierKeepsTheWindowWhereItIs_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifier>("modifier");
    QTest::newRow("Shift") << Qt::Key_Shift << Qt::ShiftModifier;
    QTest::newRow("Ctrl") << Qt::Key_Control << Qt::ControlModifier;
    QTest::newRow("Alt") << Qt::Key_Alt << Qt::AltModifier;
  }

  void aModifierKeepsTheWindowWhereItIs() {
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifier, modifier);
    const auto window = ShowWindow({5, 5});
    QVERIFY(window);
    cWindowSnap snapper;
    std::int32_t left = -777;
    std::int32_t top = -777;

    QTest::keyPress(window.get(), key, modifier);
    QVERIFY(!snapper.SnapPosition(window.get(), left, top));
    QCOMPARE(QPoint(left, top), QPoint(-777, -777));  // untouched

    QTest::keyRelease(window.get(), key, Qt::NoModifier);
    QVERIFY(snapper.SnapPosition(window.get(), left, top));
    QCOMPARE(QPoint(left, top), QPoint(0, 0));
  }

  void theEndOfAUserMoveSnaps_data() {
    QTest::addColumn<int>("quietMs");
    QTest::newRow("ended by the test") << -1;
    QTest::newRow("ended by the quiet period") << 0;
  }
  void theEndOfAUserMoveSnaps() {
    QFETCH(int, quietMs);
    const auto window = ShowWindow({300, 200});
    QVERIFY(window);
    const cWindowSnap snapper;
    MoveEndWatch* watch = AttachSnapper(window.get(), &snapper);
    QVERIFY(watch);
    QCOMPARE(watch->QuietMs(), MoveEndWatch::kDefaultQuietMs);
    watch->SetQuietMs(quietMs);
    MoveCounter counter(window.get());

    test::Drag(*window, {{200, 250}, {100, 250}, {6, 250}});
    if (quietMs < 0) {
      QVERIFY(watch->MovePending());
      watch->EndMove();
    }
    QTRY_COMPARE(window->frameGeometry().topLeft(), QPoint(0, 250));
    QCOMPARE(window->size(), kClient);
    // Settled: the snap's own move starts no move of the user's, so nothing
    // moves the window again.
    QCoreApplication::processEvents();
    QVERIFY(!watch->MovePending());
    watch->EndMove();
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(0, 250));
    QCOMPARE(counter.programMoves, 1);
  }

  void onlyTheEndOfAMoveCounts() {
    const auto window = ShowWindow({300, 200});
    QVERIFY(window);
    const cWindowSnap snapper;
    MoveEndWatch* watch = AttachManualSnapper(window.get(), snapper);
    QVERIFY(watch);
    MoveCounter counter(window.get());

    // Passing an edge on the way does not snap; the drop far from every edge
    // leaves the window there.
    test::Drag(*window, {{8, 250}});
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(8, 250));
    test::Drag(*window, {{200, 250}, {400, 250}});
    QVERIFY(watch->MovePending());
    watch->EndMove();
    QVERIFY(!watch->MovePending());
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(400, 250));
    QCOMPARE(counter.programMoves, 0);
  }

  void theProgramsOwnMovesDoNotSnap() {
    const auto window = ShowWindow({300, 200});
    QVERIFY(window);
    const cWindowSnap snapper;
    MoveEndWatch* watch = AttachManualSnapper(window.get(), snapper);
    QVERIFY(watch);

    // As when the settings put the window back where it was.
    window->move(6, 250);
    QCoreApplication::processEvents();
    QVERIFY(!watch->MovePending());
    watch->EndMove();
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(6, 250));
  }

  void aModifierHeldAtTheEndLeavesTheWindow() {
    const auto window = ShowWindow({300, 200});
    QVERIFY(window);
    const cWindowSnap snapper;
    MoveEndWatch* watch = AttachManualSnapper(window.get(), snapper);
    QVERIFY(watch);

    QTest::keyPress(window.get(), Qt::Key_Shift, Qt::ShiftModifier);
    test::Drag(*window, {{6, 250}});
    watch->EndMove();
    QTest::keyRelease(window.get(), Qt::Key_Shift, Qt::NoModifier);
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(6, 250));
  }

  void aWindowManagerThatShiftsWindowsDoesNotStartAChase() {
    const auto window = ShowWindow({300, 200});
    QVERIFY(window);
    const cWindowSnap snapper;
    MoveEndWatch* watch = AttachManualSnapper(window.get(), snapper);
    QVERIFY(watch);
    ShiftingWindowManager manager(window.get());
    MoveCounter counter(window.get());

    test::Drag(*window, {{6, 250}});
    watch->EndMove();
    QCOMPARE(counter.programMoves, 1);
    // The snap to 0 ended at 3; the window manager's report of that is no
    // move of the user's, and snapping again would only be shifted again.
    QTRY_COMPARE(window->frameGeometry().topLeft(), QPoint(3, 250));
    QVERIFY(!watch->MovePending());
    watch->EndMove();
    QCOMPARE(counter.programMoves, 1);
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(3, 250));
  }

  void alwaysOnTopKeepsPlaceSizeAndVisibility() {
    const auto window = ShowWindow({120, 130});
    QVERIFY(window);
    for (const bool onTop : {true, false}) {
      SetAlwaysOnTop(window.get(), onTop);
      QVERIFY(QTest::qWaitForWindowExposed(window.get()));
      QCOMPARE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
      QVERIFY(window->isVisible());
      QCOMPARE(window->frameGeometry(), QRect(QPoint(120, 130), kOuter));
    }

    // A hidden window stays hidden.
    window->hide();
    SetAlwaysOnTop(window.get(), true);
    QVERIFY(!window->isVisible());
  }

#ifndef Q_OS_WIN
  void namedLockHoldsAFileWhileItLives() {
    const QString name = QStringLiteral("quenda-test-%1").arg(QCoreApplication::applicationPid());
    const QString file = QDir(QDir::tempPath()).filePath(name + QStringLiteral(".lock"));
    {
      NamedLock first(name);
      QVERIFY(QFile::exists(file));
      NamedLock second(name);  // does not wait for the first
    }
    QVERIFY(!QFile::exists(file));
  }
#endif
};

}  // namespace quenda

// The offscreen platform is given two screens, which it takes only from a
// file named when the application starts.
int main(int argc, char** argv) {
  const quenda::test::TempDir dir;
  const auto config = dir.Write("screens.json", R"({"screens": [
      {"name": "A", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96},
      {"name": "B", "x": 800, "y": -100, "width": 1024, "height": 768, "logicalDpi": 96}]})");
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QByteArray::fromStdString(config.string()));
  QApplication app(argc, argv);
  quenda::WindowSnapTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "window_snap_test.moc"
