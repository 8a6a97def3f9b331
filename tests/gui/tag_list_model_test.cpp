/*
 * Tests that TagListModel shows its TagList to Qt views: the header captions and alignments, the
 * cell texts, the check box, and the signals each change to the list sends. Row builds rows whose
 * every cell text names its row and column, so one string shows which row a cell came from after
 * inserts and removals. Most changes go through model.list(), and QSignalSpy confirms the model
 * still sends the matching view signals. Each slot builds its own model, so no state passes
 * between tests.
 */
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "components/tag_list_model.h"

namespace quenda {
namespace {

// A row whose cells say where they are: "r<row>c<column>", the path column
// "/list/<name>".
RowTexts Row(const std::u16string& name) {
  RowTexts texts;
  // Every column first gets the name plus "c" and its index, e.g. "a" in column 4 gives "ac4".
  for (int c = 0; c < kColumnCount; ++c) {
    const std::string tag = "c" + std::to_string(c);
    // The tag is ASCII, so copying its chars one by one widens them unchanged into UTF-16.
    texts[static_cast<std::size_t>(c)] = name + std::u16string(tag.begin(), tag.end());
  }
  // The file name and path columns are overwritten last, so they hold the bare name and
  // "/list/<name>" instead of the generic text.
  texts[kColFileName] = name;
  texts[kColFullPath] = u"/list/" + name;
  return texts;
}

void Fill(TagListModel& model, std::initializer_list<const char16_t*> names) {
  // Each name is appended on its own, so n names give n rowsInserted signals.
  for (const char16_t* name : names) model.list().Append(Row(name));
}

// Reads the file name column of every row in view order, which shows both which rows survived a
// removal and in what order.
QStringList Names(const TagListModel& model) {
  QStringList names;
  for (int r = 0; r < model.rowCount(); ++r)
    names << model.index(r, kColFileName).data().toString();
  return names;
}

}  // namespace

class TagListModelTest : public QObject {
  Q_OBJECT

 private slots:
  // Besides the check against the caption table, columns 0 and 33 are pinned as literals, so a
  // reordered table fails here even though the loop would still agree with itself.
  void headerShowsTheColumnCaptions() {
    TagListModel model;
    QCOMPARE(model.columnCount(), kColumnCount);
    for (int c = 0; c < kColumnCount; ++c) {
      QCOMPARE(model.headerData(c, Qt::Horizontal).toString(),
               ToQString(kColumns[static_cast<std::size_t>(c)].caption));
    }
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ファイル名"));
    QCOMPARE(model.headerData(33, Qt::Horizontal).toString(), QStringLiteral("フルパス"));
  }

  // QTest runs columnsAreAligned once per row added here: the marker columns are centred and the
  // text columns left-aligned.
  void columnsAreAligned_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("horizontal");
    QTest::newRow("file name") << 0 << int(Qt::AlignLeft);
    QTest::newRow("ID666 marker") << 1 << int(Qt::AlignHCenter);
    QTest::newRow("tag format") << 11 << int(Qt::AlignLeft);
    QTest::newRow("xid6 marker") << 12 << int(Qt::AlignHCenter);
    QTest::newRow("xid6 title") << 13 << int(Qt::AlignLeft);
    QTest::newRow("full path") << 33 << int(Qt::AlignLeft);
  }
  void columnsAreAligned() {
    QFETCH(int, column);
    QFETCH(int, horizontal);
    TagListModel model;
    Fill(model, {u"a"});
    // Only the horizontal bits are compared, so any vertical flags do not matter, and the header
    // must agree with its cells.
    const auto cell = model.index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    const auto head =
        model.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
    QCOMPARE(int(cell & Qt::AlignHorizontal_Mask), horizontal);
    QCOMPARE(int(head & Qt::AlignHorizontal_Mask), horizontal);
  }

