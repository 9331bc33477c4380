/*
 * Turns mouse, wheel, timer and drag events into caret moves, selections, scrolling and edits.
 * PositionAt maps a point in the viewport to a byte position, and PositionRect maps back. A left
 * press notes in mouse_ either a selection under way or a possible drag; moves and timer ticks
 * carry it on, and the release ends it. StartDrag runs a whole drag inside one mouse move, and
 * dropEvent tells it through mouse_.movedByOwnDrop that the text has already been moved.
 */
#include "ByteView.h"

#include "ByteViewInternal.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace byte_view;

// ---------------------------------------------------------------------------------------------
// Mouse

std::size_t ByteView::PositionAt(QPoint point) const {
    Row row = top_;
    // Here y is the top of the row after the current one. With a margin of 4 and rows 16 high, a
    // point at y 40 passes 20 and 36 but not 52, so it lies two rows below top_. A point below the
    // text ends on the last row.
    for (int y = Margin + paneFont_.lineHeight; y <= point.y() && NextRow(row);
         y += paneFont_.lineHeight) {
    }
    if (point.y() < 0) {
        // Above the pane, each line height begun counts as a row: with rows 16 high, a point at
        // -20 goes back two.
        for (int y = 0; y > point.y() && PreviousRow(row); y -= paneFont_.lineHeight) {
        }
    }
    // Undoes the margin and sideways scroll that PositionRect applies.
    return PositionInRow(row, point.x() - Margin + xOffset_);
}

QRect ByteView::CaretRect() const {
    QRect caret = PositionRect(caret_);
    // As wide as the style draws a text field's caret, in device-independent pixels, so that a
    // scaled screen scales it too.
    caret.setWidth(std::max(1, style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this)));
    // The text being composed is not in the document, so caret_ marks where it begins and its own
    // cursor adds the rest.
    if (composition_.Active())
        caret.translate(static_cast<int>(std::round(composition_.CursorX(font()))), 0);
    return caret;
}

QRect ByteView::PositionRect(std::size_t position) const {
    const Row caret = RowOf(position);
    int y = Margin;
    Row row = top_;
    if (caret < top_) {
        // However far above the pane the row lies, one line height above is enough to keep it out
        // of sight.
        y = -paneFont_.lineHeight;
    } else {
        // Gives up after VisibleRows() + 1 steps, so a position far below costs no long walk; its
        // y is then not its true distance.
        for (int i = 0; i <= VisibleRows() && !(row == caret); ++i) {
            if (!NextRow(row)) break;
            y += paneFont_.lineHeight;
        }
    }
    const int x = Margin + static_cast<int>(std::round(XOf(position))) - xOffset_;
    return QRect(x, y, 1, paneFont_.lineHeight);
}

void ByteView::mousePressEvent(QMouseEvent* event) {
    const std::size_t position = PositionAt(event->position().toPoint());
    mouse_.lastPoint = event->position().toPoint();
    if (event->button() == Qt::MiddleButton) {
        QClipboard* clipboard = QApplication::clipboard();
        const QMimeData* source = clipboard->mimeData(QClipboard::Selection);
        if (clipboard->supportsSelection() && source != nullptr && canInsertFromMimeData(source)) {
            // The caret moves first because the text goes in where it stands.
            MoveCaret(position, false);
            insertFromMimeData(source);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    // The third press of a triple click arrives as an ordinary press, so it is recognised by what
    // mouseDoubleClickEvent noted.
    if (mouse_.TakeTripleClick(event->position().toPoint())) {
        const std::size_t line = document_.LineOf(position);
        // A line reaches to the start of the next, which takes in its break; the last line has
        // none and stops at its end.
        mouse_.BeginSelecting(MouseGesture::Unit::Lines, document_.LineStart(line),
                              line + 1 < document_.LineCount() ? document_.LineStart(line + 1)
                                                               : document_.LineEnd(line));
        document_.EndTyping();
        SetSelection(mouse_.start, mouse_.end);
        OfferSelection();
        return;
    }
    mouse_.BeginSelecting(MouseGesture::Unit::Characters);
    // A press on the selection may begin a drag or be a plain click, so the selection stays until
    // a move or the release decides. The position at SelectionEnd() counts as outside, and Shift
    // always extends instead.
    const bool inSelection = HasSelection() && position >= SelectionStart() &&
                             position < SelectionEnd() && !(event->modifiers() & Qt::ShiftModifier);
    if (inSelection) {
        mouse_.dragCandidate = true;
        mouse_.pressPoint = event->position().toPoint();
        return;
    }
    MoveCaret(position, event->modifiers() & Qt::ShiftModifier);
}

void ByteView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    mouse_.NoteDoubleClick(event->position().toPoint());
    // Left set, it would make the next release put the caret down and lose the selected word.
    mouse_.dragCandidate = false;
    std::size_t start = 0;
    std::size_t end = 0;
    WordAt(PositionAt(event->position().toPoint()), start, end);
    mouse_.BeginSelecting(MouseGesture::Unit::Words, start, end);
    document_.EndTyping();
    SetSelection(start, end);
    OfferSelection();
}

void ByteView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint point = event->position().toPoint();
    mouse_.lastPoint = point;
    if (mouse_.dragCandidate) {
        if ((point - mouse_.pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            // Both are cleared before the drag, so that a release handled later neither moves the
            // caret nor offers the selection.
            mouse_.dragCandidate = false;
            mouse_.selecting = false;
            StartDrag();
        }
        return;
    }
    if (!mouse_.selecting) return;
    mouse_.FollowPointer(this, !viewport()->rect().contains(point));
    const std::size_t position = PositionAt(point);
    if (mouse_.unit != MouseGesture::Unit::Characters) {
        std::size_t start = 0;
        std::size_t end = 0;
        if (mouse_.unit == MouseGesture::Unit::Lines) {
            const std::size_t line = document_.LineOf(position);
            start = document_.LineStart(line);
            end = line + 1 < document_.LineCount() ? document_.LineStart(line + 1)
                                                   : document_.LineEnd(line);
        } else {
            WordAt(position, start, end);
        }
        // The word or line first clicked stays selected whichever way the pointer goes. With a
        // word at 10 to 15, a pointer in the word at 2 to 6 selects from 15 back to 2, and one in
        // the word at 20 to 25 selects from 10 to 25.
        if (position < mouse_.start)
            SetSelection(mouse_.end, start);
        else
            SetSelection(mouse_.start, std::max(end, mouse_.end));
    } else {
        SetSelection(anchor_, position);
    }
}

void ByteView::mouseReleaseEvent(QMouseEvent* event) {
    mouse_.StopScrolling();
    if (event->button() == Qt::LeftButton && mouse_.dragCandidate) {
        // A click into the selection that never became a drag places the caret.
        mouse_.dragCandidate = false;
        MoveCaret(PositionAt(event->position().toPoint()), false);
    }
    if (mouse_.selecting) OfferSelection();
    mouse_.selecting = false;
}

void ByteView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // An ignored wheel event passes on to the parent widget.
        event->ignore();
        return;
    }
    const QPoint pixels = event->pixelDelta();
    const QPoint degrees = event->angleDelta();
    const bool sideways = std::abs(degrees.x()) > std::abs(degrees.y()) ||
                          std::abs(pixels.x()) > std::abs(pixels.y());
    if (sideways) {
        CatchUpScrollBars();
        const int dx = !pixels.isNull() ? pixels.x() : degrees.x() / 120 * 3 * paneFont_.lineHeight;
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - dx);
        event->accept();
        return;
    }
    int rows = 0;
    // One notch is 120, so at three lines a notch it gives -3 rows, upwards. Multiplying before
    // dividing lets part of a notch count: 40 gives -1.
    if (!pixels.isNull())
        rows = -pixels.y() / paneFont_.lineHeight;
    else
        rows = -degrees.y() * QApplication::wheelScrollLines() / 120;
    // A movement too small for a whole row still scrolls one: 30 at three lines a notch rounds to
    // 0 and becomes -1.
    if (rows == 0 && (degrees.y() != 0 || pixels.y() != 0))
        rows = degrees.y() > 0 || pixels.y() > 0 ? -1 : 1;
    ScrollRows(rows);
    event->accept();
}

