// The pattern dialog of the file-name commands on the offscreen platform,
// over a preview of the test's making: what it asks the preview, how it
// shows it, when it offers 実行, and what it answers.
#include <QAbstractItemModel>
#include <QBrush>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <optional>

#include "dialogs/name_dialog.h"
#include "gui_support.h"

namespace quenda {
namespace {

// A preview that records what it was asked: a pattern without "%" is an
// error; each "!" in it makes a conflicting row; every other row changes.
struct FakePreview {
  QStringList asked;
  QList<QChar> replacements;

  NamePreview operator()(const QString& pattern, QChar replacement) {
    asked << pattern;
    replacements << replacement;
    NamePreview p;
    if (!pattern.contains(u'%')) {
      p.error = QStringLiteral("パターンに項目がありません");
      return p;
    }
    p.rows.push_back({QStringLiteral("a.spc"), pattern + QStringLiteral(".spc"), false, {}});
    ++p.changes;
    for (int i = 0; i < pattern.count(u'!'); ++i) {
      p.rows.push_back({QStringLiteral("b%1.spc").arg(i), QStringLiteral("a.spc"), true,
                        QStringLiteral("同じ名前になります")});
      ++p.conflicts;
    }
    return p;
  }
};

std::vector<PatternPreset> Presets() {
  return {{QStringLiteral("略称-番号"), QStringLiteral("%abbr%-%track:2%")},
          {QStringLiteral("番号 曲名"), QStringLiteral("%track:2% %title%")}};
}

}  // namespace

class NameDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void opensOnTheFirstPresetWithItsPreview_data() {
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstHeader");
    QTest::addColumn<bool>("replaceShown");
    QTest::newRow("names from tags") << int(NameDirection::NamesFromTags)
                                     << QStringLiteral("タグからファイル名")
                                     << QStringLiteral("現在のファイル名") << true;
    QTest::newRow("tags from names") << int(NameDirection::TagsFromNames)
                                     << QStringLiteral("ファイル名からタグ")
                                     << QStringLiteral("ファイル名") << false;
  }
  void opensOnTheFirstPresetWithItsPreview() {
    QFETCH(int, direction);
    QFETCH(QString, title);
    QFETCH(QString, firstHeader);
    QFETCH(bool, replaceShown);
    test::Harness h;
    FakePreview fake;
    // A help as long as the fields' real one.
    QStringList help{QStringLiteral("%title% 曲名")};
    for (int i = 0; i < 14; ++i) help << QStringLiteral("%field%  説明");
    TID6_NAMES d(h.window->Context(), h.window.get(), static_cast<NameDirection>(direction),
                 Presets(), help.join(u'\n'), std::ref(fake));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.windowTitle(), title);
    auto* pattern = test::Find<QComboBox>(d, "CB_Pattern");
    QCOMPARE(pattern->count(), 2);
    QCOMPARE(pattern->currentText(), QStringLiteral("%abbr%-%track:2%"));
    QCOMPARE(fake.asked, QStringList{"%abbr%-%track:2%"});
    QCOMPARE(test::Find<QLineEdit>(d, "E_Replace")->isVisible(), replaceShown);
    auto* view = test::Find<QTableView>(d, "V_Preview");
    QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), firstHeader);
    QCOMPARE(view->model()->rowCount(), 1);
    QCOMPARE(view->model()->index(0, 1).data().toString(), QStringLiteral("%abbr%-%track:2%.spc"));
    QVERIFY(test::Find<QLabel>(d, "L_Fields")->text().startsWith(QStringLiteral("%title% 曲名\n")));
    // The help scrolls; the preview keeps room for many rows.
    QVERIFY2(view->viewport()->height() >= 10 * view->verticalHeader()->defaultSectionSize(),
             qPrintable(QString::number(view->viewport()->height())));
    QVERIFY(test::Find<QPushButton>(d, "B_Ok")->isEnabled());
  }

  // Every pattern is previewed before it can be run: an error offers
  // nothing, conflicts are red and counted, typing waits for a pause.
  void thePreviewFollowsThePattern() {
    test::Harness h;
    FakePreview fake;
    TID6_NAMES d(h.window->Context(), h.window.get(), NameDirection::NamesFromTags, Presets(),
                 {}, std::ref(fake));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    auto* ok = test::Find<QPushButton>(d, "B_Ok");
    auto* summary = test::Find<QLabel>(d, "L_Summary");
    auto* view = test::Find<QTableView>(d, "V_Preview");

    d.SetPattern(QStringLiteral("plain"));
    QVERIFY(!ok->isEnabled());
    QCOMPARE(summary->text(), QStringLiteral("パターンに項目がありません"));
    QCOMPARE(view->model()->rowCount(), 0);

    d.SetPattern(QStringLiteral("%title%!!"));
    QVERIFY(ok->isEnabled());
    QCOMPARE(summary->text(), QStringLiteral("1 行を変更します（赤い 2 行は変更しません）"));
    QCOMPARE(view->model()->rowCount(), 3);
    QCOMPARE(view->model()->index(1, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
             QColor(Qt::red));
    QVERIFY(!view->model()->index(0, 0).data(Qt::ForegroundRole).isValid());
    QCOMPARE(view->model()->index(2, 2).data().toString(), QStringLiteral("同じ名前になります"));

    // Typed: one preview once the typing pauses, not one per key.
    const qsizetype before = fake.asked.size();
    auto* edit = test::Find<QComboBox>(d, "CB_Pattern")->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("%game%"));
    QCOMPARE(fake.asked.size(), before);
    QTRY_COMPARE(fake.asked.size(), before + 1);
    QCOMPARE(fake.asked.back(), QStringLiteral("%game%"));

    // The replacement character reaches the preview; empty stands for "_".
    auto* replace = test::Find<QLineEdit>(d, "E_Replace");
    replace->setText(QStringLiteral("-"));
    d.UpdatePreview();
    QCOMPARE(fake.replacements.back(), QChar(u'-'));
    replace->clear();
    d.UpdatePreview();
    QCOMPARE(fake.replacements.back(), QChar(u'_'));
  }

  void answersThePatternOnRunAndNothingOnCancel() {
    test::Harness h;
    FakePreview fake;
    for (const bool run : {true, false}) {
      TID6_NAMES d(h.window->Context(), h.window.get(), NameDirection::NamesFromTags, Presets(),
                   {}, std::ref(fake));
      std::optional<TID6_NAMES::Answer> answer;
      test::WithModal([&] { answer = d.Ask(); },
                      [&](QWidget*) {
                        d.SetPattern(QStringLiteral("%track:2% %title%"));
                        test::Find<QLineEdit>(d, "E_Replace")->setText(QStringLiteral("+"));
                        QTest::mouseClick(test::Find<QPushButton>(d, run ? "B_Ok" : "B_Cancel"),
                                          Qt::LeftButton);
                      });
      QCOMPARE(answer.has_value(), run);
      if (run) {
        QCOMPARE(answer->pattern, QStringLiteral("%track:2% %title%"));
        QCOMPARE(answer->replacement, QChar(u'+'));
      }
    }
  }
};

}  // namespace quenda

QTEST_MAIN(quenda::NameDialogTest)
#include "name_dialog_test.moc"
