// The window system on X11 and other POSIX desktops, where the program sees no
// move loop: the end of a move is the moment the window stops moving.
#include <QDir>
#include <QEvent>
#include <QLockFile>
#include <QRect>
#include <QWidget>
#include <utility>

#include "platform/gui/window_system.h"

namespace quenda {

namespace {

// Reports the moves and resizes the window system makes, which are the
// user's. The program's own move() and resize() calls, and the ones Qt
// replays when a window is shown, are sent without the spontaneous mark.
class UserMoveFilter : public QObject {
 public:
  UserMoveFilter(QObject* parent, QWidget* window, std::function<void()> seen)
      : QObject(parent), window_(window), seen_(std::move(seen)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->spontaneous() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
      seen_();
    }
    return false;
  }

 private:
  QWidget* window_;
  std::function<void()> seen_;
};

}  // namespace

void SetAlwaysOnTop(QWidget* window, bool onTop) {
  if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
  // Changing a window flag makes Qt create the native window anew, hidden,
  // and the new one is not framed yet: it is put back by its inner area, or
  // it would creep by the frame's size.
  const bool visible = window->isVisible();
  const QRect inner = window->geometry();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  window->setGeometry(inner);
  if (visible) window->show();
}

void MoveEndWatch::InstallDetection() {
  // No move loop to be seen here: a move ends with the quiet period.
  new UserMoveFilter(this, window_, [this] { MoveSeen(); });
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
