// "Carbon", the program's dark look: the toolkit's Fusion style with a dark
// palette, chosen at start from the DarkMode setting. Fusion draws the frame
// of a check box and the ring of a radio button in shades of the window
// colour, which vanish on a dark window; in this look they are drawn in a
// shade of the text colour instead, in the dialogs and in the list alike.
#pragma once

class QApplication;
class QPalette;
class QStyle;

namespace quenda {

inline constexpr char kDarkStyleName[] = "Carbon";

QPalette DarkPalette();
// A Fusion style whose check box and radio button indicators stand out on
// a dark palette; its name() is still "fusion". Null when the toolkit has
// no Fusion style.
QStyle* NewDarkStyle();
// Switches the whole application; windows made later take it up as well.
void ApplyDarkStyle(QApplication& app);

}  // namespace quenda
