/*
 * Keeps an input method's uncommitted text and paints it. Each Take replaces the text, cursor and
 * underlines of the event before; Draw and the width methods only read them, so they must get the
 * same font to agree.
 */
#include "Composition.h"

#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QPainter>
#include <QTextCharFormat>

#include <algorithm>

void Composition::Take(const QInputMethodEvent& event) {
    text_ = event.preeditString();
    cursor_ = static_cast<int>(text_.size());
    cursorShown_ = true;
    underlines_.clear();
    bool formatted = false;
    for (const QInputMethodEvent::Attribute& attribute : event.attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            // Positions outside the text move to its nearest end: in 3 characters, 5 becomes 3.
            cursor_ = std::clamp(attribute.start, 0, static_cast<int>(text_.size()));
            cursorShown_ = attribute.length != 0;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            // Set even for a format without underline, which then suppresses the whole-text
            // underline below.
            formatted = true;
            const QTextCharFormat format =
                qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            if (format.fontUnderline() || format.underlineStyle() != QTextCharFormat::NoUnderline)
                underlines_.push_back({attribute.start, attribute.length});
        }
    }
    // Without attributes the whole composition is underlined, as input methods expect.
    if (!formatted && !text_.isEmpty()) underlines_.push_back({0, static_cast<int>(text_.size())});
}

qreal Composition::Width(const QFont& font, int characters) const {
    // A count past the end measures the whole text, so an overlong underline stops there.
    return QFontMetricsF(font).horizontalAdvance(text_.left(characters));
}

void Composition::Draw(QPainter& painter, QPointF origin, const QFont& font,
                       const QColor& color) const {
    painter.setPen(color);
    painter.setFont(font);
    painter.drawText(origin, text_);
    const qreal underline = origin.y() + std::max<qreal>(1, painter.fontMetrics().underlinePos());
    // Start 2, length 3 draws from the width of 2 characters to that of 5.
    for (const Underline& part : underlines_) {
        const qreal from = origin.x() + Width(font, part.start);
        const qreal to = origin.x() + Width(font, part.start + part.length);
        painter.drawLine(QPointF(from, underline), QPointF(to, underline));
    }
}
