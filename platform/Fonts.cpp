/*
 * Asks Qt for each font by a list of families, of which the first installed one is used, and by
 * heights in pixels, so that the text keeps its size whatever the screen's points per inch.
 */
#include "Fonts.h"

#include <QStringList>

#include "plotting/Canvas.h"

namespace platform {

QFont DialogFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

QFont ArialFont(int pixels, bool bold, bool underline) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

QFont NumbersFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(plotting::LabelPixelSize);
    return font;
}

void FontsWithoutAScreen() {
#ifdef Q_OS_WIN
    // A variable set to nothing counts as not set and is filled in too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR")) {
        const QString system = qEnvironmentVariable("SystemRoot", QStringLiteral("C:\\Windows"));
        qputenv("QT_QPA_FONTDIR", (system + QStringLiteral("\\Fonts")).toLocal8Bit());
    }
#endif
}

}  // namespace platform
