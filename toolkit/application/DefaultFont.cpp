#include "DefaultFont.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>

void KeepDefaultFontProportional() {
    // Asks for the face actually used: the family Qt names may be an alias such as "Sans Serif".
    if (!QFontInfo(QApplication::font()).fixedPitch()) return;
    QFont font(QStringLiteral("Liberation Sans"));
    // The window's design: MS Sans Serif 8 pt at 96 dpi, a character height of 11 pixels.
    font.setPixelSize(11);
    QApplication::setFont(font);
}