  void cellsShowTheRowTexts() {
    TagListModel model;
    RowTexts texts = Row(u"a");
    // An empty text must come back as an empty string, not as an invalid value.
    texts[kColId6SongTitle].clear();
    // A byte-order mark and an unpaired surrogate are text like any other.
    texts[kColXid6Comment] = std::u16string(u"\uFEFFx") + char16_t(0xDC81);
    model.list().Append(texts);

    QCOMPARE(model.index(0, kColId6Artist).data().toString(), QStringLiteral("ac4"));
    QVERIFY(model.index(0, kColId6SongTitle).data().toString().isEmpty());
    // Compared as UTF-16 after a round trip through QString, so the lone surrogate 0xDC81 must
    // come back unchanged.
    QCOMPARE(ToU16(model.index(0, kColXid6Comment).data().toString()), texts[kColXid6Comment]);
    QCOMPARE(model.PathText(0), QStringLiteral("/list/a"));
    // Row 1 does not exist, so its data must be an invalid QVariant rather than an empty string.
    QVERIFY(!model.index(1, 0).data().isValid());
  }

  void onlyTheFirstColumnHasACheckBox() {
    TagListModel model;
    Fill(model, {u"a", u"b"});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    const QModelIndex box = model.index(1, kColFileName);
    QCOMPARE(box.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    QVERIFY(model.flags(box).testFlag(Qt::ItemIsUserCheckable));
    QVERIFY(!model.flags(box).testFlag(Qt::ItemIsEditable));
    QVERIFY(!model.flags(model.index(1, kColId6Valid)).testFlag(Qt::ItemIsUserCheckable));
    QVERIFY(!model.index(1, kColId6Valid).data(Qt::CheckStateRole).isValid());

    // Checking row 1 must leave row 0 alone and send exactly one dataChanged for that cell, naming
    // CheckStateRole.
    QVERIFY(model.setData(box, Qt::Checked, Qt::CheckStateRole));
    QVERIFY(model.list().row(1).checked);
    QVERIFY(!model.list().row(0).checked);
    QCOMPARE(box.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), box);
    QVERIFY(changed[0][2].value<QList<int>>().contains(Qt::CheckStateRole));

    // Setting what is already there says nothing; texts cannot be set here.
    model.list().SetChecked(1, true);
    QCOMPARE(changed.count(), 1);
    // A column without a box refuses a check state, and the file name cell refuses edits, so its
    // text stays "b".
    QVERIFY(!model.setData(model.index(1, kColId6Valid), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(!model.setData(box, QStringLiteral("x"), Qt::EditRole));
    QCOMPARE(box.data().toString(), QStringLiteral("b"));
  }

  void appendTellsTheViews() {
    TagListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    Fill(model, {u"a", u"b"});
    QCOMPARE(inserted.count(), 2);
    // rowsInserted carries the parent, first and last rows, and the second Append adds one row at
    // index 1, so first and last are both 1.
    QCOMPARE(inserted[1][1].toInt(), 1);
    QCOMPARE(inserted[1][2].toInt(), 1);
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(model.list().IsPathListed(u"/list/b"));
    // Path lookup is case-sensitive: "/list/B" does not match the appended "/list/b".
    QVERIFY(!model.list().IsPathListed(u"/list/B"));
  }

  void setTextChangesOneCell() {
    TagListModel model;
    Fill(model, {u"a"});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Changing the path cell also updates the path lookup, so the new path is listed and the old
    // one is not.
    model.list().SetText(0, kColFullPath, u"/elsewhere/a");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), model.index(0, kColFullPath));
    QVERIFY(model.list().IsPathListed(u"/elsewhere/a"));
    QVERIFY(!model.list().IsPathListed(u"/list/a"));
  }

