// The link label and the About box on the offscreen platform.
#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "app/main_window.h"
#include "components/about_box.h"
#include "components/url_link.h"
#include "gui_support.h"
#include "spc_image.h"
#include "text/codepage.h"

namespace quenda {
namespace {

// A link whose clicks are recorded instead of reaching the desktop.
struct LinkHarness {
  // Installs an opener that records each target and returns true, so clicks never reach the
  // desktop. It then shows the link at a fixed spot and throws unless the window is exposed, so no
  // test runs against an unmapped link.
  LinkHarness() {
    link.SetOpener([this](const QString& target) {
      opened << target;
      return true;
    });
    link.setText(QStringLiteral("a link"));
    link.move(50, 60);
    link.show();
    if (!QTest::qWaitForWindowExposed(&link)) throw std::runtime_error("not exposed");
  }

  // The offscreen platform has no real pointer, so entering is a synthetic event at local (2, 2),
  // with the matching global point taken from the link's own mapping.
  void Enter() {
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), link.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&link, &event);
  }
  void Leave() {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&link, &event);
  }
  // Converts the global point to local so that both positions in the event agree. With no button
  // held, this is a plain hover move, which is what the hint responds to.
  void MoveTo(QPoint global) {
    const QPointF local = link.mapFromGlobal(QPointF(global));
    QMouseEvent event(QEvent::MouseMove, local, QPointF(global), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&link, &event);
  }

  // Owned by the harness and destroyed with it. `opened` lists the targets in the order the clicks
  // reached the opener.
  TURLLink link;
  QStringList opened;
};

}  // namespace

// Each slot is a separate test. The `_data` slots supply rows that QFETCH reads in the slot of the
// same name.
class AboutTest : public QObject {
  Q_OBJECT

 private slots:
  // Read through the property system: each is published under its name.
  void linkPublishesItsPropertiesWithTheirDefaults_data() {
    // Each row pairs a published property name with its default. URLType goes through fromValue
    // because it is an enum type, not a plain int.
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("URLType") << "URLType" << QVariant::fromValue(TURLLink::tpURL);
    QTest::newRow("Link") << "Link" << QVariant(QStringLiteral("http://"));
    QTest::newRow("HintFormFont") << "HintFormFont" << QVariant(QApplication::font());
    QTest::newRow("EnableShowHint") << "EnableShowHint" << QVariant(true);
    QTest::newRow("HintFormColor")
        << "HintFormColor" << QVariant(QApplication::palette().color(QPalette::ToolTipBase));
    QTest::newRow("HintOffsetX") << "HintOffsetX" << QVariant(15);
    QTest::newRow("HintOffsetY") << "HintOffsetY" << QVariant(15);
    QTest::newRow("LinkColor") << "LinkColor" << QVariant(QColor(Qt::red));
  }
  void linkPublishesItsPropertiesWithTheirDefaults() {
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    TURLLink link;
    // property() takes a const char*, hence the Latin-1 conversion. An unknown name gives an
    // invalid QVariant, which QVERIFY2 reports by name before the value comparison.
    const QVariant value = link.property(property.toLatin1().constData());
    QVERIFY2(value.isValid(), qPrintable(property));
    QCOMPARE(value, expected);
  }

