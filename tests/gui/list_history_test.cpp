// The history's bounds and its care while a step is recorded, on a model of
// its own.
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>
#include <string>

#include "components/list_history.h"
#include "components/tag_list_model.h"

namespace quenda {
namespace {

RowTexts RowOf(int i, std::size_t titleLength = 4) {
  RowTexts row;
  const std::string path = "/set/" + std::to_string(i) + ".spc";
  row[kColFullPath] = std::u16string(path.begin(), path.end());
  row[kColId6SongTitle] = std::u16string(titleLength, u'x');
  return row;
}

QString Title(const TagListModel& model, std::size_t row) {
  return ToQString(model.list().row(row).texts[kColId6SongTitle]);
}

}  // namespace

class ListHistoryTest : public QObject {
  Q_OBJECT

 private slots:
  void theOldestStepsGoBeyondTheCount() {
    TagListModel model;
    model.list().AppendRead(RowOf(0), std::nullopt);
    ListHistory history(model, {.steps = 5, .bytes = std::size_t{1} << 30});
    for (int k = 1; k <= 8; ++k) {
      history.Do(QString::number(k), [&] {
        model.list().SetText(0, kColId6SongTitle, u"v" + std::u16string(1, u'0' + k));
      });
    }
    QCOMPARE(history.Steps(), 5);
    int undone = 0;
    while (history.CanUndo()) {
      history.Undo();
      ++undone;
    }
    QCOMPARE(undone, 5);
    QCOMPARE(Title(model, 0), QStringLiteral("v3"));
  }

  void theOldestStepsAreForgottenBeyondTheMemoryButNeverTheNewest() {
    TagListModel model;
    // Each load holds rows of some 20 KiB while undone; a step done holds
    // nothing of them, so the bound bites when loads are undone.
    constexpr std::size_t kTitle = 10000;
    ListHistory history(model, {.steps = 100, .bytes = 64 << 10});
    for (int k = 0; k < 6; ++k) {
      history.Do(QStringLiteral("load"),
                 [&] { model.list().AppendRead(RowOf(k, kTitle), std::nullopt); });
    }
    // A clear holds every row: alone over the bound, and kept, as the newest.
    history.Do(QStringLiteral("clear"), [&] { model.list().Clear(); });
    QVERIFY(history.Bytes() > (64u << 10));
    QVERIFY(history.CanUndo());
    // The next step pushes the bound: the clear before it is forgotten.
    history.Do(QStringLiteral("load"), [&] { model.list().AppendRead(RowOf(9), std::nullopt); });
    QVERIFY(history.Bytes() <= (64u << 10));
    history.Undo();
    QCOMPARE(model.list().size(), std::size_t{0});
    QVERIFY2(!history.CanUndo(), "the clear and all before it are gone");
    history.Redo();
    QCOMPARE(model.list().size(), std::size_t{1});
  }

  void nothingIsUndoneWhileAStepIsRecorded() {
    TagListModel model;
    model.list().AppendRead(RowOf(0), std::nullopt);
    ListHistory history(model);
    history.Do(QStringLiteral("first"), [&] { model.list().SetText(0, kColId6SongTitle, u"one"); });
    QSignalSpy changed(&history, &ListHistory::changed);
    history.Do(QStringLiteral("second"), [&] {
      QVERIFY(!history.CanUndo());
      history.Undo();
      QCOMPARE(Title(model, 0), QStringLiteral("one"));
      model.list().SetText(0, kColId6SongTitle, u"two");
      // A command within the step joins it.
      history.Do(QStringLiteral("inner"), [&] { model.list().SetText(0, kColId6Artist, u"a"); });
    });
    QVERIFY(changed.count() >= 2);
    QCOMPARE(history.Steps(), 2);
    QCOMPARE(history.UndoText(), QStringLiteral("second"));
    history.Undo();
    QCOMPARE(Title(model, 0), QStringLiteral("one"));
    QVERIFY(model.list().row(0).texts[kColId6Artist].empty());

    // A change that nothing changed is no step; one that failed half-way is.
    history.Do(QStringLiteral("nothing"), [] {});
    QCOMPARE(history.UndoText(), QStringLiteral("first"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, history.Do(QStringLiteral("failed"), [&] {
      model.list().SetText(0, kColId6SongTitle, u"half");
      throw std::runtime_error("stopped");
    }));
    QCOMPARE(history.UndoText(), QStringLiteral("failed"));
    history.Undo();
    QCOMPARE(Title(model, 0), QStringLiteral("one"));
  }

  // A step made outside the list (files renamed on disk) takes its place
  // among the list's own steps: undone and redone in order with them,
  // forgotten like them beyond the memory bound.
  void stepsMadeOutsideTheListStandAmongTheOthers() {
    TagListModel model;
    model.list().AppendRead(RowOf(0), std::nullopt);
    ListHistory history(model, {.steps = 100, .bytes = 1000});
    QStringList calls;
    history.Do(QStringLiteral("edit"), [&] { model.list().SetText(0, kColId6SongTitle, u"one"); });
    history.Push(
        QStringLiteral("rename"), [&] { calls << QStringLiteral("undo"); },
        [&] { calls << QStringLiteral("redo"); }, 100);
    QVERIFY(calls.isEmpty());  // pushed done
    QCOMPARE(history.UndoText(), QStringLiteral("rename"));
    QCOMPARE(history.Bytes() >= 100, true);

    history.Undo();
    QCOMPARE(calls, QStringList{"undo"});
    QCOMPARE(Title(model, 0), QStringLiteral("one"));
    history.Undo();
    QCOMPARE(Title(model, 0), QStringLiteral("xxxx"));
    history.Redo();
    history.Redo();
    QCOMPARE(calls, (QStringList{"undo", "redo"}));
    QCOMPARE(Title(model, 0), QStringLiteral("one"));

    // Over the bound, the outside step is forgotten with what it holds and
    // can no longer be undone.
    history.Push(QStringLiteral("big"), [&] { calls << QStringLiteral("big undo"); }, [] {}, 2000);
    history.Do(QStringLiteral("edit 2"), [&] { model.list().SetText(0, kColId6SongTitle, u"two"); });
    history.Undo();
    QVERIFY(!history.CanUndo());
    QVERIFY(!calls.contains(QStringLiteral("big undo")));
  }
};

}  // namespace quenda

QTEST_MAIN(quenda::ListHistoryTest)
#include "list_history_test.moc"
