#include "ByteView.h"

#include "ShownText.h"

#include <QAccessible>

#include <algorithm>
#include <new>

// ---------------------------------------------------------------------------------------------
// What screen readers are told of changes: each edit as the range it changed, counted in the
// characters shown (a break one "\n"), so that a reader's copy of the text stays the pane's.

namespace {

// Changes of more characters than this are told as one update of the whole text.
constexpr std::size_t AnnouncedCharacters = 64 * 1024;
// A step of more edits than this (a conversion's) is told as one update of the whole text.
constexpr std::size_t AnnouncementsPerStep = 8;
// Beyond this the whole text is not handed over: a reader is told that it changed and reads
// what it needs, as it would after opening the text.
constexpr std::size_t WholeTextCharacters = std::size_t{1} << 20;

// Who listens: the platform's bridge to screen readers, or else a handler installed in the
// program (a test's recorder, an inspecting tool). Qt serves such a handler only through the
// bridge; where the platform has none (offscreen), the view serves it itself.
QAccessible::UpdateHandler InstalledHandler() {
    const QAccessible::UpdateHandler handler = QAccessible::installUpdateHandler(nullptr);
    QAccessible::installUpdateHandler(handler);
    return handler;
}

bool Listened() {
    return QAccessible::isActive() || InstalledHandler() != nullptr;
}

void Tell(QAccessibleEvent& event) {
    if (QAccessible::isActive())
        QAccessible::updateAccessibility(&event);
    else if (const QAccessible::UpdateHandler handler = InstalledHandler())
        handler(&event);
}

} // namespace

void ByteView::CaptureRemoval(std::size_t position, std::size_t count) {
    captured_.clear();
    capturedAt_ = std::string::npos;
    // Nothing is kept for a step already told as a whole.
    if (count == 0 || count > AnnouncedCharacters || (document_.InStep() && announceWhole_) ||
        !Listened())
        return;
    captured_ = document_.Bytes(position, count);
    capturedAt_ = position;
}

void ByteView::CaptureAnyRemoval(std::size_t position, std::size_t count) noexcept {
    // Called while a failed edit is taken back too: short of memory, the reader hears the
    // length alone.
    try {
        CaptureRemoval(position, count);
    } catch (const std::bad_alloc&) {
        captured_.clear();
        capturedAt_ = std::string::npos;
    }
}

void ByteView::AnnounceChange(const ByteDocument::Change& change) {
    const std::size_t lengthBefore = shownLength_;
    shownLength_ = shown_text::Length(document_);
    const bool inStep = document_.InStep();
    if (inStep && !stepAnnounced_) {
        stepAnnounced_ = true;
        lengthBeforeStep_ = lengthBefore;
    }
    // The bytes kept before the edit hold those it removed (a conversion keeps a whole line and
    // changes a few bytes of it).
    const bool captured = capturedAt_ != std::string::npos && capturedAt_ <= change.position &&
                          change.position - capturedAt_ + change.removed <= captured_.size();
    const std::string removedBytes =
        captured ? captured_.substr(change.position - capturedAt_, change.removed) : std::string();
    captured_.clear();
    capturedAt_ = std::string::npos;
    if (!Listened() || (inStep && announceWhole_)) return;

    const std::size_t from = shown_text::OffsetOf(document_, change.position);
    const std::size_t insertedEnd =
        shown_text::OffsetOf(document_, change.position + change.inserted);
    const std::size_t inserted = insertedEnd - from;
    const std::size_t removed = lengthBefore + inserted - shownLength_;
    pendingCharacters_ += inserted + removed;
    if (inserted > AnnouncedCharacters || removed > AnnouncedCharacters ||
        (inStep && (announcements_.size() >= AnnouncementsPerStep ||
                    pendingCharacters_ > AnnouncedCharacters))) {
        announcements_.clear();
        if (inStep) {
            announceWhole_ = true;
        } else {
            AnnounceWholeText(lengthBefore);
        }
        return;
    }
    Announcement announcement;
    announcement.position = static_cast<int>(from);
    // Where the bytes were not kept (too many, or no memory for them), the reader gets their
    // length, as Qt's own text fields tell it.
    announcement.removed = captured ? shown_text::FromBytes(removedBytes)
                                    : QString(static_cast<qsizetype>(removed), QChar());
    announcement.inserted = shown_text::Text(document_, from, insertedEnd);
    announcements_.push_back(std::move(announcement));
    if (!inStep) SendAnnouncements();
}

void ByteView::AnnounceStepEnd() {
    if (!stepAnnounced_) return;
    stepAnnounced_ = false;
    if (announceWhole_ && Listened()) AnnounceWholeText(lengthBeforeStep_);
    announceWhole_ = false;
    SendAnnouncements();
}

void ByteView::AnnounceWholeText(std::size_t lengthBefore) {
    const std::size_t length = shown_text::Length(document_);
    const bool handedOver = lengthBefore <= WholeTextCharacters && length <= WholeTextCharacters;
    QAccessibleTextUpdateEvent updated(
        this, 0, handedOver ? QString(static_cast<qsizetype>(lengthBefore), QChar()) : QString(),
        handedOver ? shown_text::Text(document_, 0, length) : QString());
    Tell(updated);
    announcements_.clear();
    pendingCharacters_ = 0;
    // The accessibility bus carries no text change without its text, so a reader would not
    // learn of this one at all; told where the caret stands, it reads anew from there.
    if (!handedOver) {
        announcedCaret_ = -1;
        AnnounceCaret();
    }
}

void ByteView::SendAnnouncements() {
    for (const Announcement& announcement : announcements_) {
        if (announcement.removed.isEmpty()) {
            QAccessibleTextInsertEvent inserted(this, announcement.position, announcement.inserted);
            Tell(inserted);
        } else if (announcement.inserted.isEmpty()) {
            QAccessibleTextRemoveEvent removed(this, announcement.position, announcement.removed);
            Tell(removed);
        } else {
            QAccessibleTextUpdateEvent updated(this, announcement.position, announcement.removed,
                                               announcement.inserted);
            Tell(updated);
        }
    }
    announcements_.clear();
    pendingCharacters_ = 0;
}

void ByteView::AnnounceCaret() {
    // Within a step the caret is told at its end, after the text's changes.
    if (document_.InStep() || !Listened()) return;
    const auto offset = [this](std::size_t position) {
        return static_cast<int>(shown_text::OffsetOf(document_, position));
    };
    const int caret = offset(caret_);
    const int start = offset(SelectionStart());
    const int end = offset(SelectionEnd());
    if (caret != announcedCaret_) {
        announcedCaret_ = caret;
        QAccessibleTextCursorEvent moved(this, caret);
        Tell(moved);
    }
    if (start != announcedSelectionStart_ || end != announcedSelectionEnd_) {
        announcedSelectionStart_ = start;
        announcedSelectionEnd_ = end;
        QAccessibleTextSelectionEvent selected(this, start, end);
        Tell(selected);
    }
}
