#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/dark_style.h"

namespace quenda {
namespace {

double Luminance(QColor c) {
  const auto channel = [](double v) {
    v /= 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double Contrast(QColor a, QColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast any pixel of image has against background: what
// an unticked indicator shows of itself is its outline.
double StrongestContrast(const QImage& image, QColor background) {
  double best = 1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      best = std::max(best, Contrast(image.pixelColor(x, y), background));
    }
  }
  return best;
}

// The region of widget's image where style draws element for option.
QImage Indicator(QWidget& widget, QStyle::SubElement element, const QStyleOption& option) {
  const QRect at = widget.style()->subElementRect(element, &option, &widget);
  return widget.grab(at).toImage();
}

// Non-text contrast that the eye needs to find a control's outline.
constexpr double kVisible = 3.0;

class DarkStyleTest : public QObject {
  Q_OBJECT

 private slots:
  // An unticked check box and an unchosen radio button are only their
  // outlines: on the dark window each stands out clearly, enabled, and
  // still shows when disabled.
  void indicatorsStandOutOnTheDarkWindow_data() {
    QTest::addColumn<bool>("radio");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("least");
    QTest::newRow("check box") << false << true << kVisible;
    QTest::newRow("radio button") << true << true << kVisible;
    QTest::newRow("disabled check box") << false << false << 1.5;
    QTest::newRow("disabled radio button") << true << false << 1.5;
  }
  void indicatorsStandOutOnTheDarkWindow() {
    QFETCH(bool, radio);
    QFETCH(bool, enabled);
    QFETCH(double, least);
    std::unique_ptr<QStyle> style(NewDarkStyle());
    QVERIFY(style);
    QCOMPARE(style->name(), QStringLiteral("fusion"));
    const QPalette palette = DarkPalette();

    std::unique_ptr<QAbstractButton> button;
    if (radio) {
      button = std::make_unique<QRadioButton>();
    } else {
      button = std::make_unique<QCheckBox>();
    }
    button->setStyle(style.get());
    button->setPalette(palette);
    button->setEnabled(enabled);
    button->resize(40, 24);
    QStyleOptionButton option;
    option.initFrom(button.get());
    option.rect = button->rect();
    const QImage image = Indicator(
        *button, radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, option);
    QVERIFY(!image.isNull());
    const QColor window = palette.color(enabled ? QPalette::Active : QPalette::Disabled,
                                        QPalette::Window);
    const double contrast = StrongestContrast(image, window);
    QVERIFY2(contrast >= least, qPrintable(QStringLiteral("contrast %1").arg(contrast)));
    button.reset();
  }

  // The list's tick boxes are drawn on the base colour of its cells.
  void listTickBoxesStandOutOnTheDarkList() {
    std::unique_ptr<QStyle> style(NewDarkStyle());
    QVERIFY(style);
    const QPalette palette = DarkPalette();
    QStandardItemModel model(1, 1);
    auto* item = new QStandardItem;
    item->setCheckable(true);
    item->setCheckState(Qt::Unchecked);
    model.setItem(0, 0, item);
    QTableView view;
    view.setStyle(style.get());
    view.setPalette(palette);
    view.setModel(&model);
    view.setShowGrid(false);
    view.resize(200, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QRect cell = view.visualRect(model.index(0, 0));
    QVERIFY(cell.isValid());
    const QImage image = view.viewport()->grab(cell).toImage();
    const double contrast = StrongestContrast(image, palette.color(QPalette::Base));
    QVERIFY2(contrast >= kVisible, qPrintable(QStringLiteral("contrast %1").arg(contrast)));
  }

  // The outline is what changes: a ticked box keeps its mark in the text's
  // colour, and the dialogs' other controls are drawn as Fusion draws them.
  void onlyTheIndicatorsChange() {
    std::unique_ptr<QStyle> dark(NewDarkStyle());
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QVERIFY(dark && fusion);
    const QPalette palette = DarkPalette();
    const auto draw = [&](QStyle* style, QWidget* widget) {
      widget->setStyle(style);
      widget->setPalette(palette);
      widget->resize(120, 30);
      return widget->grab().toImage();
    };
    QPushButton push(QStringLiteral("書き込み"));
    const QImage pushDark = draw(dark.get(), &push);
    const QImage pushFusion = draw(fusion.get(), &push);
    QCOMPARE(pushDark, pushFusion);

    QCheckBox ticked;
    ticked.setChecked(true);
    const QImage tickedDark = draw(dark.get(), &ticked);
    const double contrast =
        StrongestContrast(tickedDark, palette.color(QPalette::Active, QPalette::Window));
    QVERIFY2(contrast >= kVisible, qPrintable(QStringLiteral("contrast %1").arg(contrast)));
  }
};

}  // namespace
}  // namespace quenda

QTEST_MAIN(quenda::DarkStyleTest)
#include "dark_style_test.moc"
