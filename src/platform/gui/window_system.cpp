// The parts of the window system that Qt already makes the same everywhere.
#include "platform/gui/window_system.h"

#include <QDesktopServices>
#include <QUrl>

namespace quenda {

bool OpenWithDefaultProgram(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace quenda
