// What Qt already makes the same on every window system, and what the
// end-of-move watch does once a platform has told it of a move.
#include "platform/gui/window_system.h"

#include <QDesktopServices>
#include <QPoint>
#include <QSize>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace quenda {

namespace {

// After onEnd moved the window, the window system's own report of that move
// (possibly adjusted by the window manager) is no move of the user's.
constexpr int kEchoMs = 500;

}  // namespace

QMargins FrameMarginsOf(const QWidget* window) {
  const QWindow* handle = window ? window->windowHandle() : nullptr;
  return handle ? handle->frameMargins() : QMargins();
}

bool OpenWithDefaultProgram(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

MoveEndWatch::MoveEndWatch(QWidget* window, std::function<void()> onEnd)
    : QObject(window), window_(window), onEnd_(std::move(onEnd)), quiet_(new QTimer(this)) {
  quiet_->setSingleShot(true);
  connect(quiet_, &QTimer::timeout, this, [this] { EndMove(); });
  InstallDetection();
}

MoveEndWatch::~MoveEndWatch() = default;

void MoveEndWatch::SetQuietMs(int ms) {
  quietMs_ = ms;
  quiet_->stop();
  if (pending_ && quietMs_ >= 0) quiet_->start(quietMs_);
}

void MoveEndWatch::MoveSeen() {
  if (!echoDeadline_.hasExpired()) return;
  pending_ = true;
  if (quietMs_ >= 0) quiet_->start(quietMs_);
}

void MoveEndWatch::MoveLoopEnded() {
  pending_ = true;
  EndMove();
}

void MoveEndWatch::EndMove() {
  if (!pending_) return;
  pending_ = false;
  quiet_->stop();
  Fire();
}

void MoveEndWatch::Fire() {
  if (!window_->isVisible()) return;
  const QPoint position = window_->pos();
  const QSize size = window_->size();
  onEnd_();
  if (window_->pos() != position || window_->size() != size) {
    echoDeadline_.setRemainingTime(kEchoMs);
  }
}

MoveEndWatch* WatchMoveEnd(QWidget* window, std::function<void()> onEnd) {
  return new MoveEndWatch(window, std::move(onEnd));
}

}  // namespace quenda
