// The window system on X11 and other POSIX desktops, where the program sees no
// move loop: the end of a move is the moment the window stops moving.
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QLockFile>
#include <QPoint>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include "platform/gui/window_system.h"

namespace quenda {

namespace {

// A drag reports a move every few milliseconds; this much quiet means the
// user has let go.
constexpr int kQuietMs = 300;
// After onEnd moved the window, the window system's own report of that move
// (possibly adjusted by the window manager) is no move of the user's.
constexpr int kEchoMs = 500;

class MoveEndWatcher : public QObject {
 public:
  MoveEndWatcher(QWidget* window, std::function<void()> onEnd)
      : QObject(window), window_(window), onEnd_(std::move(onEnd)) {
    timer_.setSingleShot(true);
    timer_.setInterval(kQuietMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Fire(); });
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only moves the window system reports count: the program's own move()
    // and resize() calls, and the ones Qt replays when a window is shown, are
    // sent without the spontaneous mark.
    if (watched == window_ && event->spontaneous() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        echoDeadline_.hasExpired()) {
      timer_.start();
    }
    return false;
  }

 private:
  void Fire() {
    if (!window_->isVisible()) return;
    const QPoint position = window_->pos();
    const QSize size = window_->size();
    onEnd_();
    if (window_->pos() != position || window_->size() != size) {
      echoDeadline_.setRemainingTime(kEchoMs);
    }
  }

  QWidget* window_;
  std::function<void()> onEnd_;
  QTimer timer_;
  QDeadlineTimer echoDeadline_;  // default: already expired
};

}  // namespace

void SetAlwaysOnTop(QWidget* window, bool onTop) {
  if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
  // Changing a window flag makes Qt create the native window anew, hidden.
  const bool visible = window->isVisible();
  const QPoint position = window->pos();
  const QSize size = window->size();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  window->move(position);
  window->resize(size);
  if (visible) window->show();
}

QObject* WatchMoveEnd(QWidget* window, std::function<void()> onEnd) {
  return new MoveEndWatcher(window, std::move(onEnd));
}

struct NamedLock::Impl {
  explicit Impl(const QString& path) : file(path) {}
  QLockFile file;
};

NamedLock::NamedLock(const QString& name) {
  QString fileName = name;
  fileName.replace(QLatin1Char('/'), QLatin1Char('_'));
  impl_ =
      std::make_unique<Impl>(QDir(QDir::tempPath()).filePath(fileName + QStringLiteral(".lock")));
  // One try, never a wait: a second copy of the program runs all the same.
  impl_->file.tryLock(0);
}

// QLockFile removes the lock file if it holds it.
NamedLock::~NamedLock() = default;

}  // namespace quenda
