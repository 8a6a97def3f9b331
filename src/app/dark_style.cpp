#include "app/dark_style.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace quenda {

namespace {

// Draws Fusion's check box and radio button indicators with the window
// colour of their palette replaced by its text colour: Fusion takes the
// frame of a box (the window colour darkened by 140 %) and the ring of a
// radio button (by 150 %) from it, which on the dark window or the dark list
// is all but invisible. In the text's shade they stand out as the text does,
// and dim as it does when disabled. The fill and the mark keep their
// colours (the base and the text). The items of the list come here too:
// Fusion draws their check boxes as this primitive, through its proxy.
class IndicatorStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    // Fusion reads the box's states from the button's own option.
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
      QStyleOptionButton lit(*button);
      Light(lit.palette);
      baseStyle()->drawPrimitive(element, &lit, painter, widget);
      return;
    }
    QStyleOption lit(*option);
    Light(lit.palette);
    baseStyle()->drawPrimitive(element, &lit, painter, widget);
  }

 private:
  static void Light(QPalette& palette) {
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      palette.setColor(group, QPalette::Window, palette.color(group, QPalette::Text));
    }
  }
};

}  // namespace

QPalette DarkPalette() {
  const QColor window(45, 45, 48);
  const QColor base(30, 30, 32);
  const QColor alternate(40, 40, 43);
  const QColor text(220, 220, 220);
  const QColor disabledText(120, 120, 120);
  const QColor highlight(38, 79, 120);

  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, alternate);
  p.setColor(QPalette::ToolTipBase, window);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, disabledText);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, QColor(255, 80, 80));
  p.setColor(QPalette::Light, QColor(70, 70, 74));
  p.setColor(QPalette::Midlight, QColor(58, 58, 62));
  p.setColor(QPalette::Mid, QColor(35, 35, 38));
  p.setColor(QPalette::Dark, QColor(20, 20, 22));
  p.setColor(QPalette::Shadow, QColor(0, 0, 0));
  p.setColor(QPalette::Link, QColor(90, 160, 230));
  p.setColor(QPalette::LinkVisited, QColor(160, 120, 220));
  // The selection looks the same whether or not the list has the focus.
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Highlight, highlight);
    p.setColor(group, QPalette::HighlightedText, Qt::white);
  }
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, disabledText);
  }
  p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(60, 60, 64));
  p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
  return p;
}

QStyle* NewDarkStyle() {
  QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
  if (!fusion) return nullptr;
  // The Fusion style itself stays the style everything asks, so it keeps
  // its name and its every other part; the proxy becomes the style Fusion
  // asks for its primitives, the indicators among them. The proxy takes
  // the style as its child, and is given to it instead: it lives as long
  // as the style does.
  auto* indicators = new IndicatorStyle(fusion);
  fusion->setParent(nullptr);
  indicators->setParent(fusion);
  return fusion;
}

void ApplyDarkStyle(QApplication& app) {
  if (QStyle* style = NewDarkStyle()) app.setStyle(style);
  app.setPalette(DarkPalette());
}

}  // namespace quenda
