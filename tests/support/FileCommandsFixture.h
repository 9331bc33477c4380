#pragma once

// The main window's file commands, run as a user runs them: a click on the command's button
// while the user's dialog steps play from a timer, and a load of one file.

#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "TestFolder.h"

#include <QAbstractButton>
#include <QString>
#include <QtTest>

inline const QString OverwriteText =
    QStringLiteral("Die angegebene Datei existiert bereits. Soll sie überschrieben werden?");

class FileCommandsFixture : protected MainWindowFixture, protected TestFolder {
protected:
    // Clicks a file command's button; the user plays their steps while it runs. Returns when the
    // command has ended, with every step played and no window left that nobody expected.
    void Click(QAbstractButton* button, DialogUser& user) {
        QTest::mouseClick(button, Qt::LeftButton);
        // The click runs the whole command, dialogs and boxes included, before it returns.
        QCOMPARE(user.Finish(), QString());
    }

    void Load(const QString& path) {
        DialogUser user;
        user.Then(Choose(path));
        Click(form_->LoadBtn, user);
    }
};