void ByteView::timerEvent(QTimerEvent* event) {
    if (caretBlink_.Toggle(*event)) {
        viewport()->update(CaretRect().adjusted(-1, 0, 1, 0));
    } else if (mouse_.IsScrollTick(*event)) {
        // A pointer at rest beyond the edge sends no moves, so each tick works from the last point
        // seen.
        const QPoint point = mouse_.lastPoint;
        if (point.y() < 0)
            ScrollRows(-1);
        else if (point.y() > viewport()->height())
            ScrollRows(1);
        if (!WordWrap()) {
            if (point.x() < 0)
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() -
                                                paneFont_.lineHeight);
            else if (point.x() > viewport()->width())
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                                paneFont_.lineHeight);
        }
        // A point beyond the edge lies on a row beyond it, which comes into view.
        SetSelection(anchor_, PositionAt(point));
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
    // Taken before the drag, since exec() handles events until the drop and dropEvent may change
    // the selection meanwhile.
    const std::size_t start = SelectionStart();
    const std::size_t end = SelectionEnd();
    auto* drag = new QDrag(this);
    drag->setMimeData(createMimeDataFromSelection());
    mouse_.movedByOwnDrop = false;
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // A move to another place takes the text away here; a move within the pane did it already.
    if (action == Qt::MoveAction && !mouse_.movedByOwnDrop && drag->target() != viewport()) {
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
    // PaintCarets draws a mark here while it is not npos; the whole viewport is repainted so that
    // the mark's former place is cleared too.
    mouse_.dropCaret = PositionAt(event->position().toPoint());
    viewport()->update();
    event->acceptProposedAction();
}

void ByteView::dragLeaveEvent(QDragLeaveEvent*) {
    mouse_.dropCaret = std::string::npos;
    viewport()->update();
}

void ByteView::dropEvent(QDropEvent* event) {
    // A drop ends the drag without a leave event, so the mark is taken away here as well.
    mouse_.dropCaret = std::string::npos;
    if (!canInsertFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    std::size_t position = PositionAt(event->position().toPoint());
    const bool ownMove = event->source() == this && event->dropAction() == Qt::MoveAction;
    if (ownMove) {
        const std::size_t start = SelectionStart();
        const std::size_t end = SelectionEnd();
        // Both ends count, since a drop at either edge would put the bytes back where they were.
        if (position >= start && position <= end) {
            event->ignore(); // onto itself: nothing moves
            return;
        }
        // Copied before the removal, after which the selection no longer holds them.
        const std::string bytes = SelectedBytes();
        document_.BeginStep();
        CaptureRemoval(start, end - start);
        document_.Remove(start, end - start);
        // The removal shifts what lies behind it. Moving bytes 10 to 14 to position 20 inserts
        // them at 16 and then selects 16 to 20.
        if (position > end) position -= end - start;
        document_.Insert(position, bytes);
        document_.EndStep();
        SetSelection(position, position + bytes.size());
        // Without this, StartDrag could remove the same range again, by then holding other bytes.
        mouse_.movedByOwnDrop = true;
        event->acceptProposedAction();
        return;
    }
    MoveCaret(position, false);
    insertFromMimeData(event->mimeData());
    event->acceptProposedAction();
}
