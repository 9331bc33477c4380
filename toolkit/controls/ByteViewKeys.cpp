#include "ByteView.h"

#include "ByteViewInternal.h"
#include "CodepageText.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>
#include <cstdlib>

using namespace byte_view;

// ---------------------------------------------------------------------------------------------
// Keys: a key is looked up once in the tables below, in their order, and runs the command of the
// first row it matches. A key no row takes is typed when it brings a printable character without
// Control or Alt (those go to the window's menus and mnemonics), and is passed on otherwise.

namespace {

enum class Held { No, Yes, Either };

// A key as the platform binds a standard action (Ctrl+Z, Ctrl+Shift+Z, Shift+Delete, ... and
// the same from the keypad), or a key with Control and Shift held or not. Alt, Meta and the
// keypad are not looked at, unless alone asks for nothing else held.
struct KeyMatch {
    QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
    int key = Qt::Key_unknown;
    Held control = Held::Either;
    Held shift = Held::Either;
    bool alone = false;

    bool Matches(const QKeyEvent& event) const {
        if (standard != QKeySequence::UnknownKey) return event.matches(standard);
        if (event.key() != key) return false;
        const Qt::KeyboardModifiers modifiers = event.modifiers();
        if (alone)
            return modifiers == ((control == Held::Yes ? Qt::ControlModifier : Qt::NoModifier) |
                                 (shift == Held::Yes ? Qt::ShiftModifier : Qt::NoModifier));
        const auto held = [](Held wanted, bool down) {
            return wanted == Held::Either || (wanted == Held::Yes) == down;
        };
        return held(control, modifiers & Qt::ControlModifier) &&
               held(shift, modifiers & Qt::ShiftModifier);
    }
};

constexpr KeyMatch Standard(QKeySequence::StandardKey standard) {
    return {standard};
}

constexpr KeyMatch Key(Qt::Key key, Held control = Held::Either, Held shift = Held::Either) {
    return {QKeySequence::UnknownKey, key, control, shift};
}

// Control and the key, nothing else.
constexpr KeyMatch ControlAnd(Qt::Key key) {
    return {QKeySequence::UnknownKey, key, Held::Yes, Held::No, true};
}

} // namespace

struct ByteView::Keys {
    // A command of the edit menu. These keys are the pane's, not the window's shortcuts, while
    // it has the focus.
    struct EditCommand {
        KeyMatch match;
        void (ByteView::*run)();
    };
    // A command at the caret, told whether Shift is held: a move then extends the selection.
    struct CaretCommand {
        KeyMatch match;
        void (*run)(ByteView& view, bool extend);
    };

    template <typename Command, std::size_t Count>
    static const Command* Find(const Command (&table)[Count], const QKeyEvent& event) {
        const auto found = std::find_if(table, table + Count, [&](const Command& command) {
            return command.match.Matches(event);
        });
        return found == table + Count ? nullptr : found;
    }

    // Runs the command of the key; false when no row takes it.
    static bool Run(ByteView& view, const QKeyEvent& event) {
        if (const EditCommand* edit = Find(editCommands, event)) {
            (view.*edit->run)();
        } else if (const EditCommand* clipboard = Find(clipboardKeys, event)) {
            (view.*clipboard->run)();
        } else if (const CaretCommand* caret = Find(caretCommands, event)) {
            caret->run(view, event.modifiers() & Qt::ShiftModifier);
        } else {
            return false;
        }
        return true;
    }

    static bool Typed(const QKeyEvent& event) {
        const QString text = event.text();
        return !text.isEmpty() && text.at(0).isPrint() &&
               !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    }

    // The keys the pane takes before the window's shortcuts: its edit commands and typing.
    static bool Owned(const QKeyEvent& event) {
        return Find(editCommands, event) != nullptr || Typed(event);
    }

    // Left and Right without Shift end a selection at its side; with it, they extend it.
    static void CharLeft(ByteView& view, bool extend) {
        if (!extend && view.HasSelection())
            view.MoveCaret(view.SelectionStart(), false);
        else
            view.MoveCaret(view.PreviousPosition(view.caret_), extend);
    }
    static void CharRight(ByteView& view, bool extend) {
        if (!extend && view.HasSelection())
            view.MoveCaret(view.SelectionEnd(), false);
        else
            view.MoveCaret(view.NextPosition(view.caret_), extend);
    }
    static void WordLeft(ByteView& view, bool extend) {
        view.MoveCaret(view.PreviousWord(view.caret_), extend);
    }
    static void WordRight(ByteView& view, bool extend) {
        view.MoveCaret(view.NextWord(view.caret_), extend);
    }

    // Up and down by screen rows keep the caret's x from where it last moved sideways; beyond
    // the first or the last row the caret goes to the text's start or the row's end.
    static void MoveRows(ByteView& view, int rows, bool extend) {
        Row row = view.RowOf(view.caret_);
        if (view.goalX_ < 0) view.goalX_ = view.XOf(view.caret_);
        const qreal goal = view.goalX_;
        bool moved = false;
        for (int i = 0; i < std::abs(rows); ++i)
            moved = (rows > 0 ? view.NextRow(row) : view.PreviousRow(row)) || moved;
        std::size_t position = moved      ? view.PositionInRow(row, goal)
                               : rows > 0 ? view.document_.Size()
                                          : 0;
        if (!moved && rows > 0) position = view.RowEnd(row);
        view.MoveCaret(position, extend);
        view.goalX_ = goal;
    }
    static void RowUp(ByteView& view, bool extend) { MoveRows(view, -1, extend); }
    static void RowDown(ByteView& view, bool extend) { MoveRows(view, 1, extend); }
    // Control with Up or Down scrolls and leaves the caret where it is.
    static void ScrollUp(ByteView& view, bool) { view.ScrollRows(-1); }
    static void ScrollDown(ByteView& view, bool) { view.ScrollRows(1); }
    static void PageUp(ByteView& view, bool extend) {
        view.ScrollRows(-view.VisibleRows());
        MoveRows(view, -view.VisibleRows(), extend);
    }
    static void PageDown(ByteView& view, bool extend) {
        view.ScrollRows(view.VisibleRows());
        MoveRows(view, view.VisibleRows(), extend);
    }

