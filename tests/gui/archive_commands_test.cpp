// Archives through the main window: members as read-only rows with their
// mark, what an archive passed over in the status bar, writes that leave
// the rows out and say so, and extraction that makes them writable.
#include <QFont>
#include <QIcon>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <string>

#include "archive_maker.h"
#include "components/shoperation.h"
#include "components/tag_list_model.h"
#include "gui_support.h"
#include "tags/columns.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Harness;

test::Bytes Spc(const char* title) {
  return test::SpcImage().Text(0x2E, title, 32).bytes;
}

// set.zip: two SPC members in a folder and a text that is none.
fs::path MakeZip(const Harness& h) {
  return h.dir.Write(
      "in/set.zip",
      test::MakeArchive(test::ArchiveFormat::Zip,
                        {test::File("disc/01.spc", Spc("One")), test::File("disc/02.spc", Spc("Two")),
                         test::File("readme.txt", {'h', 'i'})}));
}

}  // namespace

class ArchiveCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void membersAreMarkedReadOnlyRows() {
    Harness h;
    h.Shown();
    const fs::path zip = MakeZip(h);
    h.window->OpenPaths({h.Spc("in/plain.spc"), zip});
    QCOMPARE(h.Names(), (QStringList{"plain.spc", "01.spc", "02.spc"}));
    QCOMPARE(h.Cell(1, kColFullPath), test::PathQString(zip) + QStringLiteral("/disc/01.spc"));
    QCOMPARE(h.Cell(2, kColId6SongTitle), QStringLiteral("Two"));
    // What the archive passed over, in the load's line.
    QVERIFY2(h.Status()->currentMessage().contains(QStringLiteral("set.zip")),
             qPrintable(h.Status()->currentMessage()));

    const TagListModel& model = h.window->Model();
    const auto font = [&](int row) {
      return model.index(row, kColFileName).data(Qt::FontRole).value<QFont>();
    };
    QVERIFY(font(1).italic());
    QVERIFY(!model.index(0, kColFileName).data(Qt::FontRole).isValid());
    QVERIFY(!model.index(1, kColFileName).data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(!model.index(0, kColFileName).data(Qt::DecorationRole).isValid());
    QVERIFY(!model.index(1, kColId6SongTitle).data(Qt::FontRole).isValid());
  }

  // Writing every row writes the file's row, leaves the archive's rows out
  // and says how many, without calling them failures; the archive stays.
  void writesLeaveArchiveRowsOutAndSaySo() {
    Harness h;
    h.Shown();
    const fs::path zip = MakeZip(h);
    const test::Bytes before = test::ReadAll(zip);
    h.window->OpenPaths({h.Spc("in/plain.spc"), zip});
    TagList& list = h.window->Model().list();
    for (std::size_t r = 0; r < 3; ++r) list.SetText(r, kColId6Artist, u"Someone");
    h.prompt.answers = {true};
    h.Action("S_WriteAll")->trigger();
    QVERIFY2(h.Status()->currentMessage().startsWith(QStringLiteral("1件書き込みました")),
             qPrintable(h.Status()->currentMessage()));
    QVERIFY(h.Status()->currentMessage().contains(QStringLiteral("アーカイブ内の 2 行は書き込みませんでした")));
    QVERIFY(h.prompt.failures.isEmpty());
    QCOMPARE(test::ReadAll(zip), before);
  }

  // Extracted into the folder picked: one folder per archive, the rows
  // then name the new files and write like any other; a name taken is
  // left alone and told.
  void extractionMakesTheRowsWritable() {
    Harness h;
    h.Shown();
    const fs::path zip = MakeZip(h);
    h.window->OpenPaths({zip});
    const fs::path out = h.dir.path() / "out";
    fs::create_directories(out / "set/disc");
    const test::Bytes taken = {'k', 'e', 'e', 'p'};
    h.dir.Write("out/set/disc/02.spc", taken);
    h.Shop()->SetPicker([&](QWidget*, const QString&, const QString&, const QString&) {
      return test::PathQString(out);
    });
    h.window->Model().list().SetText(0, kColId6Artist, u"Edited");
    h.Action("Extract")->trigger();

    QCOMPARE(h.Status()->currentMessage(), QStringLiteral("1 個のファイルを展開しました"));
    QCOMPARE(h.prompt.failures, QStringList{"展開できなかったファイルがあります"});
    QCOMPARE(test::ReadAll(out / "set/disc/02.spc"), taken);
    QCOMPARE(h.Cell(0, kColFullPath), test::PathQString(out / "set/disc/01.spc"));
    QVERIFY(!h.window->Model().list().row(0).InArchive());
    QVERIFY(h.window->Model().list().row(1).InArchive());
    QCOMPARE(h.Cell(0, kColId6Artist), QStringLiteral("Edited"));  // the edit kept

    // The extracted row writes its file.
    h.window->Model().list().SetChecked(0, true);
    h.prompt.answers = {true};
    h.Action("S_WriteCheckAll")->trigger();
    QVERIFY2(h.Status()->currentMessage().startsWith(QStringLiteral("1件書き込みました")),
             qPrintable(h.Status()->currentMessage()));
    const test::Bytes written = test::ReadAll(out / "set/disc/01.spc");
    const std::string edited = "Edited";
    QVERIFY(std::search(written.begin(), written.begin() + 0x100, edited.begin(), edited.end()) !=
            written.begin() + 0x100);
  }

  void extractWithoutArchiveRowsSaysSo() {
    Harness h;
    h.Shown();
    h.window->OpenPaths({h.Spc("in/plain.spc")});
    bool asked = false;
    h.Shop()->SetPicker([&](QWidget*, const QString&, const QString&, const QString&) {
      asked = true;
      return QString();
    });
    h.Action("Extract")->trigger();
    QVERIFY(!asked);
    QCOMPARE(h.Status()->currentMessage(), QStringLiteral("アーカイブ内のファイルの行がありません"));
  }
};

}  // namespace quenda

QTEST_MAIN(quenda::ArchiveCommandsTest)
#include "archive_commands_test.moc"
