/*
 * Records the accessibility events Qt reports for one object and judges them in two ways: by their
 * shape after a huge step, and by replaying them on a copy of the text. Qt's update handler is a
 * plain function without a context argument, so the recorder and its users meet in one static
 * Listener. Its pane must be set before events are expected, and its events cleared before each
 * step. Positions and lengths count QChars, the UTF-16 units of a QString.
 */
#include "a11y_bench_listener.h"

#include <QAccessibleInterface>

#include <utility>

namespace {

// Beyond this many characters the pane does not hand the whole text over.
constexpr qsizetype HandedOverCharacters = qsizetype{1} << 20;

} // namespace

Listener& TheListener() {
    static Listener listener;
    return listener;
}

void Hear(QAccessibleEvent* event) {
    Listener& listener = TheListener();
    if (event->object() != listener.pane) {
        ++listener.others;
        return;
    }
    // The event is only valid during this call, so what matters is copied out of it. An insertion
    // leaves the removed text empty and a removal the inserted one, which lets Applied treat all
    // three kinds of change alike.
    Heard heard{event->type()};
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        heard.position = inserted->changePosition();
        heard.inserted = inserted->textInserted();
        break;
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        heard.position = removed->changePosition();
        heard.removed = removed->textRemoved();
        break;
    }
    case QAccessible::TextUpdated: {
        const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        heard.position = updated->changePosition();
        heard.removed = updated->textRemoved();
        heard.inserted = updated->textInserted();
        break;
    }
    case QAccessible::TextCaretMoved:
        heard.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
        break;
    default:
        break;
    }
    listener.events.push_back(std::move(heard));
}

bool IsTextChange(const Heard& heard) {
    return heard.type == QAccessible::TextInserted || heard.type == QAccessible::TextRemoved ||
           heard.type == QAccessible::TextUpdated;
}

std::string WrongForHugeStep(const std::vector<Heard>& events, qsizetype length) {
    int changes = 0;
    for (const Heard& heard : events) {
        // Caret and selection events pass here and count only towards the total below; any other
        // kind fails the step at once.
        if (!IsTextChange(heard)) {
            if (heard.type != QAccessible::TextCaretMoved &&
                heard.type != QAccessible::TextSelectionChanged)
                return "an event of type " + std::to_string(int(heard.type));
            continue;
        }
        ++changes;
        if (heard.type != QAccessible::TextUpdated || heard.position != 0)
            return "a text change of type " + std::to_string(int(heard.type)) + " at " +
                   std::to_string(heard.position) + ", not one update of the whole text";
        // A length of 1,048,576 must come in full, 1,048,577 with an empty text. A length of -1,
        // from a pane without a text interface, matches no size, so the update is reported as
        // wrong.
        const qsizetype handedOver = length <= HandedOverCharacters ? length : 0;
        if (heard.inserted.size() != handedOver)
            return "an update that handed over " + std::to_string(heard.inserted.size()) +
                   " characters of " + std::to_string(length);
    }
    if (changes != 1) return std::to_string(changes) + " text changes, not 1";
    // Caret and selection: at most one of each per change told.
    if (events.size() > 3) return std::to_string(events.size()) + " events in all";
    return {};
}

std::optional<QString> Applied(QString copy, const std::vector<Heard>& events) {
    // Each position refers to the text as the events before it left it, so order matters. On
    // "abcd", an update at 1 that removes "bc" and inserts "X" gives "aXd".
    for (const Heard& heard : events) {
        if (!IsTextChange(heard)) continue;
        // A position equal to the size is allowed for an insertion: that is an append.
        if (heard.position < 0 || heard.position + heard.removed.size() > copy.size())
            return std::nullopt;
        // A removed text of placeholders says how much went where the pane no longer knew what.
        const QString gone = copy.mid(heard.position, heard.removed.size());
        // Null characters are the placeholders; only their number counts. An empty removed text
        // passes too, as 0 equals 0, so pure insertions need no case of their own.
        if (heard.removed.count(QChar()) != heard.removed.size() && gone != heard.removed)
            return std::nullopt;
        copy.remove(heard.position, heard.removed.size());
        copy.insert(heard.position, heard.inserted);
    }
    return copy;
}

namespace {

QAccessibleTextInterface* AccessibleTextOf(TMemo& memo) {
    // Qt keeps the interface in its own cache and owns it, so it is not deleted here.
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(&memo);
    return pane ? pane->textInterface() : nullptr;
}

} // namespace

QString AccessibleText(TMemo& memo) {
    QAccessibleTextInterface* text = AccessibleTextOf(memo);
    return text ? text->text(0, text->characterCount()) : QStringLiteral("<no text interface>");
}

qsizetype AccessibleLength(TMemo& memo) {
    QAccessibleTextInterface* text = AccessibleTextOf(memo);
    return text ? text->characterCount() : -1;
}
