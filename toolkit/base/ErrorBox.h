#pragma once

#include <QString>

#include <exception>

class QWidget;

// Whom the error box and the program's dialogs belong to. The application object is the one
// owner and installs itself while it lives, so the units below it show errors and dialogs without
// knowing it.
class ErrorBoxOwner {
public:
    // The window error boxes and dialogs are modal to; null while there is none.
    virtual QWidget* MainWindow() const = 0;
    // The caption of every error box.
    virtual QString Title() const = 0;

    // The owner in place, or null; Install(nullptr) removes it.
    static void Install(ErrorBoxOwner* owner);
    static ErrorBoxOwner* Installed();

protected:
    virtual ~ErrorBoxOwner() = default;
};

// The error box: caption `title`, error icon, one OK button, the message with a full stop, modal
// to `parent`. It comes up also when memory ran out: it uses the memory reserve (MemoryReserve.h),
// given back while it is up.
void ShowErrorBox(const std::exception& error, const QString& title, QWidget* parent);

// Makes the error box ready to come up without memory of its own: takes the memory reserve and
// looks up the error picture once. Call once Qt's application is there.
void PrepareErrorBox();

// What the error box says for `error`: its message, or in German that memory ran out.
QString ErrorMessage(const std::exception& error);

// The text the error box shows for `message`: a "." is added when the message is not empty and
// its last character sorts after ".".
QString ErrorBoxText(const QString& message);

// The window a dialog belongs to, modal over it and kept in front of it: the owner's main window.
// Without an owner (test programs) the active window takes its place.
QWidget* DialogParent();
