/*
 * Builds the about dialog: a fixed-size black window holding a bold title label, a maker label,
 * two clickable links (the web address and the mail address, the latter behind a mailto: target)
 * and a painted banner image. MakeLabel and MakeLink place each widget at a fixed pixel position,
 * in a shared 12-pixel font, and size it to its text. The constructor then widens the window if
 * any child reaches past its right edge. The address texts come from build-time constants, read as
 * UTF-8.
 */
#include "components/about_box.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#include "components/qt_text.h"
#include "maker_info.h"

namespace quenda {

namespace {

// The size is set in pixels, to match the fixed pixel positions the labels are placed at.
QFont LabelFont(bool bold) {
  QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
  font.setPixelSize(12);
  font.setBold(bold);
  return font;
}

// White text for the black dialog background. adjustSize is called after the font is set, so the
// geometry fits the text as drawn, which the constructor's width check relies on.
QLabel* MakeLabel(const char* name, const QString& caption, bool bold, QWidget* parent, int left,
                  int top) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QLatin1String(name));
  label->setFont(LabelFont(bold));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  label->move(left, top);
  label->adjustSize();
  return label;
}

// The link target and the shown caption are set separately, so the mail link can open a mailto:
// target while showing the bare address. A null opener leaves the widget's own opener in place.
TURLLink* MakeLink(const char* name, const QString& link, const QString& caption,
                   const TURLLink::Opener& opener, QWidget* parent, int left, int top) {
  auto* label = new TURLLink(parent);
  label->setObjectName(QLatin1String(name));
  label->SetLink(link);
  label->setText(caption);
  QFont font = LabelFont(false);
  font.setUnderline(true);
  label->setFont(font);
  label->SetFontColor(Qt::white);
  label->SetLinkColor(Qt::red);
  label->SetEnableShowHint(false);
  label->SetHintFormFont(LabelFont(false));
  label->SetURLType(TURLLink::tpURL);
  if (opener) label->SetOpener(opener);
  label->move(left, top);
  label->adjustSize();
  return label;
}

}  // namespace

QString MakerWebAddress() {
  return QString::fromUtf8(kMakerWebAddress);
}

QString MakerMailAddress() {
  return QString::fromUtf8(kMakerMailAddress);
}

// The 200×40 banner fills the 201×41 image label at (8, 88), which keeps it top-left aligned.
QImage MakerBanner() {
  constexpr int kWidth = 200;
  constexpr int kHeight = 40;
  QImage banner(kWidth, kHeight, QImage::Format_RGB888);
  QPainter painter(&banner);
  painter.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(0, 0, kWidth, kHeight);
  sky.setColorAt(0.0, QColor(12, 20, 64));
  sky.setColorAt(1.0, QColor(0, 0, 0));
  painter.fillRect(banner.rect(), sky);

  // A sound wave fading out to the right, under the name.
  QPainterPath wave;
  // The amplitude is 12 × fade, and fade falls from 1 at x = 0 to 0.2 at x = 200. At x = 100 it is
  // 0.6, so the wave swings at most about 7 px from the middle line. Multiplying the two sines
  // makes a slow envelope around a faster ripple.
  for (int x = 0; x <= kWidth; ++x) {
    const double fade = 1.0 - 0.8 * x / kWidth;
    const double y = kHeight / 2.0 + 12.0 * fade * std::sin(x / 7.0) * std::sin(x / 31.0);
    if (x == 0) {
      wave.moveTo(x, y);
    } else {
      wave.lineTo(x, y);
    }
  }
  painter.setPen(QPen(QColor(64, 160, 255, 170), 1.5));
  painter.drawPath(wave);

  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(22);
  font.setBold(true);
  font.setItalic(true);
  painter.setFont(font);
  painter.setPen(QColor(255, 200, 64));
  // The text is right-aligned in a rectangle ending 10 px before the right edge, which leaves that
  // margin on the right.
  painter.drawText(QRect(0, 0, kWidth - 10, kHeight), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Ostwerk"));
  // Painting is ended before the image is returned, so every stroke is in the image that is handed
  // back.
  painter.end();
  return banner;
}

TID6_ABOUT::TID6_ABOUT(QWidget* owner, const QString& appTitle, TURLLink::Opener opener)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("ID6_ABOUT"));
  setWindowTitle(QStringLiteral("バージョン情報"));
  setFont(PixelFont("Tahoma", 11));
  // This is the starting size; it is only widened at the end of the constructor, never narrowed.
  setFixedSize(214, 136);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  setAutoFillBackground(true);

  L_AppTitle = MakeLabel("L_AppTitle", QStringLiteral("たいとる"), true, this, 8, 8);
  Label2 = MakeLabel("Label2", QStringLiteral("Ostwerk"), false, this, 8, 40);
  L_URL = MakeLink("L_URL", MakerWebAddress(), MakerWebAddress(), opener, this, 8, 56);
  URLLink1 = MakeLink("URLLink1", QStringLiteral("mailto:") + MakerMailAddress(),
                      MakerMailAddress(), opener, this, 8, 72);

  Image = new QLabel(this);
  Image->setObjectName(QStringLiteral("Image"));
  Image->setGeometry(8, 88, 201, 41);
  Image->setPixmap(QPixmap::fromImage(MakerBanner()));
  Image->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // The placeholder caption is replaced by the real title, so adjustSize runs again to fit the new
  // text before the widths are measured.
  L_AppTitle->setText(appTitle);
  L_AppTitle->adjustSize();

  // The addresses are settings of the build and the font is whatever
  // stands in for the Japanese one: the box widens until every label shows
  // whole, the web address with its last "/".
  int reach = 0;
  // geometry().right() is the last pixel column, so adding 1 gives the edge past it. The image at
  // x = 8 with width 201 reaches 209, and 209 + 5 = 214, the starting width, so with short texts
  // the dialog keeps its size.
  for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    reach = std::max(reach, child->geometry().right() + 1);
  }
  constexpr int kMargin = 5;
  if (reach + kMargin > width()) setFixedWidth(reach + kMargin);
}

}  // namespace quenda
