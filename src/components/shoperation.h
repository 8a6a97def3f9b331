// The folder picker and the desktop's file operations behind a few methods.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace quenda {

class TSHOperation : public QObject {
  Q_OBJECT
 public:
  // owner is the window that owns the picker.
  explicit TSHOperation(QWidget* owner);

  // Shows the folder picker opening on FolderName (without a selection when
  // that folder no longer exists). True when a folder was picked: FolderName
  // then holds it as a full path without a trailing separator (a root keeps
  // its separator). False when cancelled; FolderName is unchanged.
  bool BrowseFolder();

  // File operations; true when every entry was handled.
  bool Delete(const QStringList& names);        // to the desktop's trash
  bool DeleteNoUndo(const QStringList& names);  // removed for good
  bool Move(const QStringList& destinations, const QStringList& sources);
  bool Copy(const QStringList& destinations, const QStringList& sources);
  bool Rename(const QStringList& destinations, const QStringList& sources);
  bool Move(const QString& destination, const QStringList& sources);
  bool Copy(const QString& destination, const QStringList& sources);
  bool Rename(const QString& destination, const QString& source);
  // Each name followed by a zero, and one more zero at the end; empty for an
  // empty list.
  static std::vector<char16_t> CreateNameList(const QStringList& names);

  QString Root;
  QString FolderName;
  QString Title;  // the picker's caption; empty: "フォルダの選択"
  quint32 Flags = 65;

  // The picker itself: (owner, title, start folder, root) → picked folder or
  // empty.
  using Picker = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;
  // Tests put their own in; an empty one brings back the toolkit's.
  void SetPicker(Picker picker) { picker_ = std::move(picker); }

 private:
  QWidget* owner_;
  Picker picker_;
};

}  // namespace quenda
