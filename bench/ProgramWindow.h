#pragma once

// The program's own window in a benchmark, set up as the program starts it, and its file
// commands driven as a user drives them: the real dialogs and questions answered from a timer.

#include "Application.h"
#include "ChildRuns.h"
#include "DosToWin.h"
#include "FigureTable.h"
#include "FileReferences.h"
#include "Memo.h"
#include "ModalDriver.h"
#include "PaneDriving.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// No screen is needed to measure the window, and Qt wants a private runtime folder; children
// inherit both.
inline void UseOffscreenScreen(const QByteArray& runtimeFolder = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!runtimeFolder.isEmpty() && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtimeFolder);
}

// The path of the file `name` in `folder`, as the system spells it.
inline std::string PathIn(const QTemporaryDir& folder, const char* name) {
    return QFile::encodeName(folder.filePath(QString::fromLatin1(name))).toStdString();
}

// Lets the idle work a command left (counting rows) run out, so that memory is taken at rest.
inline void Settle(TMemo& memo) {
    const double until = Now() + 60;
    while (memo.Counting() && Now() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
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

// The window's load of `file` with the first paint after it; false, told on stderr under the
// benchmark's name `bench`, where the window could not load it.
inline bool LoadAndPaint(ProgramWindow& window, const QString& file, const char* bench) {
    try {
        window.Form().LoadFile(file);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: the window did not load the text: %s\n", bench, error.what());
        return false;
    }
    Paint(window.Memo());
    return true;
}

// Whether the pane holds exactly `bytes`, compared piece by piece where they lie: a whole view of
// a large text would first join its pieces, and change what the steps measured next meet.
inline bool PaneHolds(TMemo& memo, std::string_view bytes) {
    std::size_t at = 0;
    for (const std::string_view piece : memo.Document().Pieces()) {
        if (piece.size() > bytes.size() - at || piece != bytes.substr(at, piece.size()))
            return false;
        at += piece.size();
    }
    return at == bytes.size();
}

// "Text speichern" over the file last loaded: the file the dialog proposes is confirmed and the
// question whether to replace it answered "&Ja", `beforeAnswer` (untimed) just before. Returns
// the seconds from the answer to the end of the command, which is what the save itself costs;
// nothing, and `problem` says why, when the dialogs went otherwise than so.
inline std::optional<double> SaveOverLoadedFile(TForm1& form, const QString& loaded,
                                                std::string& problem,
                                                const std::function<void()>& beforeAnswer = {}) {
    QString proposed;
    double answered = 0;
    bool clicked = false;
    DialogUser user;
    user.Then(TakeProposed(&proposed)).Then(InBox([&](QMessageBox* box) {
        QAbstractButton* yes = nullptr;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("&Ja")) yes = button;
        if (!yes) return;
        // The box has the keyboard before the clock starts: what is timed is the click and what
        // the program does after it.
        Focus(yes);
        if (beforeAnswer) beforeAnswer();
        answered = Now();
        QTest::mouseClick(yes, Qt::LeftButton);
        clicked = true;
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
    if (!clicked) {
        problem = "the question whether to replace the file has no button \"&Ja\"";
        return std::nullopt;
    }
    return done - answered;
}

struct SaveTimes {
    double save;     // the window's save, from the answer to the end
    double replace;  // the same safe replacement of a file of the same size, done by hand
    double writeNew; // write()+fsync of a new file
};

// The rounds of the save beside its references: each of the three goes first once.
constexpr int SaveRounds = 3;

// The window's save over the loaded file beside its two references, SaveRounds times, the order
// turned round from round to round, so that all three meet the disk and the page cache alike and
// none is always first. The references run in a fresh helper process each, spawned as a shell
// would start it, on the bytes the window's first save left in the loaded file: the pane's.
// Each is readied for alike (see ReadyForWrite). `replaceTarget` must exist with the text's
// size; `newTarget` is made anew. The first round begins with the window's save.
inline std::optional<std::vector<SaveTimes>>
SaveBesideReferences(TForm1& form, const QString& loaded, const std::string& replaceTarget,
                     const std::string& newTarget, std::string& problem) {
    TMemo& memo = *form.Memo1;
    const std::size_t size = memo.TextLength();
    const std::string saved = QFile::encodeName(loaded).toStdString();
    std::vector<SaveTimes> rounds(SaveRounds);
    for (std::size_t round = 0; round < rounds.size(); ++round) {
        SaveTimes& times = rounds[round];
        const auto reference = [&](const char* kind, const std::string& target, double& into) {
            const std::optional<double> seconds = TimeReference({kind, saved, target}, problem);
            if (seconds) into = *seconds;
            return seconds.has_value();
        };
        const std::array<std::function<bool()>, 3> steps = {
            [&] {
                const std::optional<double> saveTime =
                    SaveOverLoadedFile(form, loaded, problem, [size] { ReadyForWrite(size); });
                if (saveTime) times.save = *saveTime;
                return saveTime.has_value();
            },
            [&] { return reference("replace", replaceTarget, times.replace); },
            [&] { return reference("write-new", newTarget, times.writeNew); }};
        for (std::size_t step = 0; step < steps.size(); ++step)
            if (!steps[(step + round) % steps.size()]()) return std::nullopt;
    }
    return rounds;
}

// The rounds as "name value" lines for the parent: save.1, replace.1, writeNew.1, save.2, ...
inline void ReportSaveRounds(const std::vector<SaveTimes>& rounds) {
    for (std::size_t round = 0; round < rounds.size(); ++round) {
        const std::string number = std::to_string(round + 1);
        Report(("save." + number).c_str(), rounds[round].save);
        Report(("replace." + number).c_str(), rounds[round].replace);
        Report(("writeNew." + number).c_str(), rounds[round].writeNew);
    }
}

// The names ReportSaveRounds gives, for GatherRun.
inline std::vector<std::string> SaveRoundNames() {
    std::vector<std::string> names;
    for (int round = 1; round <= SaveRounds; ++round)
        for (const char* name : {"save.", "replace.", "writeNew."})
            names.push_back(name + std::to_string(round));
    return names;
}

// Every round's value of `name` ("save", "replace" or "writeNew") from every run.
inline std::vector<double> AllRounds(Series& series, const std::string& name) {
    std::vector<double> values;
    for (int round = 1; round <= SaveRounds; ++round) {
        const std::vector<double>& some = series[name + "." + std::to_string(round)];
        values.insert(values.end(), some.begin(), some.end());
    }
    return values;
}