  void checkCommandsChangeEveryRowAtOnce_data() {
    QTest::addColumn<int>("change");
    QTest::addColumn<QList<bool>>("expected");
    QTest::newRow("check") << int(TagList::CheckChange::Check) << QList<bool>{true, true, true};
    QTest::newRow("uncheck") << int(TagList::CheckChange::Uncheck)
                             << QList<bool>{false, false, false};
    QTest::newRow("invert") << int(TagList::CheckChange::Invert) << QList<bool>{false, true, false};
  }
  void checkCommandsChangeEveryRowAtOnce() {
    QFETCH(int, change);
    QFETCH(QList<bool>, expected);
    TagListModel model;
    Fill(model, {u"a", u"b", u"c"});
    model.list().SetChecked(0, true);
    model.list().SetChecked(2, true);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.list().CheckAll(static_cast<TagList::CheckChange>(change));
    QList<bool> checks;
    for (std::size_t r = 0; r < model.size(); ++r) checks << model.list().row(r).checked;
    QCOMPARE(checks, expected);
    // One signal, around the rows whose tick changed.
    const QList<bool> before{true, false, true};
    int first = -1, last = -1;
    // The expected span runs from the first to the last row whose tick changes: check touches only
    // row 1 (1..1), while uncheck (rows 0 and 2) and invert (all three) both span 0..2.
    for (int r = 0; r < 3; ++r) {
      if (before[r] == expected[r]) continue;
      if (first < 0) first = r;
      last = r;
    }
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), model.index(first, 0));
    QCOMPARE(changed[0][1].toModelIndex(), model.index(last, 0));

    // On an empty list no row changes, so no signal is sent at all.
    TagListModel empty;
    QSignalSpy none(&empty, &QAbstractItemModel::dataChanged);
    empty.list().CheckAll(static_cast<TagList::CheckChange>(change));
    QCOMPARE(none.count(), 0);
  }

  void removeRowsKeepsTheOthersInOrder() {
    TagListModel model;
    Fill(model, {u"r0", u"r1", u"r2", u"r3", u"r4"});
    const QPersistentModelIndex kept(model.index(3, 5));
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    // The list is unsorted, with a duplicate 2 and 99 past the end: only rows 1, 2 and 4 go, which
    // leaves r0 and r3.
    const std::vector<std::size_t> doomed{4, 1, 2, 2, 99};
    model.list().RemoveRows(doomed);

    QCOMPARE(Names(model), (QStringList{"r0", "r3"}));
    QVERIFY(!model.list().IsPathListed(u"/list/r1"));
    QVERIFY(model.list().IsPathListed(u"/list/r3"));
    // Each run of rows is reported once, from the bottom up.
    QCOMPARE(removed.count(), 2);
    // Row 4 is reported first, so rows 1 and 2 still have the same indexes when the second signal
    // covers the run 1..2.
    QCOMPARE(removed[0][1].toInt(), 4);
    QCOMPARE(removed[0][2].toInt(), 4);
    QCOMPARE(removed[1][1].toInt(), 1);
    QCOMPARE(removed[1][2].toInt(), 2);
    // Views keep pointing at the same row.
    QCOMPARE(kept.row(), 1);
    QCOMPARE(kept.data().toString(), QStringLiteral("r3c5"));

    // An empty removal list changes nothing.
    model.list().RemoveRows({});
    QCOMPARE(model.rowCount(), 2);
  }

  void removingManyScatteredRowsResetsOnce() {
    TagListModel model;
    std::vector<std::size_t> odd;
    for (int i = 0; i < 400; ++i) {
      const std::string name = "r" + std::to_string(i);
      model.list().Append(Row(std::u16string(name.begin(), name.end())));
      // The odd rows form 200 runs of one row each, and the list reports their removal as one
      // reset instead of 200 rowsRemoved signals.
      if (i % 2 == 1) odd.push_back(static_cast<std::size_t>(i));
    }
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.list().RemoveRows(odd);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(model.rowCount(), 200);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("r0"));
    // The even rows remain in order, so row 199 holds r398, and no removed path stays listed.
    QCOMPARE(model.index(199, 0).data().toString(), QStringLiteral("r398"));
    QVERIFY(!model.list().IsPathListed(u"/list/r399"));
  }

  void clearEmptiesTheList() {
    TagListModel model;
    Fill(model, {u"a", u"b"});
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Clear is called on the model itself and is reported as a single reset.
    model.Clear();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.list().IsPathListed(u"/list/a"));
  }
};

}  // namespace quenda

// QTEST_MAIN creates the application and runs each private slot, calling a slot's _data function
// first to build its rows.
QTEST_MAIN(quenda::TagListModelTest)
#include "tag_list_model_test.moc"
