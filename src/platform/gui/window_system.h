// What the window system does differently on each platform.
#pragma once

#include <QDeadlineTimer>
#include <QMargins>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTimer;
class QWidget;

namespace quenda {

// The margins the window system's frame adds around window; none before it
// has framed the window (or when it draws no frame).
QMargins FrameMarginsOf(const QWidget* window);

// Puts the window into or out of the always-on-top band without moving or
// resizing it.
void SetAlwaysOnTop(QWidget* window, bool onTop);

// Opens a file with the desktop's default program for it. The result is not
// examined by callers; false when the request could not be made.
bool OpenWithDefaultProgram(const QString& path);

// Tells when a move or resize of a window by the user ends: on Windows at the
// end of the system's move loop, elsewhere when no further move has come for
// QuietMs(). Only moves made by the user through the window system count, not
// the program's own move() and resize() calls. A child of the window.
class MoveEndWatch : public QObject {
  Q_OBJECT
 public:
  // A drag reports a move every few milliseconds; this much quiet means the
  // user has let go.
  static constexpr int kDefaultQuietMs = 300;

  MoveEndWatch(QWidget* window, std::function<void()> onEnd);
  ~MoveEndWatch() override;

  // Whether a move by the user has begun and not ended yet.
  bool MovePending() const { return pending_; }
  // Ends the pending move now, as the quiet period or the window system
  // would; nothing when no move is pending. Tests end moves this way instead
  // of waiting.
  void EndMove();

  // The quiet period where the window system tells no end of a move;
  // negative: a move ends only through EndMove().
  int QuietMs() const { return quietMs_; }
  void SetQuietMs(int ms);

 private:
  // The platform's detection, in window_system_<platform>.cpp: calls
  // MoveSeen() for each move the user makes, or MoveLoopEnded() when the
  // window system tells the end of one.
  void InstallDetection();
  void MoveSeen();
  void MoveLoopEnded();
  void Fire();

  QWidget* window_;
  std::function<void()> onEnd_;
  QTimer* quiet_;
  int quietMs_ = kDefaultQuietMs;
  bool pending_ = false;
  // Until then, a move reported is the window system's echo of the window's
  // own move at the last end, not a move of the user's.
  QDeadlineTimer echoDeadline_;  // default: already expired
};

// Watches window for the end of the user's moves and calls onEnd then.
MoveEndWatch* WatchMoveEnd(QWidget* window, std::function<void()> onEnd);

// A lock named name held while the object lives; whether it was already held
// elsewhere is not examined.
class NamedLock {
 public:
  explicit NamedLock(const QString& name);
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quenda
