#include "components/window_snap.h"

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

#include "platform/gui/window_system.h"

namespace quenda {

namespace {

bool Near(int a, int b, int distance) {
  // In 64 bits: a rectangle far off screen must not overflow the difference.
  return std::llabs(static_cast<long long>(a) - b) < distance;
}

QScreen* ScreenHolding(const QWidget* window, const QRect& frame) {
  if (QScreen* screen = QGuiApplication::screenAt(frame.center())) return screen;
  if (QScreen* screen = window->screen()) return screen;
  return QGuiApplication::primaryScreen();
}

}  // namespace

SnapResult ComputeSnap(const SnapRect& window, const SnapRect& work, bool modifierDown,
                       int distance) {
  if (modifierDown) return {false, window.left, window.top};
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  SnapResult result{true, window.left, window.top};
  if (Near(window.left, work.left, distance)) result.left = work.left;
  if (Near(window.right, work.right, distance)) result.left = work.right - width;
  if (Near(window.top, work.top, distance)) result.top = work.top;
  if (Near(window.bottom, work.bottom, distance)) result.top = work.bottom - height;
  return result;
}

bool cWindowSnap::SnapPosition(QWidget* window, std::int32_t& left, std::int32_t& top) const {
  if (!window) return false;
  const QRect frame = window->frameGeometry();
  const QScreen* screen = ScreenHolding(window, frame);
  if (!screen) return false;
  const QRect area = screen->availableGeometry();
  const bool modifierDown = (QGuiApplication::queryKeyboardModifiers() &
                             (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0;
  // QRect's right() and bottom() are inclusive; the snap works with edges.
  const SnapResult result =
      ComputeSnap({frame.x(), frame.y(), frame.x() + frame.width(), frame.y() + frame.height()},
                  {area.x(), area.y(), area.x() + area.width(), area.y() + area.height()},
                  modifierDown, distance);
  if (!result.move) return false;
  left = result.left;
  top = result.top;
  return true;
}

MoveEndWatch* AttachSnapper(QWidget* window, const cWindowSnap* snapper) {
  if (!window || !snapper) return nullptr;
  return WatchMoveEnd(window, [window, snapper] {
    // A maximised or minimised window has no position of its own to correct.
    if (window->windowState() &
        (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
      return;
    }
    std::int32_t left = 0;
    std::int32_t top = 0;
    if (!snapper->SnapPosition(window, left, top)) return;
    // Moving to where the window already is would only feed the window system
    // another move to report.
    if (QPoint(left, top) != window->frameGeometry().topLeft()) window->move(left, top);
  });
}

}  // namespace quenda
