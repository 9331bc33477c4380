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
        MeasureFont();
        EnsureCaretVisible();
    }
    QAbstractScrollArea::changeEvent(event);
}

void ByteView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    rows_.clear();
    if (wordWrap_ && viewport()->width() != wrapWidth_) ResetRowCounts();
    if (top_.index >= RowsThrough(top_.line, top_.index).starts.size()) top_.index = 0;
    SyncScrollBars();
}

void ByteView::paintEvent(QPaintEvent*) {
    Settle();
    QPainter painter(viewport());
    const QPalette& colors = palette();
    const QColor text = colors.color(QPalette::Text);
    const QColor selectedText = colors.color(QPalette::HighlightedText);
    const QColor highlight = colors.color(QPalette::Highlight);
    const std::size_t selectionStart = SelectionStart();
    const std::size_t selectionEnd = SelectionEnd();
    const int height = viewport()->height();

    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
    std::vector<quint32> selectedGlyphs;
    std::vector<QPointF> selectedPositions;
    const auto drawRun = [&](const std::vector<quint32>& runGlyphs,
                             const std::vector<QPointF>& runPositions, const QColor& color) {
        if (runGlyphs.empty()) return;
        QGlyphRun run;
        run.setRawFont(rawFont_);
        run.setRawData(runGlyphs.data(), runPositions.data(), static_cast<int>(runGlyphs.size()));
        painter.setPen(color);
        painter.drawGlyphRun(QPointF(0, 0), run);
    };

    // A composition moves the rest of its row along by its width.
    const Row caretRow = RowOf(caret_);
    const qreal preeditWidth = composition_.Active() ? composition_.WholeWidth(font()) : 0;
    Row row = top_;
    const qreal left = Margin - xOffset_;
    for (int y = Margin; y < height; y += lineHeight_) {
        const std::size_t start = RowStart(row);
        const std::size_t end = RowEnd(row);
        const std::string bytes = document_.Bytes(start, end - start);
        const qreal baseline = y + ascent_;
        glyphs.clear();
        positions.clear();
        selectedGlyphs.clear();
        selectedPositions.clear();
        qreal x = 0;
        qreal selectionLeft = -1;
        qreal selectionRight = -1;
        if (!wordWrap_) widest_ = std::max(widest_, LineWidth(row.line));
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            const qreal advance = Advance(byte, x);
            const bool selected = start + i >= selectionStart && start + i < selectionEnd;
            if (selected && selectionLeft < 0) selectionLeft = x;
            if (selected) selectionRight = x + advance;
            const qreal screenX =
                left + x + (row == caretRow && start + i >= caret_ ? preeditWidth : 0);
            if (byte != '\t' && screenX + advance >= 0 && screenX < viewport()->width()) {
                (selected ? selectedGlyphs : glyphs).push_back(glyphs_[byte]);
                (selected ? selectedPositions : positions).emplace_back(screenX, baseline);
            }
            x += advance;
        }
        // A selected break shows as a little room after the line.
        const bool lastRow = IsLastRow(row);
        if (lastRow && row.line + 1 < document_.LineCount() && end >= selectionStart &&
            end < selectionEnd) {
            if (selectionLeft < 0) selectionLeft = x;
            selectionRight = x + advances_[' '];
        }
        if (selectionLeft >= 0)
            painter.fillRect(
                QRectF(left + selectionLeft, y, selectionRight - selectionLeft, lineHeight_),
                highlight);
        drawRun(glyphs, positions, text);
        drawRun(selectedGlyphs, selectedPositions, selectedText);
        if (!NextRow(row)) break;
    }

    const QRect caret = CaretRect();
    if (composition_.Active()) {
        const QRect at = PositionRect(caret_);
        composition_.Draw(painter, QPointF(at.x(), at.y() + ascent_), font(), text);
    }
    if (hasFocus() && caretBlink_.Shown() && composition_.CursorShown()) {
        // Inverting what lies under it, the caret shows over text, background and selection.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(caret, Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (mouse_.dropCaret != std::string::npos) {
        painter.fillRect(PositionRect(mouse_.dropCaret), text);
    }
}
