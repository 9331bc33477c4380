#pragma once

// The program's own window in a benchmark, set up as the program starts it, and its file
// commands driven as a user drives them: the real dialogs and questions answered from a timer.

#include "Application.h"
#include "DosToWin.h"
#include "FigureTable.h"
#include "FileReferences.h"
#include "Memo.h"
#include "ModalDriver.h"
#include "PaneDriving.h"

#include <QApplication>
#include <QTest>

#include <array>
#include <functional>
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

struct SaveTimes {
    double save;     // the window's save, from the answer to the end
    double replace;  // the same safe replacement of a file of the same size, done by hand
    double writeNew; // write()+fsync of a new file
};

// The window's save over the loaded file beside its two references on the pane's own bytes, in
// this process one right after the other, so that all three meet the disk and the page cache
// alike; `run` turns the order round from run to run, so that none is always first.
// `replaceTarget` must exist with the text's size; `newTarget` is made anew.
inline std::optional<SaveTimes> SaveBesideReferences(TForm1& form, const QString& loaded,
                                                     const std::string& replaceTarget,
                                                     const std::string& newTarget, int run,
                                                     std::string& problem) {
    TMemo& memo = *form.Memo1;
    SaveTimes times{};
    const std::array<std::function<bool()>, 3> steps = {
        [&] {
            const std::optional<double> saved = SaveOverLoadedFile(form, loaded, problem);
            if (saved) times.save = *saved;
            return saved.has_value();
        },
        [&] {
            const double start = Now();
            const bool replaced = ReplaceSafely(replaceTarget, memo.TextView());
            times.replace = Now() - start;
            if (!replaced) problem = "the replacement by hand failed";
            return replaced;
        },
        [&] {
            std::remove(newTarget.c_str());
            const double start = Now();
            const bool written = WriteNewSynced(newTarget, memo.TextView());
            times.writeNew = Now() - start;
            if (!written) problem = "write()+fsync failed";
            return written;
        }};
    for (std::size_t step = 0; step < steps.size(); ++step)
        if (!steps[(step + static_cast<std::size_t>(run)) % steps.size()]()) return std::nullopt;
    return times;
}
