// The fonts of the windows, with stand-ins of the same metrics where the
// classic ones are not installed.
#pragma once

#include <QFont>

namespace platform {

// The classic dialog font, 11 pixels high.
QFont DialogFont();
// Arial at a pixel height.
QFont ArialFont(int pixels, bool bold = false, bool underline = false);
// The small font of the numbers written on the views (plotting::LabelPixelSize).
QFont NumbersFont();

// Before an application of no screen is made: Qt's platform for it reads
// the fonts of one folder, which on Windows is the system's, as the windows'
// fonts are (QT_QPA_FONTDIR, when set, names another).
void FontsWithoutAScreen();

}  // namespace platform
