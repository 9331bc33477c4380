#pragma once

// The program's application object and a fresh main window for each test, set up the way the
// program starts them. A test class inherits it next to QObject and calls the four steps from
// its initTestCase, init, cleanup and cleanupTestCase slots.

#include "Application.h"
#include "DosToWin.h"

#include <QTest>

#include <memory>

class MainWindowFixture {
protected:
    void StartApplication() {
        application_ = std::make_unique<TApplication>();
        Application->Initialize();
        Application->SetTitle("Zeichwandel");
    }

    // Shows a new main window and waits until it has the keyboard, as a user finds it.
    void OpenWindow() {
        form_ = new TForm1;
        form_->Show();
        QVERIFY(QTest::qWaitForWindowActive(form_));
    }

    void CloseWindow() {
        delete form_;
        form_ = nullptr;
    }

    void EndApplication() { application_.reset(); }

    TForm1* form_ = nullptr;

private:
    std::unique_ptr<TApplication> application_;
};
