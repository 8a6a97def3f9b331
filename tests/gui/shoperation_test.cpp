// The folder browser with a scripted picker, the name lists, and the file
// operations on a temporary folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QWidget>
#include <deque>

#include "components/shoperation.h"
#include "spc_image.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;

// Converts through UTF-16 rather than the narrow string, so names with kana or kanji reach Qt
// unchanged whatever the locale.
QString Text(const fs::path& path) {
  return QString::fromStdU16String(path.u16string());
}
// The platform's separators are the form BrowseFolder stores in FolderName, so expected values in
// these tests are built with this.
QString Native(const fs::path& path) {
  return QDir::toNativeSeparators(Text(path));
}

// Stands in for the picker: records what it was opened with and answers from
// a script (an empty answer is a cancel).
struct ScriptedPicker {
  // One record per opening of the picker, holding exactly the four arguments the picker was
  // handed.
  struct Call {
    QWidget* owner;
    QString title, start, root;
  };
  std::deque<QString> answers;
  std::vector<Call> calls;

  // The lambda captures this, so the ScriptedPicker must outlive any BrowseFolder call on shop.
  // Each call takes the front answer off the script; once the script is used up, every further
  // call returns an empty string, which BrowseFolder treats as a cancel.
  void InstallOn(TSHOperation& shop) {
    shop.SetPicker(
        [this](QWidget* owner, const QString& title, const QString& start, const QString& root) {
          calls.push_back({owner, title, start, root});
          if (answers.empty()) return QString();
          QString answer = answers.front();
          answers.pop_front();
          return answer;
        });
  }
};

