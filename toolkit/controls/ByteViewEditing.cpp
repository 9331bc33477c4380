/*
 * Steps positions over the text by byte, line and word, and carries out the pane's edits: typing,
 * clipboard, undo, redo and the context menu. Positions are byte offsets, and stepping treats a
 * line break as one stop, however many bytes it has. Text typed or pasted becomes Win1252 bytes
 * with normalized breaks, is put to Fits, and then goes through ReplaceSelection. An edit hands
 * over the bytes it is about to remove before it changes the document, since they can't be read
 * afterwards.
 */
#include "ByteView.h"

#include "ByteViewInternal.h"
#include "CodepageText.h"
#include "LineBreaks.h"
#include "Messages.h"
#include "RunGuarded.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>

#include <algorithm>
#include <new>

using namespace byte_view;

// ---------------------------------------------------------------------------------------------
// Positions

std::size_t ByteView::Snap(std::size_t position) const {
    // The first min keeps the position inside the document for LineOf; the last pulls one that
    // falls within a line break back to the line's end. In "ab\r\ncd", 3 becomes 2 and 50 becomes
    // 6.
    position = std::min(position, document_.Size());
    const std::size_t line = document_.LineOf(position);
    return std::min(position, document_.LineEnd(line));
}

// From a line's end the step goes over the whole break: in "ab\r\ncd", 2 leads to 4. At the end of
// the text the position comes back unchanged, which Delete in the key commands takes as nothing to
// remove.
std::size_t ByteView::NextPosition(std::size_t position) const {
    const std::size_t line = document_.LineOf(position);
    if (position < document_.LineEnd(line)) return position + 1;
    return line + 1 < document_.LineCount() ? document_.LineStart(line + 1) : position;
}

// The mirror of NextPosition: in "ab\r\ncd", 4 leads to 2, and 0 stays 0.
std::size_t ByteView::PreviousPosition(std::size_t position) const {
    const std::size_t line = document_.LineOf(position);
    if (position > document_.LineStart(line)) return position - 1;
    return line > 0 ? document_.LineEnd(line - 1) : position;
}

// To the start of the next word, over the spaces after this one; a line end is a stop.
std::size_t ByteView::NextWord(std::size_t position) const {
    const std::size_t line = document_.LineOf(position);
    const std::size_t end = document_.LineEnd(line);
    if (position >= end) return NextPosition(position);
    // The byte at the start decides which run is skipped, word bytes or other characters. In "foo,
    // bar" the stops from 0 are 3, 5 and 8. Starting on a space, this loop does nothing and only
    // the spaces are passed.
    const bool word = IsWordByte(document_.At(position));
    while (position < end && !IsSpaceByte(document_.At(position)) &&
           IsWordByte(document_.At(position)) == word)
        ++position;
    while (position < end && IsSpaceByte(document_.At(position)))
        ++position;
    return position;
}

std::size_t ByteView::PreviousWord(std::size_t position) const {
    const std::size_t line = document_.LineOf(position);
    const std::size_t start = document_.LineStart(line);
    if (position <= start) return PreviousPosition(position);
    // Going back, the byte before the position is the one looked at, and spaces go first: in "foo,
    // bar" the stops from 8 are 5, 3 and 0.
    while (position > start && IsSpaceByte(document_.At(position - 1)))
        --position;
    // Only spaces lay before the position, so the line's start is the stop; the byte before it is
    // not part of this line.
    if (position == start) return position;
    const bool word = IsWordByte(document_.At(position - 1));
    while (position > start && !IsSpaceByte(document_.At(position - 1)) &&
           IsWordByte(document_.At(position - 1)) == word)
        --position;
    return position;
}

// The word under position, or the run of spaces or of other characters there.
void ByteView::WordAt(std::size_t position, std::size_t& start, std::size_t& end) const {
    const std::size_t line = document_.LineOf(position);
    const std::size_t lineStart = document_.LineStart(line);
    const std::size_t lineEnd = document_.LineEnd(line);
    position = std::min(position, lineEnd);
    // At a line's end the last byte of the line is taken, so the word just before the end is still
    // found.
    if (position == lineEnd && position > lineStart) --position;
    start = end = position;
    // Still at the end after the step back means the line is empty: start and end stay equal and
    // no byte is read.
    if (position == lineEnd) return;
    const auto kind = [this](std::size_t at) {
        const char byte = document_.At(at);
        return IsSpaceByte(byte) ? 0 : IsWordByte(byte) ? 1 : 2;
    };
    const int here = kind(position);
    while (start > lineStart && kind(start - 1) == here)
        --start;
    while (end < lineEnd && kind(end) == here)
        ++end;
}

// ---------------------------------------------------------------------------------------------
// Editing

void ByteView::CaptureRemoval(std::size_t position, std::size_t count) {
    announcer_.CaptureRemoval(position, count);
}

// A bad_alloc must not leave this function, as an exception escaping noexcept ends the program.
void ByteView::CaptureAnyRemoval(std::size_t position, std::size_t count) noexcept {
    // Called while a failed edit is taken back too: short of memory, the reader hears the
    // length alone.
    try {
        announcer_.CaptureRemoval(position, count);
    } catch (const std::bad_alloc&) {
        announcer_.ForgetCapture();
    }
}

// Accepts every change. Callers ask before they touch the document, so a refusal leaves text and
// selection as they were.
bool ByteView::Fits(std::size_t, std::size_t, std::string_view) const {
    return true;
}