    static void ToRowStart(ByteView& view, bool extend) {
        view.MoveCaret(view.RowStart(view.RowOf(view.caret_)), extend);
    }
    // A wrapped row ends before its last byte, which the next row starts with.
    static void ToRowEnd(ByteView& view, bool extend) {
        const Row row = view.RowOf(view.caret_);
        const std::size_t end = view.RowEnd(row);
        view.MoveCaret(view.IsLastRow(row) || end == view.RowStart(row) ? end : end - 1, extend);
    }
    static void ToTextStart(ByteView& view, bool extend) { view.MoveCaret(0, extend); }
    static void ToTextEnd(ByteView& view, bool extend) {
        view.MoveCaret(view.document_.Size(), extend);
    }

    // Backspace and Delete take the selection, or else from..to as typing does.
    static void Delete(ByteView& view, std::size_t from, std::size_t to) {
        if (view.HasSelection()) {
            view.RemoveSelection(ByteDocument::Entry::Command);
            return;
        }
        if (from == to) return;
        view.CaptureRemoval(from, to - from);
        view.document_.Remove(from, to - from, ByteDocument::Entry::Typed);
        view.SetSelection(from, from);
    }
    static void DeleteBack(ByteView& view, bool) {
        Delete(view, view.PreviousPosition(view.caret_), view.caret_);
    }
    static void DeleteWordBack(ByteView& view, bool) {
        Delete(view, view.PreviousWord(view.caret_), view.caret_);
    }
    static void DeleteForward(ByteView& view, bool) {
        Delete(view, view.caret_, view.NextPosition(view.caret_));
    }
    static void DeleteWordForward(ByteView& view, bool) {
        Delete(view, view.caret_, view.NextWord(view.caret_));
    }

    // Return and Enter break the line, whatever is held with them.
    static void BreakLine(ByteView& view, bool) { view.InsertTyped(QStringLiteral("\r\n")); }

    static constexpr EditCommand editCommands[] = {
        {Standard(QKeySequence::Undo), &ByteView::undo},
        {Standard(QKeySequence::Redo), &ByteView::redo},
        // Ctrl+Y, as the window's users know it.
        {ControlAnd(Qt::Key_Y), &ByteView::redo},
        {Standard(QKeySequence::Cut), &ByteView::cut},
        {Standard(QKeySequence::Copy), &ByteView::copy},
        {Standard(QKeySequence::Paste), &ByteView::paste},
        {Standard(QKeySequence::SelectAll), &ByteView::selectAll},
    };
    // Shift+Delete, Shift+Insert and Ctrl+Insert, as in every text field, with Alt or Meta as
    // well; not taken from the window's shortcuts.
    static constexpr EditCommand clipboardKeys[] = {
        {Key(Qt::Key_Delete, Held::No, Held::Yes), &ByteView::cut},
        {Key(Qt::Key_Insert, Held::No, Held::Yes), &ByteView::paste},
        {Key(Qt::Key_Insert, Held::Yes, Held::No), &ByteView::copy},
    };
    static constexpr CaretCommand caretCommands[] = {
        {Key(Qt::Key_Left, Held::No), &CharLeft},
        {Key(Qt::Key_Left, Held::Yes), &WordLeft},
        {Key(Qt::Key_Right, Held::No), &CharRight},
        {Key(Qt::Key_Right, Held::Yes), &WordRight},
        {Key(Qt::Key_Up, Held::No), &RowUp},
        {Key(Qt::Key_Up, Held::Yes), &ScrollUp},
        {Key(Qt::Key_Down, Held::No), &RowDown},
        {Key(Qt::Key_Down, Held::Yes), &ScrollDown},
        {Key(Qt::Key_PageUp), &PageUp},
        {Key(Qt::Key_PageDown), &PageDown},
        {Key(Qt::Key_Home, Held::No), &ToRowStart},
        {Key(Qt::Key_Home, Held::Yes), &ToTextStart},
        {Key(Qt::Key_End, Held::No), &ToRowEnd},
        {Key(Qt::Key_End, Held::Yes), &ToTextEnd},
        {Key(Qt::Key_Backspace, Held::No), &DeleteBack},
        {Key(Qt::Key_Backspace, Held::Yes), &DeleteWordBack},
        {Key(Qt::Key_Delete, Held::No, Held::No), &DeleteForward},
        {Key(Qt::Key_Delete, Held::Yes), &DeleteWordForward},
        {Key(Qt::Key_Return), &BreakLine},
        {Key(Qt::Key_Enter), &BreakLine},
    };
};

bool ByteView::event(QEvent* event) {
    // The pane's own keys win over the window's shortcuts while it has the focus.
    if (event->type() == QEvent::ShortcutOverride && Keys::Owned(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void ByteView::keyPressEvent(QKeyEvent* event) {
    if (Keys::Run(*this, *event)) return;
    if (Keys::Typed(*event)) {
        InsertTyped(event->text());
        return;
    }
    event->ignore();
}

void ByteView::inputMethodEvent(QInputMethodEvent* event) {
    // The committed text is typed as keys are: one typing step with the keys around it.
    if (!event->commitString().isEmpty()) InsertTyped(event->commitString());
    composition_.Take(*event);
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
