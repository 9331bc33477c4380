#include "LoadablePath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

Q_DECLARE_METATYPE(PathTarget)

// The open dialog, the command line and a drop all ask this one question; a folder is told apart
// from nothing because a dropped folder is refused with a message while a missing name is not.
class LoadablePathTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    QString In(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QFile file(In("brief.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QFile empty(In("leer.txt"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        QVERIFY(QDir(dir_.path()).mkdir("ordner"));
        QVERIFY(::mkfifo(QFile::encodeName(In("fifo")).constData(), 0600) == 0);
        QVERIFY(QFile::link(In("brief.txt"), In("zur-datei")));
        QVERIFY(QFile::link(In("ordner"), In("zum-ordner")));
        QVERIFY(QFile::link(In("fehlt"), In("ins-leere")));
    }

    void whatAPathNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<PathTarget>("target");
        QTest::newRow("a file") << "brief.txt" << PathTarget::File;
        QTest::newRow("an empty file") << "leer.txt" << PathTarget::File;
        // The reader refuses a FIFO with a message instead of waiting for a writer.
        QTest::newRow("a FIFO") << "fifo" << PathTarget::File;
        QTest::newRow("a folder") << "ordner" << PathTarget::Folder;
        QTest::newRow("a link to a file") << "zur-datei" << PathTarget::File;
        QTest::newRow("a link to a folder") << "zum-ordner" << PathTarget::Folder;
        QTest::newRow("a dangling link") << "ins-leere" << PathTarget::Nothing;
        QTest::newRow("nothing") << "fehlt.txt" << PathTarget::Nothing;
    }

    void whatAPathNames() {
        QFETCH(QString, name);
        QFETCH(PathTarget, target);
        QCOMPARE(WhatPathNames(In(name)), target);
        QCOMPARE(NamesLoadableFile(In(name)), target == PathTarget::File);
    }

    void anEmptyNameNamesNothing() { QCOMPARE(WhatPathNames(QString()), PathTarget::Nothing); }
};

QTEST_GUILESS_MAIN(LoadablePathTest)
#include "LoadablePath_test.moc"
