#pragma once

// What the dialog tests share: the filter and options the form gives the file dialogs, and the
// folders they browse, one of files named as DOS and Linux programs name them, one of files of
// known sizes and dates for the detail view.

#include "Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

namespace dialogs_fixture {

inline const QString Filter =
    QStringLiteral("Textdateien|*.txt; *.doc; *.me; *.dok|Alle Dateien|*.*");

inline void Configure(TFileDialog& dialog) {
    dialog.setProperty("Filter", Filter);
    dialog.setProperty("Options", "ofHideReadOnly|ofEnableSizing");
    dialog.setProperty("DefaultExt", "*.txt");
}

// Writes a file of `size` bytes last changed at `changed` (local time).
inline void MakeFile(const QString& path, qint64 size, const QDateTime& changed) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
    QVERIFY(file.setFileTime(changed, QFileDevice::FileModificationTime));
}

// The two folders, made by a test class's initTestCase as far as its tests browse them.
class DialogFolders {
protected:
    // Files named as DOS and Linux programs name them, and a folder among them.
    QTemporaryDir tmp_;
    QString At(const QString& name) const { return tmp_.filePath(name); }

    // Files of known sizes and dates for the detail view: by name, by size and by date they
    // come in three different orders.
    QTemporaryDir details_;

    // Fills tmp_.
    void MakeNamedFiles() {
        QVERIFY(tmp_.isValid());
        for (const char* name : {"README.TXT", "brief.txt", "BRIEF.DOK", "Notiz.Me", "bericht.doc",
                                 "daten.csv", "LIESMICH"}) {
            QFile file(At(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(tmp_.path()).mkdir("ordner"));
    }

    // Fills details_.
    void MakeDetailFiles() {
        QVERIFY(details_.isValid());
        MakeFile(details_.filePath("alt.txt"), 2'000'000, QDateTime({1999, 2, 1}, {8, 5}));
        MakeFile(details_.filePath("brief.txt"), 7270, QDateTime({2026, 12, 24}, {13, 7}));
        MakeFile(details_.filePath("kurz.txt"), 10, QDateTime({2005, 6, 30}, {23, 59}));
        QVERIFY(QDir(details_.path()).mkdir("ordner"));
    }
};

} // namespace dialogs_fixture
