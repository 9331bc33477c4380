/*
 * Turns key presses and input method events into caret moves and edits of the byte text. A key is
 * first seen as a shortcut override, where event claims the editing and typing keys; keyPressEvent
 * then tries HandleEditKey, after that the navigation and deletion keys, and last the key's
 * printable text. Typed and committed text both go through InsertTyped, while an unfinished
 * composition is held in the preedit fields and never enters the document. inputMethodQuery
 * answers in terms of the caret's line, so its positions and its surrounding text must keep the
 * same origin.
 */
#include "ByteView.h"

#include "ByteViewInternal.h"
#include "CodepageText.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextCharFormat>

#include <algorithm>
#include <cstdlib>

using namespace byte_view;

// ---------------------------------------------------------------------------------------------
// Keys

bool ByteView::HandleEditKey(QKeyEvent* event) {
    // The keys tested here have to agree with those event claims; one missing there may be taken
    // by a shortcut of the window before it arrives.
    if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo) ||
               (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)) {
        redo();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else {
        return false;
    }
    // The key counts as handled even if its command had nothing to do, such as an undo with no
    // step left, so it is not tried as anything else.
    return true;
}

bool ByteView::event(QEvent* event) {
    // The pane's own keys win over the window's shortcuts while it has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool edit = key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
                          key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Copy) ||
                          key->matches(QKeySequence::Paste) ||
                          key->matches(QKeySequence::SelectAll) ||
                          (key->key() == Qt::Key_Y && key->modifiers() == Qt::ControlModifier);
        // Shift is allowed, since it only makes another character. Arrows and Delete bring no
        // printable text, so they are not claimed here.
        const bool plain = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (edit || plain) {
            // Accepting the override makes Qt send the key as an ordinary key press instead of
            // triggering the shortcut.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ByteView::keyPressEvent(QKeyEvent* event) {
    if (HandleEditKey(event)) return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const auto vertical = [&](int rows) {
        Row row = RowOf(caret_);
        // A negative goalX_ means that no column is being aimed at yet, so the caret's own x
        // becomes the goal.
        if (goalX_ < 0) goalX_ = XOf(caret_);
        // Kept in a local and written back after MoveCaret, so that a run of vertical moves keeps
        // its column. Going down from x 200 through a row 50 wide, the caret returns to about 200
        // on the next wide row.
        const qreal goal = goalX_;
        bool moved = false;
        // The step is taken before moved is looked at, so every round tries to move. With 3 rows
        // left and a page of 20, row stops on the last one and moved stays true.
        for (int i = 0; i < std::abs(rows); ++i)
            moved = (rows > 0 ? NextRow(row) : PreviousRow(row)) || moved;
        std::size_t position = moved ? PositionInRow(row, goal) : rows > 0 ? document_.Size() : 0;
        // With no row to go to, down runs to the end of the last row, and up has already chosen
        // the start of the text.
        if (!moved && rows > 0) position = RowEnd(row);
        MoveCaret(position, shift);
        goalX_ = goal;
    };
    switch (event->key()) {
    case Qt::Key_Left:
        // Without Shift or Ctrl a selection is collapsed to its start, wherever in it the caret
        // stands; Right does the same towards its end.
        if (!shift && HasSelection() && !control)
            MoveCaret(SelectionStart(), false);
        else
            MoveCaret(control ? PreviousWord(caret_) : PreviousPosition(caret_), shift);
        return;
    case Qt::Key_Right:
        if (!shift && HasSelection() && !control)
            MoveCaret(SelectionEnd(), false);
        else
            MoveCaret(control ? NextWord(caret_) : NextPosition(caret_), shift);
        return;
    case Qt::Key_Up:
        if (control) {
            // Scrolls the view alone; the caret stays where it is.
            ScrollRows(-1);
            return;
        }
        vertical(-1);
        return;
    case Qt::Key_Down:
        if (control) {
            ScrollRows(1);
            return;
        }
        vertical(1);
        return;
    case Qt::Key_PageUp:
        // View and caret go by the same number of rows. VisibleRows is at least 1, so even a very
        // low pane still pages.
        ScrollRows(-VisibleRows());
        vertical(-VisibleRows());
        return;
    case Qt::Key_PageDown:
        ScrollRows(VisibleRows());
        vertical(VisibleRows());
        return;
    case Qt::Key_Home:
        // The start of the wrapped row, not of the whole line.
        MoveCaret(control ? 0 : RowStart(RowOf(caret_)), shift);
        return;
    case Qt::Key_End: {
        if (control) {
            MoveCaret(document_.Size(), shift);
            return;
        }
        const Row row = RowOf(caret_);
        const bool lastRow = IsLastRow(row);
        const std::size_t end = RowEnd(row);
        // If a wrapped row covers 10..20, position 20 already belongs to the next row, so End goes
        // to 19; on the line's last row it goes to 20. The test for an empty row keeps the caret
        // from slipping before the row's start.
        MoveCaret(lastRow || end == RowStart(row) ? end : end - 1, shift);
        return;
    }
    case Qt::Key_Backspace: {
        if (HasSelection()) {
            RemoveSelection(ByteDocument::Entry::Command);
            return;
        }
        // At a line's start both ways lead to the end of the line above, so the whole break is
        // removed and the lines join. At 0 nothing precedes the caret and the key does nothing.
        const std::size_t from = control ? PreviousWord(caret_) : PreviousPosition(caret_);
        if (from == caret_) return;
        CaptureRemoval(from, caret_ - from);
        document_.Remove(from, caret_ - from, ByteDocument::Entry::Typed);
        SetSelection(from, from);
        return;
    }
    case Qt::Key_Delete: {
        if (shift && !control) { // Shift+Delete cuts, as in every text field
            cut();
            return;
        }
        if (HasSelection()) {
            RemoveSelection(ByteDocument::Entry::Command);
            return;
        }
        const std::size_t to = control ? NextWord(caret_) : NextPosition(caret_);
        if (to == caret_) return;
        // Taken before the removal, so that the new selection does not depend on what the edit
        // does to caret_.
        const std::size_t at = caret_;
        CaptureRemoval(at, to - at);
        document_.Remove(at, to - at, ByteDocument::Entry::Typed);
        SetSelection(at, at);
        return;
    }
    case Qt::Key_Insert:
        if (shift && !control) {
            paste();
            return;
        }
        if (control && !shift) {
            copy();
            return;
        }
        // Other uses of Insert fall through to the text test below and, having no printable text,
        // are ignored.
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Goes the way of typed text, so it replaces a selection, is normalized and can be refused
        // by Fits.
        InsertTyped(QStringLiteral("\r\n"));
        return;
    default:
        break;
    }
    const QString text = event->text();
    // The same test as plain in event, so the characters claimed there are the ones typed here.
    if (!text.isEmpty() && text.at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        InsertTyped(text);
        return;
    }
    // An ignored key is passed on by Qt to the parent widget.
    event->ignore();
}

