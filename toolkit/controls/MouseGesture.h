#pragma once

#include <QBasicTimer>
#include <QPoint>

#include <cstddef>
#include <string>

class QObject;
class QTimerEvent;

// What the mouse is doing in the view: a press selecting by characters, words or lines until its
// release, or a press into the selection that may become a drag; the pane scrolling while the
// pointer is held beyond its edge; and where a drag over it would drop.
class MouseGesture {
public:
    enum class Unit { Characters, Words, Lines };

    // Whether a press at point is the third click of a triple click: soon after a double click
    // and near it. The double click is forgotten either way.
    bool TakeTripleClick(QPoint point);
    void NoteDoubleClick(QPoint point);
    // Selecting from a press on, by unit; a triple click or a double click selected start..end.
    void BeginSelecting(Unit unit, std::size_t start = 0, std::size_t end = 0);

    // Scrolls the pane through timer events to receiver while the pointer is outside it.
    void FollowPointer(QObject* receiver, bool outside);
    void StopScrolling() { scrollTimer_.stop(); }
    bool IsScrollTick(const QTimerEvent& event) const;

    bool selecting = false;
    Unit unit = Unit::Characters;
    // What the double or triple click selected, which a drag from it extends.
    std::size_t start = 0;
    std::size_t end = 0;
    // A press into the selection: a drag once the pointer goes far enough from pressPoint.
    bool dragCandidate = false;
    QPoint pressPoint;
    QPoint lastPoint;
    // Whether the view's own drag was dropped into the view itself, which moved the text.
    bool movedByOwnDrop = false;
    // Where a drag over the view would drop, drawn as a caret (npos: none).
    std::size_t dropCaret = std::string::npos;

private:
    qint64 lastDoubleClick_ = -1;
    QPoint lastDoubleClickPoint_;
    QBasicTimer scrollTimer_;
};
