#include "app/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <utility>

#include "app/main_window.h"
#include "components/prompt.h"
#include "components/qt_text.h"
#include "intake/file_kind.h"
#include "io/byte_source.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

// Loads catalogue name (e.g. "qtbase" for qtbase_ja.qm) from the first
// folder that has it; the translator belongs to app from then on.
bool InstallCatalogue(QCoreApplication& app, const QString& name, const QStringList& folders) {
  const QLocale japanese(QLocale::Japanese, QLocale::Japan);
  for (const QString& folder : folders) {
    auto* translator = new QTranslator(&app);
    if (translator->load(japanese, name, QStringLiteral("_"), folder) &&
        QCoreApplication::installTranslator(translator)) {
      return true;
    }
    delete translator;
  }
  return false;
}

fs::path Normalise(const fs::path& argument, const fs::path& folder) {
  fs::path p = argument.is_absolute() || folder.empty() ? argument : folder / argument;
  p = p.lexically_normal();
  if (!p.has_filename() && p != p.root_path()) p = p.parent_path();
  return p;
}

}  // namespace

bool InstallJapaneseTranslations(QCoreApplication& app) {
  // A deployed program carries its catalogues beside itself; a system's Qt
  // keeps them in its own folder.
  const QStringList folders{
      QLibraryInfo::path(QLibraryInfo::TranslationsPath),
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
  const bool base = InstallCatalogue(app, QStringLiteral("qtbase"), folders);
  InstallCatalogue(app, QStringLiteral("qt"), folders);
  return base;
}

StartPaths SortStartPaths(const std::vector<fs::path>& arguments, const fs::path& folder) {
  StartPaths sorted;
  for (const fs::path& argument : arguments) {
    if (argument.empty()) continue;
    const fs::path path = Normalise(argument, folder);
    const QString text = ToQString(PathToText(path));
    // One open tells a folder from a file that cannot be read; the kind then
    // comes from the name or the first bytes, as the open command finds it.
    OpenStatus status = OpenStatus::Failed;
    const bool opens = OpenFileSource(path, &status) != nullptr;
    if (status == OpenStatus::Folder) {
      sorted.open.push_back(path);
      continue;
    }
    if (!opens) {
      sorted.refused << text + QStringLiteral(" — 開けません");
      continue;
    }
    switch (ClassifyPath(path)) {
      case FileKind::Spc:
      case FileKind::Playlist:
      case FileKind::TabText:
      case FileKind::Rar:
      case FileKind::SevenZipOrZip:
      case FileKind::Cabinet:
        sorted.open.push_back(path);
        break;
      default:
        sorted.refused << text + QStringLiteral(
                                     " — SPCファイル、プレイリスト、タブ区切りテキスト、"
                                     "アーカイブのいずれでもありません");
        break;
    }
  }
  return sorted;
}

void OpenAtStart(TID6_MAIN& window, Prompt& prompt, std::vector<fs::path> arguments,
                 fs::path folder) {
  if (arguments.empty()) return;
  QTimer::singleShot(
      0, &window, [&window, &prompt, arguments = std::move(arguments), folder = std::move(folder)] {
        const StartPaths paths = SortStartPaths(arguments, folder);
        if (!paths.open.empty()) window.OpenPaths(paths.open);
        if (!paths.refused.isEmpty()) {
          prompt.FailureList(&window,
                             QStringLiteral("起動時に指定された次の%1件は開きませんでした。")
                                 .arg(paths.refused.size()),
                             paths.refused);
        }
      });
}

}  // namespace quenda
