// The About box: the program's title, the maker and the maker's two links
// over a black background, with the maker's banner.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include "components/url_link.h"

class QLabel;

namespace quenda {

// The maker's addresses, as the build was configured.
QString MakerWebAddress();
QString MakerMailAddress();

// The banner of the box: 200 × 40 pixels, 24 bits a pixel.
QImage MakerBanner();

class TID6_ABOUT : public QDialog {
  Q_OBJECT
 public:
  // appTitle is shown in the title label; the links open through opener,
  // the desktop's default program when it is empty.
  TID6_ABOUT(QWidget* owner, const QString& appTitle, TURLLink::Opener opener = {});

 private:
  // The controls; each carries its name as its objectName.
  QLabel* L_AppTitle = nullptr;
  QLabel* Label2 = nullptr;
  TURLLink* L_URL = nullptr;
  TURLLink* URLLink1 = nullptr;
  QLabel* Image = nullptr;
};

}  // namespace quenda