void ByteView::inputMethodEvent(QInputMethodEvent* event) {
    // The committed text is typed as keys are: one typing step with the keys around it.
    if (!event->commitString().isEmpty()) InsertTyped(event->commitString());
    // Each event describes the composition anew, so all preedit fields are set again; an empty
    // string ends the composition. Until an attribute says otherwise, the cursor is shown at its
    // end.
    preedit_ = event->preeditString();
    preeditCursor_ = static_cast<int>(preedit_.size());
    preeditCursorShown_ = true;
    preeditUnderlines_.clear();
    bool formatted = false;
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            // The start comes from the input method and is held within the composition: 7 in a
            // text of 4 becomes 4.
            preeditCursor_ = std::clamp(attribute.start, 0, static_cast<int>(preedit_.size()));
            preeditCursorShown_ = attribute.length != 0;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            // Set even for a format without an underline: the input method has then styled the
            // text itself, and the underline for the whole composition is left out.
            formatted = true;
            const QTextCharFormat format =
                qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            if (format.fontUnderline() || format.underlineStyle() != QTextCharFormat::NoUnderline)
                preeditUnderlines_.push_back({attribute.start, attribute.length});
        }
    }
    // Without attributes the whole composition is underlined, as input methods expect.
    if (!formatted && !preedit_.isEmpty())
        preeditUnderlines_.push_back({0, static_cast<int>(preedit_.size())});
    viewport()->update();
    event->accept();
}

QVariant ByteView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // The caret's rectangle is relative to the viewport, but Qt expects it relative to this
        // widget.
        return CaretRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        // Counted from the line's start, matching ImSurroundingText, which returns just this line.
        // A Windows-1252 byte is one character, so byte offsets serve as text offsets.
        return static_cast<int>(caret_ - document_.LineStart(document_.LineOf(caret_)));
    case Qt::ImAnchorPosition: {
        const std::size_t start = document_.LineStart(document_.LineOf(caret_));
        // The anchor may lie on another line, outside the text reported, so it is drawn to the
        // nearer end of the caret's line. For a line at 100..140, an anchor at 30 gives 0 and one
        // at 500 gives 40.
        return static_cast<int>(
            std::clamp(anchor_, start, document_.LineEnd(document_.LineOf(caret_))) - start);
    }
    case Qt::ImSurroundingText: {
        const std::size_t line = document_.LineOf(caret_);
        const std::size_t start = document_.LineStart(line);
        return Win1252ToUnicode(document_.Bytes(start, document_.LineEnd(line) - start));
    }
    case Qt::ImCurrentSelection:
        return Win1252ToUnicode(SelectedBytes());
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}
