/*
 * Measures a font once into tables indexed by byte value, giving each byte's glyph and width
 * without shaping text.
 */
#include "PaneFont.h"

#include "CodepageText.h"

#include <QFontMetricsF>
#include <QList>
#include <QPointF>
#include <QString>

#include <algorithm>
#include <cmath>

PaneFont PaneFont::Of(QFont font) {
    font.setKerning(false);
    PaneFont measured;
    measured.raw = QRawFont::fromFont(font);
    QString characters;
    for (int byte = 0; byte < 256; ++byte)
        characters += QChar(Win1252ToUnicodeChar(static_cast<unsigned char>(byte)));
    // Each byte added one QChar, in byte order, so entry 65 belongs to byte 65. A list that comes
    // back short leaves glyph 0 and width 0.
    const QList<quint32> glyphs = measured.raw.glyphIndexesForString(characters);
    const QList<QPointF> advances = measured.raw.advancesForGlyphIndexes(glyphs);
    for (int byte = 0; byte < 256; ++byte) {
        const bool known = byte < glyphs.size();
        measured.glyphs[static_cast<std::size_t>(byte)] = known ? glyphs[byte] : 0;
        measured.advances.widths[static_cast<std::size_t>(byte)] = known ? advances[byte].x() : 0;
    }
    const QFontMetricsF metrics(font);
    // Rounded up to whole pixels, 15.2 becoming 16, and never below 1.
    measured.lineHeight = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    measured.ascent = metrics.ascent();
    return measured;
}