  void linkStartsBlueWithTheHandCursor() {
    TURLLink link;
    QCOMPARE(link.FontColor(), QColor(Qt::blue));
    QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!link.HintWindow()->isVisible());
    // setProperty returns true only if the property exists and accepted the value, so this checks
    // that URLType can be written as well as read.
    QVERIFY(link.setProperty("URLType", QVariant::fromValue(TURLLink::tpMAIL)));
    QCOMPARE(link.URLType(), TURLLink::tpMAIL);
  }

  // Hover swaps the text to the link colour, and leaving restores the text colour set before
  // entering. Neither event opens anything.
  void hoverShowsTheLinkColourAndLeavingRestoresTheText() {
    LinkHarness h;
    h.link.SetFontColor(Qt::white);
    h.link.SetLinkColor(QColor(0, 200, 0));
    h.Enter();
    QCOMPARE(h.link.FontColor(), QColor(0, 200, 0));
    h.Leave();
    QCOMPARE(h.link.FontColor(), QColor(Qt::white));
    QVERIFY(h.opened.isEmpty());
  }

  // A mail-type link with a bare address gains a "mailto:" prefix. URL-type links pass through
  // unchanged, even when they already start with mailto:.
  void leftClickOpensTheTargetOfItsType_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    QTest::newRow("web address") << int(TURLLink::tpURL) << "https://www.example.org/a"
                                 << "https://www.example.org/a";
    QTest::newRow("mail, bare address") << int(TURLLink::tpMAIL) << "someone@example.org"
                                        << "mailto:someone@example.org";
    QTest::newRow("mail link as a web link") << int(TURLLink::tpURL) << "mailto:someone@example.org"
                                             << "mailto:someone@example.org";
    QTest::newRow("default link") << int(TURLLink::tpURL) << "http://"
                                  << "http://";
  }
  void leftClickOpensTheTargetOfItsType() {
    QFETCH(int, type);
    QFETCH(QString, link);
    QFETCH(QString, target);
    LinkHarness h;
    h.link.SetURLType(static_cast<TURLLink::TURLtype>(type));
    h.link.SetLink(link);
    // Target() is checked before clicking, so a failing row shows whether the mapping or the click
    // dispatch is at fault.
    QCOMPARE(h.link.Target(), target);
    QTest::mouseClick(&h.link, Qt::LeftButton);
    QCOMPARE(h.opened, QStringList{target});
  }

  void otherButtonsOpenNothing_data() {
    QTest::addColumn<int>("button");
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
  }
  void otherButtonsOpenNothing() {
    QFETCH(int, button);
    LinkHarness h;
    h.link.SetLink(QStringLiteral("https://www.example.org/"));
    QTest::mouseClick(&h.link, static_cast<Qt::MouseButton>(button));
    QVERIFY(h.opened.isEmpty());
  }

  void hintShowsTheLinkBesideTheCursorUntilLeaveOrClick() {
    LinkHarness h;
    h.link.SetLink(QStringLiteral("https://www.example.org/"));
    const QWidget* hint = h.link.HintWindow();
    const QPoint cursor = h.link.mapToGlobal(QPoint(3, 3));

    h.Enter();
    h.MoveTo(cursor);
    QVERIFY(hint->isVisible());
    // The hint sits at the cursor plus the default offsets of (15, 15); for a cursor at (53, 63)
    // global, that is (68, 78).
    QCOMPARE(hint->pos(), cursor + QPoint(15, 15));
    const QFontMetrics metrics(h.link.HintFormFont());
    // The size is the text advance plus 6 by the line height plus 3. For example, an advance of
    // 150 and a height of 14 give 156×17.
    QCOMPARE(hint->size(),
             QSize(metrics.horizontalAdvance(QStringLiteral("https://www.example.org/")) + 6,
                   metrics.height() + 3));
    QCOMPARE(hint->palette().color(QPalette::Window), h.link.HintFormColor());
    // It stays where it first showed.
    h.MoveTo(cursor + QPoint(5, 0));
    // A second move 5 pixels right leaves the hint where it first appeared.
    QCOMPARE(hint->pos(), cursor + QPoint(15, 15));
    h.Leave();
    QVERIFY(!hint->isVisible());

    h.Enter();
    h.MoveTo(cursor);
    QVERIFY(hint->isVisible());
    // A left click hides the hint. It also reaches the opener, which this test does not check.
    QTest::mouseClick(&h.link, Qt::LeftButton);
    QVERIFY(!hint->isVisible());

    // Placed by the offsets, and not at all when hints are off.
    h.link.SetHintOffsetX(-4);
    h.link.SetHintOffsetY(30);
    // After the click, the cursor is still inside the link, so a move shows the hint again, now
    // placed by the new offsets (-4, 30).
    h.MoveTo(cursor);
    QCOMPARE(hint->pos(), cursor + QPoint(-4, 30));
    h.Leave();
    // With hints disabled, the same enter-and-move sequence shows nothing.
    h.link.SetEnableShowHint(false);
    h.Enter();
    h.MoveTo(cursor);
    QVERIFY(!hint->isVisible());
  }

  void aboutBoxShowsTitleMakerLinksAndBanner() {
    QStringList opened;
    // The opener captures `opened` by reference, so clicks on either link are recorded here in
    // order.
    TID6_ABOUT box(nullptr, QStringLiteral("Quenda 190511"), [&](const QString& target) {
      opened << target;
      return true;
    });
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto* appTitle = test::Find<QLabel>(box, "L_AppTitle");
    auto* maker = test::Find<QLabel>(box, "Label2");
    auto* web = test::Find<TURLLink>(box, "L_URL");
    auto* mail = test::Find<TURLLink>(box, "URLLink1");
    QCOMPARE(box.windowTitle(), QStringLiteral("バージョン情報"));
    QCOMPARE(box.palette().color(QPalette::Window), QColor(Qt::black));
    QCOMPARE(appTitle->text(), QStringLiteral("Quenda 190511"));
    QVERIFY(appTitle->font().bold());
    QCOMPARE(maker->text(), QStringLiteral("Ostwerk"));
    QCOMPARE(maker->palette().color(QPalette::WindowText), QColor(Qt::white));

    QCOMPARE(web->Link(), MakerWebAddress());
    QCOMPARE(web->text(), MakerWebAddress());
    QCOMPARE(mail->Link(), QStringLiteral("mailto:") + MakerMailAddress());
    QCOMPARE(mail->text(), MakerMailAddress());
    // Both links are URL type. The mail link stores its own "mailto:" prefix, so its target passes
    // through unchanged.
    for (TURLLink* link : {web, mail}) {
      QCOMPARE(link->URLType(), TURLLink::tpURL);
      QVERIFY(!link->EnableShowHint());
      QVERIFY(link->font().underline());
      QCOMPARE(link->FontColor(), QColor(Qt::white));
      QCOMPARE(link->LinkColor(), QColor(Qt::red));
    }
    QTest::mouseClick(mail, Qt::LeftButton);
    QTest::mouseClick(web, Qt::LeftButton);
    QCOMPARE(opened,
             (QStringList{QStringLiteral("mailto:") + MakerMailAddress(), MakerWebAddress()}));

    // Every label whole inside the box, the web address with its last "/".
    for (const QWidget* child : box.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // Every direct child must lie wholly inside the box. A failure names the offending child.
      QVERIFY2(box.rect().contains(child->geometry()), qPrintable(child->objectName()));
    }
    // The web link must be at least as wide as its text, so its trailing "/" is not clipped.
    QVERIFY(web->width() >= web->fontMetrics().horizontalAdvance(web->text()));

    const QImage banner = MakerBanner();
    // The banner is 200×40 at 24 bits per pixel, and the label shows it at the same size.
    QCOMPARE(banner.size(), QSize(200, 40));
    QCOMPARE(banner.depth(), 24);
    QCOMPARE(test::Find<QLabel>(box, "Image")->pixmap().size(), QSize(200, 40));
  }

  void commandOpensTheBoxModallyOffTheTopmostBand() {
    test::TempDir dir;
    const std::unique_ptr<CodePage> codePage = CodePage::Named("CP932");
    QVERIFY(codePage);
    // Nothing here asks a question, so the window keeps its own prompt.
    MainWindowOptions o;
    // Settings go into the temporary directory, so the test never reads or writes the user's own
    // file.
    o.settingsPath = dir.path() / "quenda.ini";
    o.codePage = codePage.get();
    TID6_MAIN window(std::move(o));
    window.move(130, 110);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.S_TopClick();
    QVERIFY(test::Find<QAction>(window, "S_Top")->isChecked());

    QPointer<TID6_ABOUT> seen;
    QString title;
    bool topWhileOpen = true;
    QPoint at;
    // The first lambda opens the modal box. The second inspects it while it is still open. A
    // QPointer is used because the box may be deleted after it closes, which sets the pointer to
    // null.
    test::WithModal([&] { test::Find<QAction>(window, "S_About")->trigger(); },
                    [&](QWidget* modal) {
                      seen = qobject_cast<TID6_ABOUT*>(modal);
                      // If the modal is not an About box, `title` stays empty and the comparison
                      // below fails.
                      if (!seen) return;
                      title = test::Find<QLabel>(*seen, "L_AppTitle")->text();
                      topWhileOpen = test::Find<QAction>(window, "S_Top")->isChecked();
                      at = seen->frameGeometry().topLeft();
                      QCOMPARE(seen->parentWidget(), &window);
                    });
    QCOMPARE(title, QStringLiteral("Quenda 190511"));
    // Topmost is turned off while the box is open, the box opens at the window's frame corner, it
    // is deleted afterwards, and topmost is not turned back on.
    QVERIFY(!topWhileOpen);
    QCOMPARE(at, window.frameGeometry().topLeft());
    QVERIFY(seen.isNull());
    QVERIFY(!test::Find<QAction>(window, "S_Top")->isChecked());
  }
};

}  // namespace quenda

// Creates the application object and runs every private slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(quenda::AboutTest)
#include "about_test.moc"
