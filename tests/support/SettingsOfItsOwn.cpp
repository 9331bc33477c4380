// Part of every QtTest program. Qt's file dialog keeps its history, its last folder and its view
// in the user's settings (~/.config/QtProject.conf) unless told otherwise: each test program
// keeps them in a folder of its own for as long as it runs, so that no test changes the user's
// files, and none sees what a test running beside it left there.

#include <QSettings>
#include <QTemporaryDir>

namespace {

struct SettingsOfItsOwn {
    SettingsOfItsOwn() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    }
    QTemporaryDir folder;
};

const SettingsOfItsOwn settings;

} // namespace
