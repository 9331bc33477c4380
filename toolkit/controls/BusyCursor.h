#pragma once

#include <QCursor>
#include <QGuiApplication>

// Shows the wait cursor over every window of the program while it lives, for a command that may
// take longer than a moment. The cursor comes back however the command ends, also when it throws,
// so an error box is never shown under a wait cursor.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
