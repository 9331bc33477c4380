#pragma once

// What the pane's benchmarks share: a clock, the median of a few presses, and the pane driven
// as a user drives it (a key pressed and released, the result painted).

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <vector>

inline double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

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
