#pragma once

#include <QBasicTimer>

class QObject;
class QTimerEvent;

// The caret's blinking: shown at once after it moved, then off and on at the desktop's flash
// time while the view has the focus, and hidden without it.
class CaretBlink {
public:
    // Shows the caret and, when focused, blinks it through timer events sent to receiver.
    void Restart(QObject* receiver, bool focused);
    void Hide();
    // Whether the event is the blink's; then the caret shows or hides.
    bool Toggle(const QTimerEvent& event);
    bool Shown() const { return shown_; }

private:
    QBasicTimer timer_;
    bool shown_ = true;
};
