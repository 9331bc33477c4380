#include "ByteView.h"

#include "ByteViewInternal.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace byte_view;

// ---------------------------------------------------------------------------------------------
// Mouse

std::size_t ByteView::PositionAt(QPoint point) const {
    Row row = top_;
    for (int y = Margin + lineHeight_; y <= point.y() && NextRow(row); y += lineHeight_) {
    }
    if (point.y() < 0) {
        for (int y = 0; y > point.y() && PreviousRow(row); y -= lineHeight_) {
        }
    }
    return PositionInRow(row, point.x() - Margin + xOffset_);
}

QRect ByteView::CaretRect() const {
    QRect caret = PositionRect(caret_);
    // As wide as the style draws a text field's caret, in device-independent pixels, so that a
    // scaled screen scales it too.
    caret.setWidth(std::max(1, style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this)));
    if (!preedit_.isEmpty())
        caret.translate(static_cast<int>(std::round(PreeditWidth(preeditCursor_))), 0);
    return caret;
}

QRect ByteView::PositionRect(std::size_t position) const {
    const Row caret = RowOf(position);
    int y = Margin;
    Row row = top_;
    if (caret < top_) {
        y = -lineHeight_;
    } else {
        for (int i = 0; i <= VisibleRows() && !(row == caret); ++i) {
            if (!NextRow(row)) break;
            y += lineHeight_;
        }
    }
    const int x = Margin + static_cast<int>(std::round(XOf(position))) - xOffset_;
    return QRect(x, y, 1, lineHeight_);
}

void ByteView::mousePressEvent(QMouseEvent* event) {
    const std::size_t position = PositionAt(event->position().toPoint());
    lastMousePoint_ = event->position().toPoint();
    if (event->button() == Qt::MiddleButton) {
        QClipboard* clipboard = QApplication::clipboard();
        const QMimeData* source = clipboard->mimeData(QClipboard::Selection);
        if (clipboard->supportsSelection() && source != nullptr && canInsertFromMimeData(source)) {
            MoveCaret(position, false);
            insertFromMimeData(source);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    const bool triple = lastDoubleClick_ >= 0 &&
                        QDateTime::currentMSecsSinceEpoch() - lastDoubleClick_ <
                            QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
                        (event->position().toPoint() - lastDoubleClickPoint_).manhattanLength() <
                            QApplication::startDragDistance();
    lastDoubleClick_ = -1;
    selecting_ = true;
    selectingWords_ = false;
    selectingLines_ = false;
    if (triple) {
        const std::size_t line = document_.LineOf(position);
        gestureStart_ = document_.LineStart(line);
        gestureEnd_ = line + 1 < document_.LineCount() ? document_.LineStart(line + 1)
                                                       : document_.LineEnd(line);
        selectingLines_ = true;
        document_.EndTyping();
        SetSelection(gestureStart_, gestureEnd_);
        OfferSelection();
        return;
    }
    const bool inSelection = HasSelection() && position >= SelectionStart() &&
                             position < SelectionEnd() && !(event->modifiers() & Qt::ShiftModifier);
    if (inSelection) {
        dragCandidate_ = true;
        pressPoint_ = event->position().toPoint();
        return;
    }
    MoveCaret(position, event->modifiers() & Qt::ShiftModifier);
}

void ByteView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    lastDoubleClick_ = QDateTime::currentMSecsSinceEpoch();
    lastDoubleClickPoint_ = event->position().toPoint();
    dragCandidate_ = false;
    WordAt(PositionAt(event->position().toPoint()), gestureStart_, gestureEnd_);
    selecting_ = true;
    selectingWords_ = true;
    document_.EndTyping();
    SetSelection(gestureStart_, gestureEnd_);
    OfferSelection();
}

void ByteView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint point = event->position().toPoint();
    lastMousePoint_ = point;
    if (dragCandidate_) {
        if ((point - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
            dragCandidate_ = false;
            selecting_ = false;
            StartDrag();
        }
        return;
    }
    if (!selecting_) return;
    const bool outside = !viewport()->rect().contains(point);
    if (outside && !autoScrollTimer_.isActive()) autoScrollTimer_.start(50, this);
    if (!outside) autoScrollTimer_.stop();
    const std::size_t position = PositionAt(point);
    if (selectingWords_ || selectingLines_) {
        std::size_t start = 0;
        std::size_t end = 0;
        if (selectingLines_) {
            const std::size_t line = document_.LineOf(position);
            start = document_.LineStart(line);
            end = line + 1 < document_.LineCount() ? document_.LineStart(line + 1)
                                                   : document_.LineEnd(line);
        } else {
            WordAt(position, start, end);
        }
        if (position < gestureStart_)
            SetSelection(gestureEnd_, start);
        else
            SetSelection(gestureStart_, std::max(end, gestureEnd_));
    } else {
        SetSelection(anchor_, position);
    }
}

void ByteView::mouseReleaseEvent(QMouseEvent* event) {
    autoScrollTimer_.stop();
    if (event->button() == Qt::LeftButton && dragCandidate_) {
        // A click into the selection that never became a drag places the caret.
        dragCandidate_ = false;
        MoveCaret(PositionAt(event->position().toPoint()), false);
    }
    if (selecting_) OfferSelection();
    selecting_ = false;
}

void ByteView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        event->ignore();
        return;
    }
    const QPoint pixels = event->pixelDelta();
    const QPoint degrees = event->angleDelta();
    const bool sideways = std::abs(degrees.x()) > std::abs(degrees.y()) ||
                          std::abs(pixels.x()) > std::abs(pixels.y());
    if (sideways) {
        CatchUpScrollBars();
        const int dx = !pixels.isNull() ? pixels.x() : degrees.x() / 120 * 3 * lineHeight_;
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - dx);
        event->accept();
        return;
    }
    int rows = 0;
    if (!pixels.isNull())
        rows = -pixels.y() / lineHeight_;
    else
        rows = -degrees.y() * QApplication::wheelScrollLines() / 120;
    if (rows == 0 && (degrees.y() != 0 || pixels.y() != 0))
        rows = degrees.y() > 0 || pixels.y() > 0 ? -1 : 1;
    ScrollRows(rows);
    event->accept();
}