// Neither normalizes the bytes nor asks Fits; callers with text from outside do both first.
void ByteView::ReplaceSelection(std::string_view bytes, ByteDocument::Entry entry) {
    const std::size_t start = SelectionStart();
    const std::size_t count = SelectionEnd() - start;
    if (count == 0 && bytes.empty()) return;
    CaptureRemoval(start, count);
    // The entry kind goes along only with a plain removal or insertion; a replacement passes none.
    if (count > 0 && !bytes.empty())
        document_.Replace(start, count, bytes);
    else if (count > 0)
        document_.Remove(start, count, entry);
    else
        document_.Insert(start, bytes, entry);
    // The caret lands after the new bytes: 3 bytes over the selection 10 to 14 put it at 13, a
    // removal at 10.
    const std::size_t caret = start + bytes.size();
    SetSelection(caret, caret);
}

bool ByteView::EditRange(std::size_t from, std::size_t to, std::string_view bytes) {
    from = std::min(from, document_.Size());
    // Clamped after from, because the lower bound must not exceed the upper. With 100 bytes, 120
    // to 90 becomes 100 to 100, an insertion at the end.
    to = std::clamp(to, from, document_.Size());
    const std::string normalized = NormalizeLineBreaks(bytes);
    if (!Fits(from, to, normalized)) return false;
    CaptureRemoval(from, to - from);
    document_.Replace(from, to - from, normalized);
    return true;
}

void ByteView::RemoveSelection(ByteDocument::Entry entry) {
    if (HasSelection()) ReplaceSelection({}, entry);
}

void ByteView::InsertTyped(const QString& text) {
    const std::string bytes = NormalizeLineBreaks(UnicodeToWin1252(text));
    // Without this, empty text would make ReplaceSelection remove the selection.
    if (bytes.empty()) return;
    if (!Fits(SelectionStart(), SelectionEnd(), bytes)) {
        QApplication::beep();
        return;
    }
    // Text typed over a selection is entered as a command; only text typed at a bare caret counts
    // as typing.
    const bool replacing = HasSelection();
    ReplaceSelection(bytes, replacing ? ByteDocument::Entry::Command : ByteDocument::Entry::Typed);
}

// Undo and redo are commands of their own, from a key, the menu or the window's shortcut: one
// that runs out of memory leaves the text as it was (the document sees to that) and says so.
void ByteView::undo() {
    RunGuarded([this] {
        // Not while a step is being built: its edits are not a step yet.
        if (!document_.CanUndo() || document_.InStep()) return;
        const std::size_t caret = document_.Undo();
        SetSelection(caret, caret);
    });
}

void ByteView::redo() {
    RunGuarded([this] {
        if (!document_.CanRedo() || document_.InStep()) return;
        const std::size_t caret = document_.Redo();
        SetSelection(caret, caret);
    });
}

void ByteView::copy() {
    if (!HasSelection()) return;
    // The clipboard takes ownership of the data.
    QApplication::clipboard()->setMimeData(createMimeDataFromSelection());
}

void ByteView::cut() {
    if (!HasSelection()) return;
    // Copied first, because the removal collapses the selection.
    copy();
    RemoveSelection(ByteDocument::Entry::Command);
}

void ByteView::paste() {
    const QMimeData* source = QApplication::clipboard()->mimeData();
    if (source != nullptr && canInsertFromMimeData(source)) insertFromMimeData(source);
}

void ByteView::selectAll() {
    document_.EndTyping();
    SetSelection(0, document_.Size());
    OfferSelection();
}

void ByteView::clear() {
    if (document_.Size() == 0) return;
    CaptureRemoval(0, document_.Size());
    document_.SetText({});
    ResetView();
}

QMimeData* ByteView::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(Win1252ToUnicode(SelectedBytes()));
    return data;
}

// The source must not be null; callers check that first.
bool ByteView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void ByteView::insertFromMimeData(const QMimeData* source) {
    const std::string bytes = NormalizeLineBreaks(UnicodeToWin1252(source->text()));
    if (!Fits(SelectionStart(), SelectionEnd(), bytes)) {
        QApplication::beep();
        return;
    }
    ReplaceSelection(bytes);
}

void ByteView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateStandardContextMenu();
    // popup returns at once, so the menu outlives this call and has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMenu* ByteView::CreateStandardContextMenu() {
    auto* menu = new QMenu(this);
    // The enabled state is fixed when the menu is built. The commands that depend on a selection,
    // the clipboard or the undo history check again when they run.
    const auto add = [&](const QString& text, QKeySequence keys, bool enabled, auto slot) {
        QAction* action = menu->addAction(text, this, slot);
        action->setShortcut(keys);
        action->setEnabled(enabled);
        return action;
    };
    const bool selection = HasSelection();
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    add(QString::fromUtf8(Msg::MenuUndo), QKeySequence::Undo, document_.CanUndo(), &ByteView::undo);
    // Ctrl+Y, as the window's users know it; Ctrl+Shift+Z works as well.
    add(QString::fromUtf8(Msg::MenuRedo), QKeySequence(Qt::CTRL | Qt::Key_Y), document_.CanRedo(),
        &ByteView::redo);
    menu->addSeparator();
    add(QString::fromUtf8(Msg::MenuCut), QKeySequence::Cut, selection, &ByteView::cut);
    add(QString::fromUtf8(Msg::MenuCopy), QKeySequence::Copy, selection, &ByteView::copy);
    add(QString::fromUtf8(Msg::MenuPaste), QKeySequence::Paste,
        clipboard != nullptr && canInsertFromMimeData(clipboard), &ByteView::paste);
    add(QString::fromUtf8(Msg::MenuDelete), QKeySequence::Delete, selection,
        [this] { RemoveSelection(ByteDocument::Entry::Command); });
    menu->addSeparator();
    add(QString::fromUtf8(Msg::MenuSelectAll), QKeySequence::SelectAll, document_.Size() > 0,
        &ByteView::selectAll);
    return menu;
}
