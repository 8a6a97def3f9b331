// The desktop program: one main window over the tag list.
#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "app/main_window.h"

namespace {

// An error escaping an event handler is shown, and the program goes on with
// the next event instead of ending.
class Application : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      ShowError(e.what());
    } catch (...) {
      ShowError("");
    }
    return false;
  }

  static void ShowError(const char* message) {
    QMessageBox::critical(activeWindow(), QString::fromLatin1(quenda::kProgramTitle),
                          QString::fromUtf8(message));
  }
};

}  // namespace

int main(int argc, char** argv) {
  Application app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(quenda::kProgramTitle));
  try {
    quenda::TID6_MAIN window;
    window.show();
    return app.exec();
  } catch (const std::exception& e) {
    Application::ShowError(e.what());
  } catch (...) {
    Application::ShowError("");
  }
  return 1;
}
