#pragma once

#include <QString>

#include <vector>

class QColor;
class QFont;
class QInputMethodEvent;
class QPainter;
class QPointF;

// What an input method is composing: shown at the caret, the rest of the row after it, with its
// cursor and the attributes' underlines. The document holds none of it until it is committed.
class Composition {
public:
    // Takes what the event composes now; its committed text is the view's to type.
    void Take(const QInputMethodEvent& event);

    bool Active() const { return !text_.isEmpty(); }
    // Where the composition's cursor stands, as a width from its start.
    qreal CursorX(const QFont& font) const { return Width(font, cursor_); }
    qreal WholeWidth(const QFont& font) const {
        return Width(font, static_cast<int>(text_.size()));
    }
    // Whether the caret is drawn: an input method may hide its cursor.
    bool CursorShown() const { return !Active() || cursorShown_; }
    // Draws the composition and its underlines, its baseline starting at origin.
    void Draw(QPainter& painter, QPointF origin, const QFont& font, const QColor& color) const;

private:
    qreal Width(const QFont& font, int characters) const;

    struct Underline {
        int start = 0;
        int length = 0;
    };

    QString text_;
    int cursor_ = 0;
    bool cursorShown_ = true;
    std::vector<Underline> underlines_;
};
