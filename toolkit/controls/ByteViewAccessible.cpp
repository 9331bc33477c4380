/*
 * Serves a byte view to screen readers by translating between the character offsets they use and
 * the byte positions of the view's document. Position and Offset are the two directions of that
 * translation, and calls that take or return a place in the text go through them. The text-by-unit
 * queries all rest on Unit, which finds a range in bytes and returns it in offsets. Nothing is
 * cached here: each call reads the view and its document anew, so an offset holds only until the
 * next edit.
 */
#include "ByteViewAccessible.h"

#include "ByteView.h"
#include "CodepageText.h"
#include "Messages.h"
#include "ShownText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

ByteViewAccessible::ByteViewAccessible(ByteView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

// The class name is ignored and the cast decides, so classes derived from ByteView match too. A
// null return lets Qt go on to its other factories.
QAccessibleInterface* ByteViewAccessible::Create(const QString&, QObject* object) {
    if (auto* view = qobject_cast<ByteView*>(object)) return new ByteViewAccessible(view);
    return nullptr;
}

// The cast holds because the constructor accepts only a ByteView. The view must still exist when
// this is called.
ByteView& ByteViewAccessible::View() const {
    return *static_cast<ByteView*>(widget());
}

// With several base classes, each one's part of the object may lie at a different address. The
// caller gets a bare void pointer, so the cast to the exact interface has to be made here.
void* ByteViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString ByteViewAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) return text(0, characterCount());
    if (kind == QAccessible::Name) return QString::fromUtf8(Msg::PaneName);
    return QAccessibleWidget::text(kind);
}

QAccessible::State ByteViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

// Negative offsets count as 0; cast directly, -1 would become a huge unsigned number. With the
// bytes "ab", CR LF, "cd", offset 3 is the "c" at byte 4, since the break counts once.
std::size_t ByteViewAccessible::Position(int offset) const {
    return shown_text::PositionOf(View().Document(), static_cast<std::size_t>(std::max(0, offset)));
}

int ByteViewAccessible::Offset(std::size_t position) const {
    return static_cast<int>(shown_text::OffsetOf(View().Document(), position));
}

void ByteViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // The view has one selection, so only index 0 can name it; otherwise the empty range set above
    // stands.
    if (selectionIndex != 0 || !View().HasSelection()) return;
    *startOffset = Offset(View().SelectionStart());
    *endOffset = Offset(View().SelectionEnd());
}

int ByteViewAccessible::selectionCount() const {
    return View().HasSelection() ? 1 : 0;
}

void ByteViewAccessible::addSelection(int startOffset, int endOffset) {
    // With a single selection to hold, adding one replaces whatever was selected.
    setSelection(0, startOffset, endOffset);
}

void ByteViewAccessible::removeSelection(int selectionIndex) {
    // Collapses the selection onto the caret, which stays where it is.
    if (selectionIndex == 0) View().SetSelection(View().Caret(), View().Caret());
}

void ByteViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    View().SetSelection(Position(startOffset), Position(endOffset));
}

int ByteViewAccessible::cursorPosition() const {
    return Offset(View().Caret());
}

void ByteViewAccessible::setCursorPosition(int position) {
    const std::size_t at = Position(position);
    View().SetSelection(at, at);
}

QString ByteViewAccessible::text(int startOffset, int endOffset) const {
    const int count = characterCount();
    // The start is clamped first because it is the lower bound for the end. With 10 characters,
    // (-3, 4) gives 0 to 4, and (7, 3) gives the empty range at 7.
    startOffset = std::clamp(startOffset, 0, count);
    endOffset = std::clamp(endOffset, startOffset, count);
    return shown_text::Text(View().Document(), static_cast<std::size_t>(startOffset),
                            static_cast<std::size_t>(endOffset));
}

namespace {

// The unit of a boundary finder's kind around at within text: from the boundary at or before it
// to the next one.
void FinderUnit(QTextBoundaryFinder::BoundaryType type, const QString& text, qsizetype at,
                qsizetype& start, qsizetype& end) {
    QTextBoundaryFinder finder(type, text);
    finder.setPosition(at);
    // In "ab cd", at 4 lies inside "cd": the boundary before is 3 and the next is 5. At 2 is
    // itself a boundary, so the unit is the space from 2 to 3.
    start = finder.isAtBoundary() ? at : finder.toPreviousBoundary();
    finder.setPosition(start);
    end = finder.toNextBoundary();
    // The finder returns -1 where it has no boundary in that direction; the ends of the text stand
    // in.
    if (start < 0) start = 0;
    if (end < 0) end = text.size();
}

} // namespace

