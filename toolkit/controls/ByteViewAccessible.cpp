#include "ByteViewAccessible.h"

#include "ByteView.h"
#include "CodepageText.h"

#include <algorithm>

ByteViewAccessible::ByteViewAccessible(ByteView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

QAccessibleInterface* ByteViewAccessible::Create(const QString&, QObject* object) {
    if (auto* view = qobject_cast<ByteView*>(object)) return new ByteViewAccessible(view);
    return nullptr;
}

ByteView& ByteViewAccessible::View() const {
    return *static_cast<ByteView*>(widget());
}

void* ByteViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString ByteViewAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) return text(0, characterCount());
    return QAccessibleWidget::text(kind);
}

QAccessible::State ByteViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void ByteViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !View().HasSelection()) return;
    *startOffset = static_cast<int>(View().SelectionStart());
    *endOffset = static_cast<int>(View().SelectionEnd());
}

int ByteViewAccessible::selectionCount() const {
    return View().HasSelection() ? 1 : 0;
}

void ByteViewAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void ByteViewAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) View().SetSelection(View().Caret(), View().Caret());
}

void ByteViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    View().SetSelection(static_cast<std::size_t>(std::max(0, startOffset)),
                        static_cast<std::size_t>(std::max(0, endOffset)));
}

int ByteViewAccessible::cursorPosition() const {
    return static_cast<int>(View().Caret());
}

void ByteViewAccessible::setCursorPosition(int position) {
    const auto at = static_cast<std::size_t>(std::max(0, position));
    View().SetSelection(at, at);
}

QString ByteViewAccessible::text(int startOffset, int endOffset) const {
    const int count = characterCount();
    startOffset = std::clamp(startOffset, 0, count);
    endOffset = std::clamp(endOffset, startOffset, count);
    return Win1252ToUnicode(View().Document().Bytes(
        static_cast<std::size_t>(startOffset), static_cast<std::size_t>(endOffset - startOffset)));
}

void ByteViewAccessible::Unit(int offset, QAccessible::TextBoundaryType type, int& start,
                              int& end) const {
    const ByteDocument& document = View().Document();
    const int count = characterCount();
    offset = std::clamp(offset, 0, count);
    const auto at = static_cast<std::size_t>(offset);
    switch (type) {
    case QAccessible::CharBoundary:
        start = offset;
        end = std::min(offset + 1, count);
        return;
    case QAccessible::WordBoundary: {
        std::size_t from = 0;
        std::size_t to = 0;
        View().WordAt(at, from, to);
        start = static_cast<int>(from);
        end = static_cast<int>(to);
        return;
    }
    case QAccessible::NoBoundary:
        start = 0;
        end = count;
        return;
    default: { // a line, a sentence or a paragraph: the line with its break
        const std::size_t line = document.LineOf(at);
        start = static_cast<int>(document.LineStart(line));
        end = line + 1 < document.LineCount() ? static_cast<int>(document.LineStart(line + 1))
                                              : count;
        return;
    }
    }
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
    if (*endOffset <= end) {
        // Words end before a line break: the next one is on the next line.
        const ByteDocument& document = View().Document();
        const std::size_t line = document.LineOf(static_cast<std::size_t>(end)) + 1;
        if (line >= document.LineCount()) {
            *startOffset = *endOffset = count;
            return {};
        }
        Unit(static_cast<int>(document.LineStart(line)), boundaryType, *startOffset, *endOffset);
    }
    return text(*startOffset, *endOffset);
}

int ByteViewAccessible::characterCount() const {
    return static_cast<int>(View().Document().Size());
}

QRect ByteViewAccessible::characterRect(int offset) const {
    const auto at = static_cast<std::size_t>(std::clamp(offset, 0, characterCount()));
    const QRect left = View().PositionRect(at);
    const QRect right = View().PositionRect(std::min(at + 1, View().Document().Size()));
    const int width = right.y() == left.y() ? std::max(1, right.x() - left.x()) : 1;
    const QRect local(left.x(), left.y(), width, left.height());
    return QRect(View().viewport()->mapToGlobal(local.topLeft()), local.size());
}

int ByteViewAccessible::offsetAtPoint(const QPoint& point) const {
    return static_cast<int>(View().PositionAt(View().viewport()->mapFromGlobal(point)));
}

void ByteViewAccessible::scrollToSubstring(int startIndex, int) {
    setCursorPosition(startIndex);
}

QString ByteViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    (void)offset;
    return {};
}

void ByteViewAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, {});
}

void ByteViewAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void ByteViewAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    const auto from = static_cast<std::size_t>(std::max(0, startOffset));
    const auto to = static_cast<std::size_t>(std::max(startOffset, endOffset));
    View().EditRange(from, to, UnicodeToWin1252(text));
}
