/*
 * Paints the pane and adapts it to changes of focus, font and size. paintEvent calls Settle, then
 * draws the rows from top_ down, the text being composed and the carets, each over what came
 * before. Within a row, the glyphs are gathered into two runs, plain and selected, and drawn over
 * the selection's background.
 */
#include "ByteView.h"

#include "ByteViewInternal.h"

#include <QApplication>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace byte_view;

// ---------------------------------------------------------------------------------------------
// Painting

void ByteView::focusInEvent(QFocusEvent* event) {
    caretBlink_.Restart(this, hasFocus());
    update(); // the focus frame
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void ByteView::focusOutEvent(QFocusEvent* event) {
    caretBlink_.Hide();
    update();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void ByteView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // Row height and glyph widths come from the font, so they are measured anew before the
        // caret is brought into view.
        MeasureFont();
        EnsureCaretVisible();
    }
    QAbstractScrollArea::changeEvent(event);
}

void ByteView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layout_.Resized();
    // A wider pane can leave a line with fewer rows than top_ counts on: if row 3 was on top and
    // the line now has two rows, the view goes to the line's first row.
    if (top_.index >= layout_.RowsThrough(top_.line, top_.index).starts.size()) top_.index = 0;
    SyncScrollBars();
}

void ByteView::paintEvent(QPaintEvent*) {
    Settle();
    QPainter painter(viewport());
    PaintRows(painter);
    PaintPreedit(painter);
    PaintCarets(painter);
}

namespace {

// The glyphs of one row in one colour, where they stand.
struct GlyphRun {
    // The two vectors run in parallel: glyph i stands at position i, so they must keep the same
    // length.
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;

    void Add(quint32 glyph, QPointF at) {
        glyphs.push_back(glyph);
        positions.push_back(at);
    }
    void Clear() {
        glyphs.clear();
        positions.clear();
    }
    void Draw(QPainter& painter, const QRawFont& font, const QColor& color) const {
        if (glyphs.empty()) return;
        QGlyphRun run;
        run.setRawFont(font);
        // setRawData() does not copy, so the vectors must stay unchanged until the run is drawn.
        // The positions are already those in the viewport, hence the origin of (0, 0) below.
        run.setRawData(glyphs.data(), positions.data(), static_cast<int>(glyphs.size()));
        painter.setPen(color);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
};

} // namespace

// Each row shown, from the top: its selection's background, then its glyphs, plain and
// selected. A composition moves the rest of its row along by its width.
void ByteView::PaintRows(QPainter& painter) {
    const QPalette& colors = palette();
    const std::size_t selectionStart = SelectionStart();
    const std::size_t selectionEnd = SelectionEnd();
    const int height = viewport()->height();
    const int width = viewport()->width();
    const bool wrap = WordWrap();
    GlyphRun plain;
    GlyphRun selected;
    const Row caretRow = RowOf(caret_);
    const qreal preeditWidth = composition_.Active() ? composition_.WholeWidth(font()) : 0;
    Row row = top_;
    const qreal left = Margin - xOffset_;
    for (int y = Margin; y < height; y += paneFont_.lineHeight) {
        const std::size_t start = RowStart(row);
        const std::size_t end = RowEnd(row);
        const std::string bytes = document_.Bytes(start, end - start);
        const qreal baseline = y + paneFont_.ascent;
        plain.Clear();
        selected.Clear();
        // Measured from the row's start without the composition's width, which goes into screenX
        // alone: a tab's advance depends on x and must not change while text is composed.
        qreal x = 0;
        // Below zero means that nothing selected has been met in this row.
        qreal selectionLeft = -1;
        qreal selectionRight = -1;
        if (!wrap) layout_.NoteShownWidth(layout_.LineWidth(row.line));
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            const qreal advance = layout_.Advance(byte, x);
            const bool inSelection = start + i >= selectionStart && start + i < selectionEnd;
            if (inSelection && selectionLeft < 0) selectionLeft = x;
            if (inSelection) selectionRight = x + advance;
            const qreal screenX =
                left + x + (row == caretRow && start + i >= caret_ ? preeditWidth : 0);
            // Tabs have no glyph, and glyphs wholly outside the pane are left out, but x moves on
            // for them all the same.
            if (byte != '\t' && screenX + advance >= 0 && screenX < width)
                (inSelection ? selected : plain)
                    .Add(paneFont_.glyphs[byte], QPointF(screenX, baseline));
            x += advance;
        }
        // A selected break shows as a little room after the line.
        if (IsLastRow(row) && row.line + 1 < document_.LineCount() && end >= selectionStart &&
            end < selectionEnd) {
            // An empty line within the selection has no bytes to set this, so its band runs from 0
            // to the width of a space.
            if (selectionLeft < 0) selectionLeft = x;
            selectionRight = x + layout_.Advances().widths[' '];
        }
        // Filled only now, when the loop has found both edges, and before the glyphs, which it
        // would otherwise cover.
        if (selectionLeft >= 0)
            painter.fillRect(QRectF(left + selectionLeft, y, selectionRight - selectionLeft,
                                    paneFont_.lineHeight),
                             colors.color(QPalette::Highlight));
        plain.Draw(painter, paneFont_.raw, colors.color(QPalette::Text));
        selected.Draw(painter, paneFont_.raw, colors.color(QPalette::HighlightedText));
        if (!NextRow(row)) break;
    }
}

// What an input method is composing, at the caret, with its attributes' underlines.
void ByteView::PaintPreedit(QPainter& painter) {
    if (!composition_.Active()) return;
    // PositionRect rather than CaretRect, which is already moved along by the cursor within the
    // composition.
    const QRect at = PositionRect(caret_);
    composition_.Draw(painter, QPointF(at.x(), at.y() + paneFont_.ascent), font(),
                      palette().color(QPalette::Text));
}

// The blinking caret, and where a drop would put the dragged text.
void ByteView::PaintCarets(QPainter& painter) {
    if (hasFocus() && caretBlink_.Shown() && composition_.CursorShown()) {
        // Inverting what lies under it, the caret shows over text, background and selection.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(CaretRect(), Qt::white);
        // Put back so that the drop mark below is painted in its own colour rather than inverted.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // Needs no focus, since a drag may come from another window.
    if (mouse_.dropCaret != std::string::npos)
        painter.fillRect(PositionRect(mouse_.dropCaret), palette().color(QPalette::Text));
}
