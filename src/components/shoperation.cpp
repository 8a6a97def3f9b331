#include "components/shoperation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

namespace quenda {

namespace {

QString DefaultPicker(QWidget* owner, const QString& title, const QString& start,
                      const QString& root) {
  // The toolkit's own picker, not the desktop's: it speaks the program's
  // Japanese, where the desktop's speaks the desktop's language. It cannot
  // be confined to a root; opening there is the nearest it comes.
  return QFileDialog::getExistingDirectory(
      owner, title.isEmpty() ? QStringLiteral("フォルダの選択") : title,
      start.isEmpty() ? root : start, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

// A full native path without a trailing separator; cleanPath keeps the one of
// a root ("/", "C:/").
QString NativeFolder(const QString& picked) {
  return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(picked).absoluteFilePath()));
}

bool Exists(const QString& name) {
  // exists() follows links, so a dangling link is found by its own entry.
  return QFileInfo::exists(name) || QFileInfo(name).isSymLink();
}

// Removes a file, a link (never what it points to) or a folder with
// everything in it.
bool RemoveForGood(const QString& name) {
  const QFileInfo info(name);
  if (info.isDir() && !info.isSymLink()) return QDir(name).removeRecursively();
  return Exists(name) && QFile::remove(name);
}

// Copies a file, or a folder with everything in it, to target, which must not
// exist yet. Inside a folder a link to a file is copied as that file and a
// link to a folder as a link, so a link loop cannot make the copy endless.
bool CopyEntry(const QString& source, const QString& target) {
  const QFileInfo info(source);
  if (!info.exists() || Exists(target)) return false;
  if (!info.isDir()) return QFile::copy(source, target);

  // Listed whole before anything is made, so a target inside the source is
  // not copied into itself.
  QList<QFileInfo> entries;
  QDirIterator it(source, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) entries.append(it.nextFileInfo());

  if (!QDir().mkdir(target)) return false;
  const QDir from(source);
  const QDir to(target);
  bool ok = true;
  for (const QFileInfo& entry : entries) {
    const QString made = to.filePath(from.relativeFilePath(entry.filePath()));
    if (entry.isDir() && !entry.isSymLink()) {
      ok = QDir().mkpath(made) && ok;
    } else if (entry.isDir()) {
      ok = QFile::link(entry.symLinkTarget(), made) && ok;
    } else {
      ok = QDir().mkpath(QFileInfo(made).path()) && QFile::copy(entry.filePath(), made) && ok;
    }
  }
  return ok;
}

// Whether target lies inside the folder source (or is source).
bool IsInside(const QString& target, const QString& source) {
  QString folder = QFileInfo(source).canonicalFilePath();
  const QString parent = QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath();
  if (folder.isEmpty() || parent.isEmpty()) return false;
  if (parent == folder) return true;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');  // a root ends in one
  return parent.startsWith(folder);
}

// Renames within one file system; elsewhere copies and removes the source,
// which stays whole when the copy fails.
bool MoveEntry(const QString& source, const QString& target) {
  const QFileInfo info(source);
  if (!Exists(source) || Exists(target)) return false;
  if (info.isDir() && !info.isSymLink()) {
    // The copy below would succeed and removing the source would then take
    // the copy with it.
    if (IsInside(target, source)) return false;
    if (QDir().rename(source, target)) return true;
    if (!CopyEntry(source, target)) {
      QDir(target).removeRecursively();
      return false;
    }
    return QDir(source).removeRecursively();
  }
  return QFile::rename(source, target);
}

using EntryOperation = bool (*)(const QString& source, const QString& target);

// Source i goes to destination i when there are several destinations; with
// one destination every source goes into that folder, made when missing.
bool ForEachPair(const QStringList& destinations, const QStringList& sources,
                 EntryOperation operation) {
  if (sources.isEmpty() || destinations.isEmpty()) return false;
  if (destinations.size() == 1) {
    const QString folder = destinations.front();
    const bool made = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder)) return false;
    bool ok = true;
    bool any = false;
    for (const QString& source : sources) {
      const bool done = operation(source, QDir(folder).filePath(QFileInfo(source).fileName()));
      ok = ok && done;
      any = any || done;
    }
    if (made && !any) QDir().rmdir(folder);  // nothing went in: leave no trace
    return ok;
  }
  if (destinations.size() != sources.size()) return false;
  bool ok = true;
  for (qsizetype i = 0; i < sources.size(); ++i) ok = operation(sources[i], destinations[i]) && ok;
  return ok;
}

}  // namespace

TSHOperation::TSHOperation(QWidget* owner) : QObject(owner), owner_(owner) {}

bool TSHOperation::BrowseFolder() {
  // A folder that is gone opens the picker without a selection instead of
  // refusing to open it at all.
  const QString start =
      !FolderName.isEmpty() && QFileInfo(FolderName).isDir() ? FolderName : QString();
  const QString picked =
      picker_ ? picker_(owner_, Title, start, Root) : DefaultPicker(owner_, Title, start, Root);
  if (picked.isEmpty()) return false;
  FolderName = NativeFolder(picked);
  return true;
}

bool TSHOperation::Delete(const QStringList& names) {
  if (names.isEmpty()) return false;
  bool ok = true;
  for (const QString& name : names) ok = QFile::moveToTrash(name) && ok;
  return ok;
}

bool TSHOperation::DeleteNoUndo(const QStringList& names) {
  if (names.isEmpty()) return false;
  bool ok = true;
  for (const QString& name : names) ok = RemoveForGood(name) && ok;
  return ok;
}

bool TSHOperation::Move(const QStringList& destinations, const QStringList& sources) {
  return ForEachPair(destinations, sources, MoveEntry);
}

bool TSHOperation::Copy(const QStringList& destinations, const QStringList& sources) {
  return ForEachPair(destinations, sources, CopyEntry);
}

bool TSHOperation::Rename(const QStringList& destinations, const QStringList& sources) {
  // A rename names each entry anew, so a single destination is a new name,
  // not a folder to move into.
  if (sources.isEmpty() || destinations.size() != sources.size()) return false;
  bool ok = true;
  for (qsizetype i = 0; i < sources.size(); ++i) ok = MoveEntry(sources[i], destinations[i]) && ok;
  return ok;
}

bool TSHOperation::Move(const QString& destination, const QStringList& sources) {
  return Move(QStringList{destination}, sources);
}

bool TSHOperation::Copy(const QString& destination, const QStringList& sources) {
  return Copy(QStringList{destination}, sources);
}

bool TSHOperation::Rename(const QString& destination, const QString& source) {
  return MoveEntry(source, destination);
}

std::vector<char16_t> TSHOperation::CreateNameList(const QStringList& names) {
  std::vector<char16_t> list;
  if (names.isEmpty()) return list;
  for (const QString& name : names) {
    const std::u16string text = name.toStdU16String();
    list.insert(list.end(), text.begin(), text.end());
    list.push_back(u'\0');
  }
  list.push_back(u'\0');
  return list;
}

}  // namespace quenda
