// The window system on Windows: the end of a move is the end of the system's
// move loop, and the always-on-top band and the named lock are the system's.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

#include "platform/gui/window_system.h"

namespace quenda {

namespace {

class MoveLoopFilter : public QObject, public QAbstractNativeEventFilter {
 public:
  MoveLoopFilter(QObject* parent, QWidget* window, std::function<void()> onEnd)
      : QObject(parent), window_(window), onEnd_(std::move(onEnd)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~MoveLoopFilter() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
  }
  MoveLoopFilter(const MoveLoopFilter&) = delete;
  MoveLoopFilter& operator=(const MoveLoopFilter&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_EXITSIZEMOVE) return false;
    // internalWinId() never creates a native window; a window without one
    // cannot have been moved.
    const WId id = window_->internalWinId();
    if (id == 0 || msg->hwnd != reinterpret_cast<HWND>(id)) return false;
    // Moving the window from inside its own message handling is left until
    // the message has been handled.
    QMetaObject::invokeMethod(
        this, [this] { onEnd_(); }, Qt::QueuedConnection);
    return false;
  }

 private:
  QWidget* window_;
  std::function<void()> onEnd_;
};

}  // namespace

void SetAlwaysOnTop(QWidget* window, bool onTop) {
  if (!window) return;
  const HWND hwnd = reinterpret_cast<HWND>(window->winId());
  SetWindowPos(hwnd, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void MoveEndWatch::InstallDetection() {
  new MoveLoopFilter(this, window_, [this] { MoveLoopEnded(); });
}

struct NamedLock::Impl {
  HANDLE mutex = nullptr;
};

NamedLock::NamedLock(const QString& name) : impl_(std::make_unique<Impl>()) {
  const std::wstring wide = name.toStdWString();
  // Owned from the start; whether another copy of the program created it
  // first is not examined.
  impl_->mutex = CreateMutexW(nullptr, TRUE, wide.c_str());
}

NamedLock::~NamedLock() {
  if (impl_->mutex == nullptr) return;
  ReleaseMutex(impl_->mutex);  // fails harmlessly when another copy owns it
  CloseHandle(impl_->mutex);
}

}  // namespace quenda
