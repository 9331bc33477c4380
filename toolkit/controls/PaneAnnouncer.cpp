#include "PaneAnnouncer.h"

#include "ByteView.h"
#include "ShownText.h"

#include <QAccessible>

#include <algorithm>
#include <new>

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

void PaneAnnouncer::CaptureRemoval(std::size_t position, std::size_t count) {
    ForgetCapture();
    const ByteDocument& document = view_.Document();
    // Nothing is kept for a step already told as a whole.
    if (count == 0 || count > AnnouncedCharacters || (document.InStep() && announceWhole_) ||
        !Listened())
        return;
    captured_ = document.Bytes(position, count);
    capturedAt_ = position;
}

void PaneAnnouncer::ForgetCapture() {
    captured_.clear();
    capturedAt_ = std::string::npos;
}

void PaneAnnouncer::TellChange(const ByteDocument::Change& change) {
    try {
        TellOrKeep(change);
    } catch (const std::bad_alloc&) {
        announcements_.clear();
        shownLength_ = shown_text::Length(view_.Document());
    }
}

void PaneAnnouncer::TellOrKeep(const ByteDocument::Change& change) {
    const ByteDocument& document = view_.Document();
    const std::size_t lengthBefore = shownLength_;
    shownLength_ = shown_text::Length(document);
    const bool inStep = document.InStep();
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
    ForgetCapture();
    if (!Listened() || (inStep && announceWhole_)) return;

    const std::size_t from = shown_text::OffsetOf(document, change.position);
    const std::size_t insertedEnd =
        shown_text::OffsetOf(document, change.position + change.inserted);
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
            TellWholeText(lengthBefore);
        }
        return;
    }
    Announcement announcement;
    announcement.position = static_cast<int>(from);
    // Where the bytes were not kept (too many, or no memory for them), the reader gets their
    // length, as Qt's own text fields tell it.
    announcement.removed = captured ? shown_text::FromBytes(removedBytes)
                                    : QString(static_cast<qsizetype>(removed), QChar());
    announcement.inserted = shown_text::Text(document, from, insertedEnd);
    announcements_.push_back(std::move(announcement));
    if (!inStep) SendAnnouncements();
}

void PaneAnnouncer::TellStepEnd() {
    if (!stepAnnounced_) return;
    stepAnnounced_ = false;
    if (announceWhole_ && Listened()) TellWholeText(lengthBeforeStep_);
    announceWhole_ = false;
    SendAnnouncements();
}

void PaneAnnouncer::TellWholeText(std::size_t lengthBefore) {
    const ByteDocument& document = view_.Document();
    const std::size_t length = shown_text::Length(document);
    const bool handedOver = lengthBefore <= WholeTextCharacters && length <= WholeTextCharacters;
    QAccessibleTextUpdateEvent updated(
        &view_, 0, handedOver ? QString(static_cast<qsizetype>(lengthBefore), QChar()) : QString(),
        handedOver ? shown_text::Text(document, 0, length) : QString());
    Tell(updated);
    announcements_.clear();
    pendingCharacters_ = 0;
    // The accessibility bus carries no text change without its text, so a reader would not
    // learn of this one at all; told where the caret stands, it reads anew from there.
    if (!handedOver) {
        announcedCaret_ = -1;
        TellCaret();
    }
}

void PaneAnnouncer::SendAnnouncements() {
    for (const Announcement& announcement : announcements_) {
        if (announcement.removed.isEmpty()) {
            QAccessibleTextInsertEvent inserted(&view_, announcement.position,
                                                announcement.inserted);
            Tell(inserted);
        } else if (announcement.inserted.isEmpty()) {
            QAccessibleTextRemoveEvent removed(&view_, announcement.position, announcement.removed);
            Tell(removed);
        } else {
            QAccessibleTextUpdateEvent updated(&view_, announcement.position, announcement.removed,
                                               announcement.inserted);
            Tell(updated);
        }
    }
    announcements_.clear();
    pendingCharacters_ = 0;
}

void PaneAnnouncer::TellCaret() {
    const ByteDocument& document = view_.Document();
    // Within a step the caret is told at its end, after the text's changes.
    if (document.InStep() || !Listened()) return;
    const auto offset = [&document](std::size_t position) {
        return static_cast<int>(shown_text::OffsetOf(document, position));
    };
    const int caret = offset(view_.Caret());
    const int start = offset(view_.SelectionStart());
    const int end = offset(view_.SelectionEnd());
    if (caret != announcedCaret_) {
        announcedCaret_ = caret;
        QAccessibleTextCursorEvent moved(&view_, caret);
        Tell(moved);
    }
    if (start != announcedSelectionStart_ || end != announcedSelectionEnd_) {
        announcedSelectionStart_ = start;
        announcedSelectionEnd_ = end;
        QAccessibleTextSelectionEvent selected(&view_, start, end);
        Tell(selected);
    }
}
