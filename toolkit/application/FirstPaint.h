#pragma once

#include <QWidget>

#include <functional>

// Runs work once the window has been painted and the picture has reached the screen. Work that
// keeps the user waiting, such as reading a file named at start (under the wait cursor it sets
// itself), then waits in front of the window instead of a black or missing one. A window that is
// never painted (started minimized) runs the work after a while all the same. It runs once.
void AfterFirstPaint(QWidget& window, std::function<void()> work);
