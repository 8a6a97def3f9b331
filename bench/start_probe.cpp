// Starts a window and prints the monotonic clock (nanoseconds) at its first
// paint, then quits. Built twice: as the program's main window, set up as
// app/main.cpp sets it up, and as the smallest Qt Widgets window with a menu,
// the yardstick for the start.
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <cstdio>

#ifndef QUENDA_PROBE_MINIMAL
#include "app/main_window.h"
#endif

namespace {

long long MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Reports once the window has handled its first paint event.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QWidget* window) : window_(window) { window->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      // After the paint itself, which runs once this filter returns.
      QTimer::singleShot(0, [] {
        std::printf("%lld\n", MonotonicNs());
        std::fflush(stdout);
        QCoreApplication::exit(0);
      });
    }
    return false;
  }

 private:
  QWidget* window_;
  bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
#ifdef QUENDA_PROBE_MINIMAL
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Minimal"));
  QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&Open"));
  file->addAction(QStringLiteral("E&xit"));
  window.resize(1001, 212);
#else
  QApplication::setApplicationName(QString::fromLatin1(quenda::kProgramTitle));
  quenda::TID6_MAIN window;
#endif
  FirstPaint probe(&window);
  window.show();
  return app.exec();
}
