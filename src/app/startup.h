// What the program sets up around its window: the toolkit's Japanese texts
// before any window exists, and the paths it was started with once the
// window is up.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <vector>

class QCoreApplication;

namespace quenda {

class Prompt;
class TID6_MAIN;

// Installs Qt's own Japanese texts (the standard buttons of message boxes,
// the file dialogs, the edit menus of input boxes) in app: the catalogues
// "qtbase" and, where it exists, "qt", from Qt's translations folder or
// from "translations" beside the program. Japanese whatever the system's
// language, as every text of the program is. Before any window is made,
// since a widget takes its texts when it is made. False when "qtbase" was
// found in neither place; the toolkit's texts then stay English.
bool InstallJapaneseTranslations(QCoreApplication& app);

// The command-line paths sorted for the open command.
struct StartPaths {
  std::vector<std::filesystem::path> open;  // in the order given
  // One line for each path not opened: the path and why.
  QStringList refused;
};

// Each argument is made absolute against folder and lexically normal, with
// no trailing separator; links are kept, so the list shows the paths the
// user named. An empty argument is passed over. A path is opened when it is
// a folder, an SPC file, a playlist or tab-separated text; any other is
// refused: one that cannot be opened (missing, unreadable, a device), and a
// file of another kind.
StartPaths SortStartPaths(const std::vector<std::filesystem::path>& arguments,
                          const std::filesystem::path& folder);

// Once the events already queued have run (the window's first paint), sorts
// arguments, opens what may be opened in window as one open command, then
// shows prompt's failure list of the paths refused.
void OpenAtStart(TID6_MAIN& window, Prompt& prompt, std::vector<std::filesystem::path> arguments,
                 std::filesystem::path folder);

}  // namespace quenda
