// What the window system does differently on each platform.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace quenda {

// Puts the window into or out of the always-on-top band without moving or
// resizing it.
void SetAlwaysOnTop(QWidget* window, bool onTop);

// Opens a file with the desktop's default program for it. The result is not
// examined by callers; false when the request could not be made.
bool OpenWithDefaultProgram(const QString& path);

// Calls onEnd once when a move or resize of window ends: on Windows at the
// end of the move loop, elsewhere when no further move has come for about
// 300 ms. Only moves made by the user through the window system count, not
// the program's own move() and resize() calls. The returned object is owned
// by window.
QObject* WatchMoveEnd(QWidget* window, std::function<void()> onEnd);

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
