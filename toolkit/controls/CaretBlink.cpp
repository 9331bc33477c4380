/*
 * Runs the caret's blink on one timer, whose ticks the receiver must pass to Toggle.
 */
#include "CaretBlink.h"

#include <QApplication>
#include <QTimerEvent>

void CaretBlink::Restart(QObject* receiver, bool focused) {
    shown_ = true;
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers both phases: 1000 ms ticks every 500.
    if (focused && flash > 0)
        timer_.start(flash / 2, receiver);
    else
        timer_.stop();
}

void CaretBlink::Hide() {
    timer_.stop();
    shown_ = false;
}

bool CaretBlink::Toggle(const QTimerEvent& event) {
    if (event.timerId() != timer_.timerId()) return false;
    shown_ = !shown_;
    return true;
}
