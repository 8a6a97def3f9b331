// A label that opens its link through the desktop when clicked, turns to its
// link colour while the mouse is over it and can show the link in a small
// hint window beside the cursor.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <functional>
#include <memory>

class QEnterEvent;
class QEvent;
class QMouseEvent;

namespace quenda {

class TURLLink : public QLabel {
  Q_OBJECT
  Q_PROPERTY(TURLtype URLType READ URLType WRITE SetURLType)
  Q_PROPERTY(QString Link READ Link WRITE SetLink)
  Q_PROPERTY(QFont HintFormFont READ HintFormFont WRITE SetHintFormFont)
  Q_PROPERTY(bool EnableShowHint READ EnableShowHint WRITE SetEnableShowHint)
  Q_PROPERTY(QColor HintFormColor READ HintFormColor WRITE SetHintFormColor)
  Q_PROPERTY(int HintOffsetX READ HintOffsetX WRITE SetHintOffsetX)
  Q_PROPERTY(int HintOffsetY READ HintOffsetY WRITE SetHintOffsetY)
  Q_PROPERTY(QColor LinkColor READ LinkColor WRITE SetLinkColor)

 public:
  // How a click turns Link into the target it opens.
  enum TURLtype { tpURL, tpMAIL };
  Q_ENUM(TURLtype)

  // Opens a target (a web address, "mailto:..." or a path); the result is
  // not examined.
  using Opener = std::function<bool(const QString&)>;

  // Blue text, the hand cursor, Link "http://", type tpURL, hint shown 15
  // pixels right of and below the cursor on the tooltip colour, link colour
  // red. Clicks open through the desktop until SetOpener says otherwise.
  explicit TURLLink(QWidget* parent = nullptr);
  ~TURLLink() override;

  TURLtype URLType() const { return urlType_; }
  void SetURLType(TURLtype type);
  QString Link() const { return link_; }
  void SetLink(const QString& link);
  QFont HintFormFont() const { return hintFont_; }
  // The hint keeps a copy: later changes to font do not reach it.
  void SetHintFormFont(const QFont& font);
  bool EnableShowHint() const { return enableShowHint_; }
  void SetEnableShowHint(bool enable);
  QColor HintFormColor() const { return hintFormColor_; }
  void SetHintFormColor(const QColor& colour);
  int HintOffsetX() const { return hintOffsetX_; }
  void SetHintOffsetX(int offset);
  int HintOffsetY() const { return hintOffsetY_; }
  void SetHintOffsetY(int offset);
  QColor LinkColor() const { return linkColor_; }
  void SetLinkColor(const QColor& colour);

  // The colour of the text as it is drawn now.
  QColor FontColor() const;
  void SetFontColor(const QColor& colour);

  // What a left click opens: "mailto:" and Link for tpMAIL, Link for tpURL.
  QString Target() const;
  void SetOpener(Opener opener);

  // The hint window, owned by the label; visible only while the hint shows.
  const QWidget* HintWindow() const;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  class Hint;
  void HideHint();

  TURLtype urlType_ = tpURL;
  QString link_;
  QFont hintFont_;
  bool enableShowHint_ = true;
  QColor hintFormColor_;
  int hintOffsetX_ = 15;
  int hintOffsetY_ = 15;
  QColor linkColor_;

  QColor savedColour_;
  bool hintShown_ = false;
  std::unique_ptr<Hint> hint_;
  Opener opener_;
};

}  // namespace quenda
