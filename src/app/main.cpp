// The desktop program: one main window over the tag list, opening the paths
// it was started with.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "components/prompt.h"
#include "platform/gui/start_arguments.h"

namespace {

// The name of the installed desktop entry and icon, by which the desktop
// matches the window to them.
constexpr char kAppId[] = QUENDA_APP_ID;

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

  // The sentence says what happened in Japanese; the error's own text, which
  // may come from the system or a library, follows as the detail.
  static void ShowError(const char* detail) {
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(quenda::kProgramTitle),
                    QStringLiteral("予期しないエラーが発生しました。"), QMessageBox::Ok,
                    activeWindow());
    const QString text = QString::fromUtf8(detail);
    if (!text.isEmpty()) box.setInformativeText(text);
    box.exec();
  }
};

}  // namespace

int main(int argc, char** argv) {
  Application app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(quenda::kProgramTitle));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kAppId));
  QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(kAppId)));
  // Before the first window, so its buttons and boxes are made in Japanese.
  quenda::InstallJapaneseTranslations(app);
  try {
    // QApplication has taken its own options out of argc and argv.
    std::vector<std::filesystem::path> arguments =
        quenda::StartArguments(argc, argv, QCoreApplication::arguments());
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::current_path(ec);
    quenda::DialogPrompt prompt;
    quenda::TID6_MAIN window;
    window.show();
    quenda::OpenAtStart(window, prompt, std::move(arguments), std::move(folder));
    return app.exec();
  } catch (const std::exception& e) {
    Application::ShowError(e.what());
  } catch (...) {
    Application::ShowError("");
  }
  return 1;
}