// Units in bytes: a word or sentence within its screen row or line, a screen row (the last of
// a line with its break), a line with its break.
void ByteViewAccessible::Unit(int offset, QAccessible::TextBoundaryType type, int& start,
                              int& end) const {
    const ByteDocument& document = View().Document();
    const int count = characterCount();
    // An offset equal to the count is valid: it is the place after the last character, where the
    // character unit is empty.
    offset = std::clamp(offset, 0, count);
    if (type == QAccessible::CharBoundary) {
        start = offset;
        end = std::min(offset + 1, count);
        return;
    }
    if (type == QAccessible::NoBoundary) {
        start = 0;
        end = count;
        return;
    }
    const std::size_t at = Position(offset);
    const std::size_t line = document.LineOf(at);
    const std::size_t lineStart = document.LineStart(line);
    const std::size_t lineEnd = document.LineEnd(line);
    // The last line has no break after it, so it runs to the end of the document.
    const std::size_t next =
        line + 1 < document.LineCount() ? document.LineStart(line + 1) : document.Size();
    std::size_t from = lineStart;
    std::size_t to = next;
    if (type == QAccessible::LineBoundary || type == QAccessible::WordBoundary) {
        const std::vector<std::size_t> rows = View().RowStarts(line);
        // Finds the first row starting after the position; the one before it holds the position.
        // With rows at 0, 40 and 80, position 40 gives 40 to 80, and 95 gives 80 to the start of
        // the next line.
        const auto after = std::upper_bound(rows.begin(), rows.end(), at);
        from = after == rows.begin() ? lineStart : *(after - 1);
        to = after == rows.end() ? next : *after;
    }
    if (type == QAccessible::WordBoundary || type == QAccessible::SentenceBoundary) {
        // Within the text of the row or line, without the break: at the line's end, the word or
        // sentence that ends there.
        const std::size_t textEnd = std::min(to, lineEnd);
        std::size_t inside = std::min(at, textEnd);
        // In "ab cd" the line's end is 5; stepping back to 4 finds "cd" rather than nothing.
        if (inside == textEnd && inside > from) --inside;
        // True only where there is no text at all, since otherwise the step back has moved inside
        // it. An empty line then gives its break as the unit, and an empty last line an empty
        // range.
        if (inside >= textEnd) {
            start = end = Offset(at);
            if (at < next) end = Offset(next);
            return;
        }
        // One byte becomes one character, so an index into this text plus from is again a byte
        // position.
        const QString text = Win1252ToUnicode(document.Bytes(from, textEnd - from));
        qsizetype unitStart = 0;
        qsizetype unitEnd = 0;
        FinderUnit(type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                     : QTextBoundaryFinder::Sentence,
                   text, static_cast<qsizetype>(inside - from), unitStart, unitEnd);
        // The end is set before from moves, as both unit bounds count from the old from.
        to = from + static_cast<std::size_t>(unitEnd);
        from += static_cast<std::size_t>(unitStart);
    }
    start = Offset(from);
    end = Offset(to);
}

QString ByteViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
    Unit(offset, boundaryType, *startOffset, *endOffset);
    return text(*startOffset, *endOffset);
}

QString ByteViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const {
    int start = 0;
    int end = 0;
    Unit(offset, boundaryType, start, end);
    if (start == 0) {
        *startOffset = *endOffset = 0;
        return {};
    }
    // The character just before the current unit belongs to the previous one. The end is then held
    // to start, so that the two units cannot overlap.
    Unit(start - 1, boundaryType, *startOffset, *endOffset);
    *endOffset = std::min(*endOffset, start);
    return text(*startOffset, *endOffset);
}

QString ByteViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    int start = 0;
    int end = 0;
    Unit(offset, boundaryType, start, end);
    const int count = characterCount();
    if (end >= count) {
        *startOffset = *endOffset = count;
        return {};
    }
    Unit(end, boundaryType, *startOffset, *endOffset);
    // In "ab", break, "cd", the word at 0 ends at 2, but asking for the unit at 2 gives "ab"
    // again. As its end is not past 2, the search moves to the next line's start, offset 3, and
    // finds "cd".
    if (*endOffset <= end) {
        // Words end before a line break: the next one is on the next line.
        const ByteDocument& document = View().Document();
        const std::size_t line = document.LineOf(Position(end)) + 1;
        if (line >= document.LineCount()) {
            *startOffset = *endOffset = count;
            return {};
        }
        Unit(Offset(document.LineStart(line)), boundaryType, *startOffset, *endOffset);
    }
    return text(*startOffset, *endOffset);
}

int ByteViewAccessible::characterCount() const {
    return static_cast<int>(shown_text::Length(View().Document()));
}

QRect ByteViewAccessible::characterRect(int offset) const {
    const int count = characterCount();
    offset = std::clamp(offset, 0, count);
    const QRect left = View().PositionRect(Position(offset));
    const QRect right = View().PositionRect(Position(std::min(offset + 1, count)));
    // The width is the distance to the next character's left edge. Where that one is on another
    // row, or at the end of the text where both places are the same, the width is 1, so the
    // rectangle is never empty in width.
    const int width = right.y() == left.y() ? std::max(1, right.x() - left.x()) : 1;
    const QRect local(left.x(), left.y(), width, left.height());
    // The view's rectangles are relative to its viewport, while accessibility clients expect
    // screen coordinates.
    return QRect(View().viewport()->mapToGlobal(local.topLeft()), local.size());
}

int ByteViewAccessible::offsetAtPoint(const QPoint& point) const {
    return Offset(View().PositionAt(View().viewport()->mapFromGlobal(point)));
}

void ByteViewAccessible::scrollToSubstring(int startIndex, int) {
    // Works by moving the caret to the start index, which also drops any selection; the end index
    // is not used.
    setCursorPosition(startIndex);
}

QString ByteViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    (void)offset;
    // No attributes are reported, so a single run spans the whole text whatever the offset.
    return {};
}

void ByteViewAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, {});
}

void ByteViewAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void ByteViewAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    // An end before the start is raised to it, so (5, 2) removes nothing and inserts at 5.
    // Insertion and deletion come through here too, as an empty range and an empty text. The new
    // text is turned into Windows-1252 bytes, the form Unit decodes the document from.
    View().EditRange(Position(startOffset), Position(std::max(startOffset, endOffset)),
                     UnicodeToWin1252(text));
}
