#pragma once

// A fresh, empty folder for each test function and data row, all of them under one temporary
// folder that lives as long as the test object. The tree is open to an unprivileged user, for
// tests that run file calls as another user. A test class inherits it next to QObject and calls
// MakeTestFolder from init and TidyTestFolder from cleanup.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestFolder {
protected:
    // Makes the current test's folder, with `mode`.
    void MakeTestFolder(mode_t mode = 0755) {
        QVERIFY(tmp_.isValid());
        ChangeMode(tmp_.path(), 0755);
        dir_ = tmp_.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u'_' +
                             QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
        QVERIFY(QDir().mkpath(dir_));
        ChangeMode(dir_, mode);
    }

    // Folders a test made read-only must be removable again.
    void TidyTestFolder() {
        if (dir_.isEmpty()) return;
        for (const QString& sub : QDir(dir_).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            ChangeMode(At(sub), 0755);
        ChangeMode(dir_, 0755);
    }

    QString At(const QString& name) const { return dir_ + u'/' + name; }

    QString dir_; // the current test's folder

private:
    static void ChangeMode(const QString& path, mode_t mode) {
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }

    QTemporaryDir tmp_;
};
