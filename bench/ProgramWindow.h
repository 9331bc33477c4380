#pragma once

// The program's own window in a benchmark, set up as the program starts it, and its file
// commands driven as a user drives them: the real dialogs and questions answered from a timer.

#include "Application.h"
#include "DosToWin.h"
#include "FigureTable.h"
#include "Memo.h"
#include "ModalDriver.h"
#include "PaneDriving.h"

#include <QApplication>
#include <QTest>

#include <optional>
#include <string>

// No screen is needed to measure the window, and Qt wants a private runtime folder; children
// inherit both.
inline void UseOffscreenScreen(const QByteArray& runtimeFolder = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!runtimeFolder.isEmpty() && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtimeFolder);
}

// Qt's application, the program's application object and its shown main window, Form1.
class ProgramWindow {
public:
    ProgramWindow() : qt_(argc_, argv_) {
        Application->Initialize();
        Application->SetTitle(QStringLiteral("Zeichwandel"));
        Application->CreateForm(Form1);
        Form1->Show();
        (void)QTest::qWaitForWindowActive(Form1);
        Memo().setFocus();
        Paint(Memo());
    }

    TForm1& Form() { return *Form1; }
    TMemo& Memo() { return *Form1->Memo1; }

private:
    int argc_ = 1;
    char name_[16] = "bench";
    char* argv_[2] = {name_, nullptr};
    QApplication qt_;
    TApplication application_;
};

// "Text speichern" over the file last loaded: the file the dialog proposes is confirmed and the
// question whether to replace it answered "&Ja". Returns the seconds from the answer to the
// end of the command, which is what the save itself costs; nothing, and `problem` says why,
// when the dialogs went otherwise than so.
inline std::optional<double> SaveOverLoadedFile(TForm1& form, const QString& loaded,
                                                std::string& problem) {
    QString proposed;
    double answered = 0;
    DialogUser user;
    user.Then(TakeProposed(&proposed)).Then(InBox([&answered](QMessageBox* box) {
        answered = Now();
        Press(box, QStringLiteral("click &Ja"));
    }));
    form.SaveBtnClick(nullptr);
    const double done = Now();
    const QString dialogs = user.Finish();
    if (!dialogs.isEmpty()) {
        problem = "the save's dialogs: " + dialogs.toStdString();
        return std::nullopt;
    }
    if (proposed != loaded) {
        problem = "the save dialog proposed " + proposed.toStdString();
        return std::nullopt;
    }
    return done - answered;
}
