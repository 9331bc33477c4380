#pragma once

#include "PaneLayout.h"

#include <QFont>
#include <QRawFont>

#include <array>

// The pane's font as the pane draws it: the glyph of each byte's character, how wide each byte
// is for the layout, and a row's height and baseline. Measured anew whenever the font changes.
struct PaneFont {
    QRawFont raw;
    std::array<quint32, 256> glyphs{};
    GlyphAdvances advances;
    int lineHeight = 1;
    qreal ascent = 0;

    // Measured without kerning: a byte's width never depends on its neighbours.
    static PaneFont Of(QFont font);
};
