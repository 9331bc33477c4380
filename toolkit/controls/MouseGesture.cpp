/*
 * Tells a triple click by its time and distance from the last double click, and runs a repeating
 * timer while the pointer is outside the pane. NoteDoubleClick has to come before the press that
 * TakeTripleClick tests.
 */
#include "MouseGesture.h"

#include <QApplication>
#include <QDateTime>
#include <QStyleHints>
#include <QTimerEvent>

namespace {

// How often the pane scrolls by a row while the pointer is held beyond its edge.
constexpr int ScrollMilliseconds = 50;

} // namespace

bool MouseGesture::TakeTripleClick(QPoint point) {
    const bool triple =
        lastDoubleClick_ >= 0 &&
        QDateTime::currentMSecsSinceEpoch() - lastDoubleClick_ <
            QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
        (point - lastDoubleClickPoint_).manhattanLength() < QApplication::startDragDistance();
    // Cleared on success too, so a quick fourth click is not taken for another triple.
    lastDoubleClick_ = -1;
    return triple;
}

void MouseGesture::NoteDoubleClick(QPoint point) {
    lastDoubleClick_ = QDateTime::currentMSecsSinceEpoch();
    lastDoubleClickPoint_ = point;
}

void MouseGesture::BeginSelecting(Unit by, std::size_t from, std::size_t to) {
    selecting = true;
    unit = by;
    start = from;
    end = to;
}

void MouseGesture::FollowPointer(QObject* receiver, bool outside) {
    // Restarting a running timer on every pointer move would keep putting off its next tick.
    if (outside && !scrollTimer_.isActive()) scrollTimer_.start(ScrollMilliseconds, receiver);
    if (!outside) scrollTimer_.stop();
}

bool MouseGesture::IsScrollTick(const QTimerEvent& event) const {
    return event.timerId() == scrollTimer_.timerId();
}
