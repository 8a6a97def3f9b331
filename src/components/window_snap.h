// Snapping a window flush against the edges of the screen's work area when a
// move ends near them.
#pragma once

#include <cstdint>

class QWidget;

namespace quenda {

class MoveEndWatch;

struct SnapRect {
  int left, top, right, bottom;
};

struct SnapResult {
  bool move;  // false: leave the window where it is
  int left, top;
};

// The computation alone: modifiers is whether Shift, Ctrl or Alt is down.
// Edges are tested left, right, top, bottom; a later test on the same axis
// wins.
SnapResult ComputeSnap(const SnapRect& window, const SnapRect& work, bool modifierDown,
                       int distance = 10);

class cWindowSnap {
 public:
  cWindowSnap() = default;

  // Asks the window system for the window's frame, the work area of the
  // screen that holds it and the keyboard modifiers. False, with left and top
  // untouched, when the window is not to be moved.
  bool SnapPosition(QWidget* window, std::int32_t& left, std::int32_t& top) const;

  std::int32_t distance = 10;
};

// Makes window snap at the end of every move: installs the platform's
// end-of-move detection on it and gives it (owned by window), nullptr when
// window or snapper is null. Only moves the user makes count, never the
// program's own (the snap's included). snapper must outlive window.
MoveEndWatch* AttachSnapper(QWidget* window, const cWindowSnap* snapper);

}  // namespace quenda
