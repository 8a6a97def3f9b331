/*
 * A clickable label. Entering swaps in the link colour and remembers the previous one; leaving
 * restores it and hides the hint. The first mouse move inside shows a floating Hint window with
 * the link, and a left press hands Target() to the opener. Setters ignore an unchanged value and
 * otherwise ask for a repaint. One hint window is made in the constructor and reused for every
 * showing.
 */
#include "components/url_link.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QUrl>
#include <utility>

namespace quenda {

// A borderless window over everything else that shows one line of text. It
// has no owner, so it is not clipped to the label's window.
class TURLLink::Hint : public QWidget {
 public:
  // Taking no focus and showing without activation keeps the keyboard focus in the label's window
  // while the hint is up.
  Hint()
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("HintWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The automatic fill paints the Window colour that ShowText sets as the background.
    setAutoFillBackground(true);
  }

  // Sized to the text and shown at topLeft without taking the focus.
  void ShowText(const QString& text, const QFont& font, const QColor& background,
                const QPoint& topLeft) {
    text_ = text;
    setFont(font);
    QPalette p = palette();
    p.setColor(QPalette::Window, background);
    // The text colour comes from the application palette on each showing, not from the hint's own
    // palette.
    p.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    setPalette(p);
    const QFontMetrics metrics(font);
    // The margins are 6 pixels across and 3 down: text 100 pixels wide in a 15-pixel font gives a
    // 106 × 18 window.
    resize(metrics.horizontalAdvance(text) + 6, metrics.height() + 3);
    move(topLeft);
    show();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(2, 2, width() - 2, height() - 2), Qt::AlignLeft | Qt::AlignTop, text_);
  }

 private:
  QString text_;
};

TURLLink::TURLLink(QWidget* parent)
    : QLabel(parent),
      link_(QStringLiteral("http://")),
      hintFont_(QApplication::font()),
      hintFormColor_(QApplication::palette().color(QPalette::ToolTipBase)),
      linkColor_(Qt::red),
      hint_(std::make_unique<Hint>()),
      opener_([](const QString& target) {
        // fromUserInput also accepts a bare address or a local path, not only a full URL.
        return QDesktopServices::openUrl(QUrl::fromUserInput(target));
      }) {
  setCursor(Qt::PointingHandCursor);
  SetFontColor(Qt::blue);
  // Moves without a button held must arrive too, for the hint.
  setMouseTracking(true);
}

TURLLink::~TURLLink() = default;

void TURLLink::SetURLType(TURLtype type) {
  // An unchanged value returns without a repaint; each setter below follows the same pattern.
  if (type == urlType_) return;
  urlType_ = type;
  update();
}

void TURLLink::SetLink(const QString& link) {
  if (link == link_) return;
  link_ = link;
  update();
}

void TURLLink::SetHintFormFont(const QFont& font) {
  if (font == hintFont_) return;
  hintFont_ = font;
  update();
}

void TURLLink::SetEnableShowHint(bool enable) {
  if (enable == enableShowHint_) return;
  enableShowHint_ = enable;
  update();
}

void TURLLink::SetHintFormColor(const QColor& colour) {
  if (colour == hintFormColor_) return;
  hintFormColor_ = colour;
  update();
}

void TURLLink::SetHintOffsetX(int offset) {
  if (offset == hintOffsetX_) return;
  hintOffsetX_ = offset;
  update();
}

void TURLLink::SetHintOffsetY(int offset) {
  if (offset == hintOffsetY_) return;
  hintOffsetY_ = offset;
  update();
}

void TURLLink::SetLinkColor(const QColor& colour) {
  if (colour == linkColor_) return;
  linkColor_ = colour;
  update();
}

QColor TURLLink::FontColor() const {
  // Reads the same palette role that SetFontColor writes, so the two stay paired.
  return palette().color(foregroundRole());
}

void TURLLink::SetFontColor(const QColor& colour) {
  QPalette p = palette();
  p.setColor(foregroundRole(), colour);
  setPalette(p);
  update();
}

QString TURLLink::Target() const {
  // For tpMAIL, Link holds the bare address and the prefix is added here.
  return urlType_ == tpMAIL ? QStringLiteral("mailto:") + link_ : link_;
}

void TURLLink::SetOpener(Opener opener) {
  opener_ = std::move(opener);
}

const QWidget* TURLLink::HintWindow() const {
  return hint_.get();
}

void TURLLink::HideHint() {
  // The flag saves a hide call on a window that is not shown.
  if (!hintShown_) return;
  hint_->hide();
  hintShown_ = false;
}

void TURLLink::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  // The colour is saved on every entry, so a colour set through SetFontColor while the mouse is
  // inside is replaced by the saved one on leaving.
  savedColour_ = FontColor();
  SetFontColor(linkColor_);
}

void TURLLink::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  SetFontColor(savedColour_);
  HideHint();
}

void TURLLink::mouseMoveEvent(QMouseEvent* event) {
  QLabel::mouseMoveEvent(event);
  // The hint shows at most once per stay; only HideHint, at leaving or after a left click, lets it
  // show again.
  if (!enableShowHint_ || hintShown_) return;
  // Placed once, at the first move; it stays there until it is hidden.
  const QPoint cursor = event->globalPosition().toPoint();
  hint_->ShowText(link_, hintFont_, hintFormColor_, cursor + QPoint(hintOffsetX_, hintOffsetY_));
  hintShown_ = true;
}

void TURLLink::mousePressEvent(QMouseEvent* event) {
  update();
  QLabel::mousePressEvent(event);
  // Other buttons open nothing and leave the hint as it is.
  if (event->button() != Qt::LeftButton) return;
  // An empty opener, set through SetOpener, makes a click open nothing.
  if (opener_) opener_(Target());
  HideHint();
}

}  // namespace quenda
