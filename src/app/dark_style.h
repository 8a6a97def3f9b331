// "Carbon", the program's dark look: the toolkit's Fusion style with a dark
// palette, chosen at start from the DarkMode setting.
#pragma once

class QApplication;
class QPalette;

namespace quenda {

inline constexpr char kDarkStyleName[] = "Carbon";

QPalette DarkPalette();
// Switches the whole application; windows made later take it up as well.
void ApplyDarkStyle(QApplication& app);

}  // namespace quenda