void ByteView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == caretTimer_.timerId()) {
        caretShown_ = !caretShown_;
        viewport()->update(CaretRect().adjusted(-1, 0, 1, 0));
    } else if (event->timerId() == autoScrollTimer_.timerId()) {
        if (lastMousePoint_.y() < 0)
            ScrollRows(-1);
        else if (lastMousePoint_.y() > viewport()->height())
            ScrollRows(1);
        if (!WordWrap()) {
            if (lastMousePoint_.x() < 0)
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() - lineHeight_);
            else if (lastMousePoint_.x() > viewport()->width())
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() + lineHeight_);
        }
        // A point beyond the edge lies on a row beyond it, which comes into view.
        SetSelection(anchor_, PositionAt(lastMousePoint_));
    } else if (event->timerId() == scanTimer_.timerId()) {
        if (WordWrap())
            ScanRows();
        else
            ScanWidths();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

void ByteView::StartDrag() {
    const std::size_t start = SelectionStart();
    const std::size_t end = SelectionEnd();
    auto* drag = new QDrag(this);
    drag->setMimeData(createMimeDataFromSelection());
    movedByOwnDrop_ = false;
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // A move to another place takes the text away here; a move within the pane did it already.
    if (action == Qt::MoveAction && !movedByOwnDrop_ && drag->target() != viewport()) {
        CaptureRemoval(start, end - start);
        document_.Remove(start, end - start);
        SetSelection(start, start);
    }
}

void ByteView::dragEnterEvent(QDragEnterEvent* event) {
    if (!canInsertFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void ByteView::dragMoveEvent(QDragMoveEvent* event) {
    if (!canInsertFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    dropCaret_ = PositionAt(event->position().toPoint());
    viewport()->update();
    event->acceptProposedAction();
}

void ByteView::dragLeaveEvent(QDragLeaveEvent*) {
    dropCaret_ = std::string::npos;
    viewport()->update();
}

void ByteView::dropEvent(QDropEvent* event) {
    dropCaret_ = std::string::npos;
    if (!canInsertFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    std::size_t position = PositionAt(event->position().toPoint());
    const bool ownMove = event->source() == this && event->dropAction() == Qt::MoveAction;
    if (ownMove) {
        const std::size_t start = SelectionStart();
        const std::size_t end = SelectionEnd();
        if (position >= start && position <= end) {
            event->ignore(); // onto itself: nothing moves
            return;
        }
        const std::string bytes = SelectedBytes();
        document_.BeginStep();
        CaptureRemoval(start, end - start);
        document_.Remove(start, end - start);
        if (position > end) position -= end - start;
        document_.Insert(position, bytes);
        document_.EndStep();
        SetSelection(position, position + bytes.size());
        movedByOwnDrop_ = true;
        event->acceptProposedAction();
        return;
    }
    MoveCaret(position, false);
    insertFromMimeData(event->mimeData());
    event->acceptProposedAction();
}
