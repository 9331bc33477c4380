#include "LoadablePath.h"

#include "ByteNamedFiles.h"
#include "FileNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string>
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

    // Names are asked about with their own bytes. Each lossy reading of the undecodable ones has
    // a file of its own here, which must not be taken for them.
    void namesAreTheirBytes_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<PathTarget>("target");
        QTest::newRow("a DOS Ä") << QByteArray("\x8E.TXT") << PathTarget::File;
        QTest::newRow("a folder with 0xFF") << QByteArray("ordner\xFF") << PathTarget::Folder;
        QTest::newRow("a line break") << QByteArray("a\nb") << PathTarget::File;
        QTest::newRow("0xFF, only its replacement is there")
            << QByteArray("weg\xFF") << PathTarget::Nothing;
        QTest::newRow("0x8E, only the name without it is there")
            << QByteArray("weg\x8E") << PathTarget::Nothing;
        // The system would read the name up to the NUL only: brief.txt.
        QTest::newRow("a NUL byte") << QByteArray("brief.txt\0.alt", 14) << PathTarget::Nothing;
    }
    void namesAreTheirBytes() {
        QFETCH(QByteArray, name);
        QFETCH(PathTarget, target);
        const std::string folder = dir_.path().toStdString() + '/';
        for (const char* present : {"\x8E.TXT", "a\nb", "weg\xEF\xBF\xBD", "weg"})
            PutNamedFile(folder + present, "da");
        ::mkdir((folder + "ordner\xFF").c_str(), 0755);
        const QString path = FileNameFromBytes(folder + std::string(name.constData(), name.size()));
        QCOMPARE(WhatPathNames(path), target);
    }
    void cleanupTestCase() { EmptyFolder(dir_.path().toStdString()); }

    void anEmptyNameNamesNothing() { QCOMPARE(WhatPathNames(QString()), PathTarget::Nothing); }
};

QTEST_GUILESS_MAIN(LoadablePathTest)
#include "LoadablePath_test.moc"
