#pragma once

// Playing the user's part on the modal windows a command opens: the file dialogs and message
// boxes are filled in and answered from a timer while the command waits on them, one planned
// step per window in the order the windows appear.

#include "FileDialogDriver.h"
#include "MessageBoxSeen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

inline QString Describe(QWidget* widget) {
    if (auto* box = qobject_cast<QMessageBox*>(widget))
        return QStringLiteral("box \"%1\": %2").arg(box->windowTitle(), box->text());
    if (qobject_cast<QFileDialog*>(widget)) return QStringLiteral("file dialog");
    return QString::fromLatin1(widget->metaObject()->className());
}

// One modal window the user meets during a command, and what they do there.
using DialogStep = std::function<void(QWidget*)>;

// Plays its steps on the modal windows that appear while it lives. A window with no step left
// for it is noted and cancelled at once, and so is whatever a step leaves open, so a failed
// check never leaves the test waiting on a dialog. Without any step it simply cancels every
// dialog, for tests that only press keys which may reach a file command.
class DialogUser {
public:
    DialogUser() {
        QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
        poll_.start(10);
    }
    DialogUser(const DialogUser&) = delete;
    DialogUser& operator=(const DialogUser&) = delete;

    DialogUser& Then(DialogStep step) {
        steps_.push_back(std::move(step));
        return *this;
    }

    // Lets the windows of later commands alone.
    void Leave() { poll_.stop(); }

    int StepsLeft() const { return int(steps_.size()); }
    // The windows no step was meant for.
    const QStringList& Unexpected() const { return unexpected_; }
    bool Done() const { return steps_.empty() && !busy_ && !QApplication::activeModalWidget(); }

    // Stops playing and tells what went otherwise than planned: steps never played, windows no
    // step was meant for, windows a step left open and windows still open, one after the other.
    // Empty when the command met exactly the planned windows and every step closed its window.
    QString Finish() {
        Leave();
        QStringList problems;
        if (!steps_.empty()) problems << QStringLiteral("%1 steps not played").arg(steps_.size());
        for (const QString& window : unexpected_)
            problems << QStringLiteral("unexpected %1").arg(window);
        for (const QString& window : leftOpen_)
            problems << QStringLiteral("left open by its step: %1").arg(window);
        if (QWidget* modal = QApplication::activeModalWidget())
            problems << QStringLiteral("still open: %1").arg(Describe(modal));
        return problems.join(QStringLiteral("; "));
    }

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (busy_ || !modal || !modal->isVisible() || modal->property("zwPlayed").toBool()) return;
        busy_ = true;
        modal->setProperty("zwPlayed", true);
        QPointer<QWidget> shown = modal;
        if (steps_.empty()) {
            unexpected_ << Describe(modal);
        } else {
            const DialogStep step = std::move(steps_.front());
            steps_.pop_front();
            step(modal);
            // Buttons answer keys with an animated click, a moment later; the limit only ends
            // a hang.
            if (!QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, 60000) && shown)
                leftOpen_ << Describe(shown);
        }
        if (shown && shown->isVisible())
            if (auto* dialog = qobject_cast<QDialog*>(shown.data())) dialog->reject();
        busy_ = false;
    }

    QTimer poll_;
    std::deque<DialogStep> steps_;
    QStringList unexpected_;
    QStringList leftOpen_;
    bool busy_ = false;
};

template <class W> DialogStep In(std::function<void(W*)> act, const char* expected) {
    return [act, expected](QWidget* widget) {
        auto* window = qobject_cast<W*>(widget);
        QVERIFY2(window, qPrintable(QStringLiteral("%1 was expected, not %2")
                                        .arg(QLatin1String(expected), Describe(widget))));
        act(window);
    };
}

inline DialogStep InFileDialog(std::function<void(QFileDialog*)> act) {
    return In<QFileDialog>(std::move(act), "a file dialog");
}

inline DialogStep InBox(std::function<void(QMessageBox*)> act) {
    return In<QMessageBox>(std::move(act), "a message box");
}

// Types `path` into the file dialog and confirms it.
inline DialogStep Choose(const QString& path) {
    return InFileDialog([path](QFileDialog* dialog) {
        TypeName(dialog, path);
        Confirm(dialog);
    });
}

// Takes the name the dialog proposes, noting the folder and name it showed.
inline DialogStep TakeProposed(QString* proposed = nullptr) {
    return InFileDialog([proposed](QFileDialog* dialog) {
        if (proposed)
            *proposed = QDir(dialog->directory().absolutePath()).filePath(NameEdit(dialog)->text());
        Confirm(dialog);
    });
}

// Cancels the file dialog, after `look` has noted what it shows.
inline DialogStep Cancel(std::function<void(QFileDialog*)> look = {}) {
    return InFileDialog([look](QFileDialog* dialog) {
        if (look) look(dialog);
        dialog->reject();
    });
}

// Answers a message box as the user would: "Enter", "Escape", "close" (the close box), "OK"
// (the standard button), "click <button text>", "Alt+<letter>" or a letter key alone ("J").
inline void Press(QMessageBox* box, const QString& how) {
    Focus(box->defaultButton() ? box->defaultButton() : box->buttons().constFirst());
    const auto letter = [&how](int at) {
        return Qt::Key(Qt::Key_A + (how.at(at).toLatin1() - 'A'));
    };
    if (how == "Enter") {
        QTest::keyClick(box, Qt::Key_Return);
    } else if (how == "Escape") {
        QTest::keyClick(box, Qt::Key_Escape);
    } else if (how == "close") {
        box->close();
    } else if (how == "OK") {
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        QVERIFY2(ok, qPrintable("no OK button on " + Describe(box)));
        QTest::mouseClick(ok, Qt::LeftButton);
    } else if (how.startsWith("click ")) {
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == how.mid(6)) chosen = button;
        QVERIFY2(chosen, qPrintable("no button \"" + how.mid(6) + "\" on " + Describe(box)));
        QTest::mouseClick(chosen, Qt::LeftButton);
    } else if (how.size() == 5 && how.startsWith("Alt+") && how.at(4).isUpper()) {
        QTest::keyClick(box, letter(4), Qt::AltModifier);
    } else if (how.size() == 1 && how.at(0).isUpper()) {
        QTest::keyClick(box, letter(0));
    } else {
        QFAIL(qPrintable("no such answer: " + how));
    }
}

// Answers the message box with `how` (see Press), noting first what it shows.
inline DialogStep Answer(const QString& how, BoxSeen* seen = nullptr) {
    return InBox([how, seen](QMessageBox* box) {
        if (seen) *seen = Look(box);
        Press(box, how);
    });
}
