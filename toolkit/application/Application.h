#pragma once

#include "ErrorBox.h"

#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTranslator>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QApplication;
class QWidget;

// The application object: owns Qt's application and the program's windows, and is the owner of
// the error box while it lives.
// There is exactly one, reachable through the global `Application` while it lives.
class TApplication : public ErrorBoxOwner {
public:
    // The language of every text the window code shows.
    static constexpr const char* Language = "de";

    // What the desktop knows the program by; the program hands it over, the toolkit names none.
    struct Identity {
        QString DisplayName;
        // The desktop entry the task bar takes the name and icon from.
        QString DesktopId;
        // A resource path of the window icon.
        QString WindowIcon;
        QString FileVersion;
        QString ProductVersion;
    };

    // Creates Qt's application from the command line (main's argc must outlive the object).
    TApplication(int& argc, char** argv);
    // Uses a Qt application that already exists (test programs create their own).
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // German locale and Qt's German texts for standard buttons and context menus. Call once,
    // before the first window is created.
    void Initialize();

    // The program's name, version record and icon, given to Qt and so to the desktop. Call
    // before the first window is created.
    void SetIdentity(const Identity& identity);

    // The title names the program on the task bar and is the caption of every error box.
    void SetTitle(const QString& title);
    QString Title() const override;

    // Creates a window owned by the application; the first one becomes the main window, and
    // closing that one ends the event loop.
    template <class T> void CreateForm(T*& ref) {
        auto window = std::make_unique<T>();
        ref = window.get();
        AdoptForm(std::move(window), [&ref] { ref = nullptr; });
    }

    QWidget* MainWindow() const override;

    // Shows the main window and runs the event loop until the main window is closed.
    int Run();

    // The error box (ErrorBox.h) with caption Title(), modal to the main window.
    void HandleException(const std::exception& error);

    // The text the error box shows for `message` (ErrorBox.h).
    static QString ErrorBoxText(const QString& message);

private:
    void AdoptForm(std::unique_ptr<QWidget> window, std::function<void()> forget);

    std::unique_ptr<QApplication> ownedApp_;
    QTranslator qtTranslator_;
    // Where Qt keeps its own settings (the file dialog's history and view) while the program
    // runs; removed with the application object, so nothing carries over to the next run.
    QTemporaryDir qtSettingsDir_;
    QString title_;
    struct OwnedForm {
        std::unique_ptr<QWidget> window;
        std::function<void()> forget;
    };
    std::vector<OwnedForm> forms_;
    QPointer<QWidget> mainWindow_;
};

extern TApplication* Application;