// Sets an environment variable until the end of the scope.
class ScopedEnv {
 public:
  // Whether the variable was set is stored apart from its old value, so the destructor can tell an
  // unset variable from one set to an empty value and restore exactly that.
  ScopedEnv(const char* name, const fs::path& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, QByteArray::fromStdString(value.string()));
  }
  // Restores the value seen at construction, or removes the variable if it had none.
  ~ScopedEnv() {
    if (had_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }
  // Copying is deleted so that the restore runs only once per variable.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

// A file that cannot be opened yields "<missing>" instead of an empty array, so a missing file
// never compares equal to empty expected content and shows plainly in a failed QCOMPARE.
QByteArray ReadText(const fs::path& path) {
  QFile file(Text(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

class ShOperationTest : public QObject {
  Q_OBJECT

 private slots:
  // The owner passed to the constructor becomes the QObject parent, and Flags starts at 65 while
  // the three strings start empty.
  void startsEmptyWithTheShellFlags() {
    QWidget owner;
    const TSHOperation shop(&owner);
    QVERIFY(shop.Root.isEmpty());
    QVERIFY(shop.FolderName.isEmpty());
    QVERIFY(shop.Title.isEmpty());
    QCOMPARE(shop.Flags, quint32{65});
    QCOMPARE(shop.parent(), static_cast<QObject*>(&owner));
  }

  void thePickerOpensOnTheLastFolder() {
    test::TempDir dir;
    fs::create_directories(dir.path() / "spc" / "set1");
    QWidget owner;
    TSHOperation shop(&owner);
    shop.Title = QStringLiteral("フォルダを選択");
    shop.Root = Text(dir.path());
    ScriptedPicker picker;
    picker.InstallOn(shop);
    const QString set1 = Native(dir.path() / "spc" / "set1");

    // First use: no selection.
    picker.answers = {Text(dir.path() / "spc" / "set1")};
    // The scripted answer is a non-empty path, so BrowseFolder reports success and stores the path
    // in native form.
    QVERIFY(shop.BrowseFolder());
    QCOMPARE(shop.FolderName, set1);
    QCOMPARE(picker.calls.size(), std::size_t{1});
    QCOMPARE(picker.calls[0].owner, &owner);
    QCOMPARE(picker.calls[0].title, shop.Title);
    QCOMPARE(picker.calls[0].root, shop.Root);
    QVERIFY(picker.calls[0].start.isEmpty());

    // Next use opens on the picked folder; a cancel changes nothing.
    QVERIFY(!shop.BrowseFolder());
    QCOMPARE(picker.calls.back().start, set1);
    QCOMPARE(shop.FolderName, set1);

    // The folder of an opened file, with its trailing separator, opens too.
    shop.FolderName = Native(dir.path() / "spc") + QDir::separator();
    QVERIFY(!shop.BrowseFolder());
    QCOMPARE(picker.calls.back().start, shop.FolderName);
  }

  // A FolderName naming a folder that does not exist is not handed to the picker; it opens with an
  // empty start instead.
  void aFolderThatIsGoneOpensWithoutASelection() {
    test::TempDir dir;
    QWidget owner;
    TSHOperation shop(&owner);
    ScriptedPicker picker;
    picker.InstallOn(shop);
    shop.FolderName = Native(dir.path() / "deleted");

    picker.answers = {Text(dir.path())};
    QVERIFY(shop.BrowseFolder());
    QVERIFY(picker.calls.back().start.isEmpty());
    QCOMPARE(shop.FolderName, Native(dir.path()));
  }

  void thePickedFolderBecomesAFullNativePath_data() {
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("expected");
    // cleanPath gives forward slashes and no trailing separator, the same shape as the rows'
    // picked values, so only BrowseFolder's own changes show in expected.
    const QString base = QDir::cleanPath(QDir::tempPath());
    const QString nativeBase = QDir::toNativeSeparators(base);
    const QString sep = QDir::separator();
    QTest::newRow("plain") << base + "/set1" << nativeBase + sep + "set1";
    QTest::newRow("trailing separator dropped") << base + "/set1/" << nativeBase + sep + "set1";
    QTest::newRow("dots resolved") << base + "/a/../set1/." << nativeBase + sep + "set1";
    // A relative answer is resolved against the process's current directory.
    QTest::newRow("relative made absolute")
        << QStringLiteral("set1") << QDir::toNativeSeparators(QDir::current().filePath("set1"));
    const QString root = QDir::rootPath();  // "/" or "C:/"
    // A root such as "/" keeps its separator rather than losing it like a trailing one.
    QTest::newRow("a root keeps its separator") << root << QDir::toNativeSeparators(root);
  }

  void thePickedFolderBecomesAFullNativePath() {
    QFETCH(QString, picked);
    QFETCH(QString, expected);
    QWidget owner;
    TSHOperation shop(&owner);
    ScriptedPicker picker;
    picker.InstallOn(shop);
    picker.answers = {picked};
    QVERIFY(shop.BrowseFolder());
    QCOMPARE(shop.FolderName, expected);
  }

  // Each name is followed by a zero and the whole list by one more; an empty list gives an empty
  // buffer, while a single empty name gives two zeros.
  void nameListsEndEachNameAndTheWholeWithAZero_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("expected");  // the buffer, zeros as '|'
    QTest::newRow("empty list") << QStringList{} << QString();
    QTest::newRow("two names") << QStringList{"a", "bc"} << QStringLiteral("a|bc||");
    QTest::newRow("one empty name") << QStringList{""} << QStringLiteral("||");
    QTest::newRow("Japanese path")
        << QStringList{QStringLiteral("C:\\曲\\a.spc")} << QStringLiteral("C:\\曲\\a.spc||");
  }

  void nameListsEndEachNameAndTheWholeWithAZero() {
    QFETCH(QStringList, names);
    QFETCH(QString, expected);
    const std::vector<char16_t> list = TSHOperation::CreateNameList(names);
    QString shown;
    // Zeros are shown as '|' so that a failed comparison prints a readable string.
    for (char16_t c : list) shown += c == u'\0' ? QChar(u'|') : QChar(c);
    QCOMPARE(shown, expected);
  }

  // Copy and Move treat a single destination as a folder to put every source into, and a list of
  // destinations as paired one to one with the sources.
  void copyAndMoveIntoAFolderOrOneToOne() {
    test::TempDir dir;
    const fs::path a = dir.Write("a.spc", "A");
    const fs::path b = dir.Write("sub/b.spc", "B");
    QWidget owner;
    TSHOperation shop(&owner);

    // One destination: into that folder, made when missing.
    QVERIFY(shop.Copy(Text(dir.path() / "copies"), QStringList{Text(a), Text(dir.path() / "sub")}));
    QCOMPARE(ReadText(dir.path() / "copies" / "a.spc"), QByteArray("A"));
    QCOMPARE(ReadText(dir.path() / "copies" / "sub" / "b.spc"), QByteArray("B"));
    QCOMPARE(ReadText(a), QByteArray("A"));  // a copy leaves the source

    // Several destinations: one to one.
    QVERIFY(shop.Move(QStringList{Text(dir.path() / "x.spc"), Text(dir.path() / "moved")},
                      QStringList{Text(a), Text(dir.path() / "sub")}));
    QCOMPARE(ReadText(dir.path() / "x.spc"), QByteArray("A"));
    QCOMPARE(ReadText(dir.path() / "moved" / "b.spc"), QByteArray("B"));
    QVERIFY(!fs::exists(a));
    QVERIFY(!fs::exists(b.parent_path()));

    // The new name comes first and the existing file second.
    QVERIFY(shop.Rename(Text(dir.path() / "y.spc"), Text(dir.path() / "x.spc")));
    QCOMPARE(ReadText(dir.path() / "y.spc"), QByteArray("A"));
    QVERIFY(!fs::exists(dir.path() / "x.spc"));
  }

  void nothingIsOverwrittenOrMovedIntoItself() {
    test::TempDir dir;
    const fs::path a = dir.Write("a.spc", "A");
    const fs::path b = dir.Write("b.spc", "B");
    dir.Write("folder/inner.spc", "I");
    QWidget owner;
    TSHOperation shop(&owner);

    // b already exists, so the rename is refused and neither file changes.
    QVERIFY(!shop.Rename(Text(b), Text(a)));
    // The first pair would overwrite b and fails, which makes the result false, yet the second
    // pair into the new c.spc is still carried out.
    QVERIFY(!shop.Copy(QStringList{Text(b), Text(dir.path() / "c.spc")},
                       QStringList{Text(a), Text(a)}));
    QCOMPARE(ReadText(a), QByteArray("A"));
    QCOMPARE(ReadText(b), QByteArray("B"));
    // The second pair of that copy still went through.
    QCOMPARE(ReadText(dir.path() / "c.spc"), QByteArray("A"));

    // Moving a folder into itself would end with the copy removed along with
    // the source.
    QVERIFY(!shop.Move(Text(dir.path() / "folder" / "deeper"),
                       QStringList{Text(dir.path() / "folder")}));
    // Only inner.spc remains, so no "deeper" folder was left behind by the refused move.
    QVERIFY(test::ListFolder(dir.path() / "folder") == std::vector<std::string>{"inner.spc"});
    QCOMPARE(ReadText(dir.path() / "folder" / "inner.spc"), QByteArray("I"));
  }

  // Each call returns false: empty source or destination lists, and lists whose lengths differ
  // where more than one destination is given.
  void emptyOrMismatchedListsDoNothing() {
    test::TempDir dir;
    const fs::path a = dir.Write("a.spc", "A");
    QWidget owner;
    TSHOperation shop(&owner);
    QVERIFY(!shop.Delete({}));
    QVERIFY(!shop.DeleteNoUndo({}));
    QVERIFY(!shop.Copy(Text(dir.path() / "to"), QStringList{}));
    QVERIFY(!shop.Move(QStringList{}, QStringList{Text(a)}));
    QVERIFY(!shop.Move(QStringList{Text(dir.path() / "1"), Text(dir.path() / "2")},
                       QStringList{Text(a)}));
    QVERIFY(!shop.Rename(QStringList{Text(dir.path() / "to")}, QStringList{Text(a), Text(a)}));
    QVERIFY(test::ListFolder(dir.path()) == std::vector<std::string>{"a.spc"});
  }

  void deleteNoUndoRemovesFoldersButNotWhatLinksPointTo() {
    test::TempDir dir;
    const fs::path kept = dir.Write("kept/keep.spc", "K");
    dir.Write("doomed/deep/x.spc", "X");
    const fs::path file = dir.Write("file.spc", "F");
    QWidget owner;
    TSHOperation shop(&owner);

    QStringList names{Text(dir.path() / "doomed"), Text(file)};
    // QFile::link can fail on a given platform; the link case is then left out and the rest of the
    // test still runs.
    const bool links = QFile::link(Text(dir.path() / "kept"), Text(dir.path() / "link"));
    if (links) names << Text(dir.path() / "link");
    QVERIFY(shop.DeleteNoUndo(names));
    // The doomed folder went with its nested contents and the link went too, while the folder it
    // pointed to stayed with its file intact.
    QVERIFY(test::ListFolder(dir.path()) == std::vector<std::string>{"kept"});
    QCOMPARE(ReadText(kept), QByteArray("K"));

    // A name that does not exist makes DeleteNoUndo return false.
    QVERIFY(!shop.DeleteNoUndo(QStringList{Text(dir.path() / "no such file")}));
  }

  void deleteMovesToTheTrash() {
#if !defined(Q_OS_UNIX) || defined(Q_OS_MACOS)
    QSKIP("the trash can is moved aside only where it follows XDG_DATA_HOME");
#endif
    test::TempDir dir;
    // The trash of this test, not the user's: a home on the same disk as the
    // file makes the home's trash the one used.
    const ScopedEnv home("HOME", dir.path());
    // The data folder is created by hand because the trash lives beneath XDG_DATA_HOME.
    const ScopedEnv dataHome("XDG_DATA_HOME", dir.path() / "data");
    fs::create_directory(dir.path() / "data");
    const fs::path song = dir.Write("files/song.spc", "S");

    // A null owner is accepted.
    TSHOperation shop(nullptr);
    QVERIFY(shop.Delete(QStringList{Text(song)}));
    QVERIFY(!fs::exists(song));
    // The freedesktop trash layout keeps the file itself under Trash/files with its own name.
    QCOMPARE(ReadText(dir.path() / "data" / "Trash" / "files" / "song.spc"), QByteArray("S"));
  }
};

}  // namespace quenda

QTEST_MAIN(quenda::ShOperationTest)
#include "shoperation_test.moc"
