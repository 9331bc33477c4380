#pragma once

// The pane driven as a user drives it in the benchmarks: a key pressed and released, the result
// painted.

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

// Lets the pane do what the last command left it (layout, the posted paint) and renders one
// screen of it, which forces a paint even where the platform would defer it.
inline void Paint(QWidget& pane) {
    QApplication::processEvents();
    (void)pane.grab();
}

inline void Press(QWidget& pane, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&pane, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&pane, &release);
}
