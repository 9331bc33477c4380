// Ctrl+C, SIGTERM and SIGHUP stop the built file tool between files: the files before are
// converted, the ones after untouched, the summary says it was stopped, and the program then
// ends by that very signal, as a shell loop around it expects. The signal comes while the tool
// filters standard input, a FIFO into which nothing more is written than a letter.

#include "FileBytes.h"
#include "ProgramRun.h"
#include "SevenLetters.h"
#include "TestFolder.h"

#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

class FileToolSignalsTest : public QObject, public TestFolder {
    Q_OBJECT

private slots:
    void init() { MakeTestFolder(); }
    void cleanup() { TidyTestFolder(); }

    void stopsAfterTheCurrentFileAndEndsByTheSignal_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void stopsAfterTheCurrentFileAndEndsByTheSignal() {
        QFETCH(int, signal);
        PutFile(At("a.txt"), Bytes(DosLetters));
        PutFile(At("c.txt"), Bytes(DosLetters));
        const QByteArray fifo = QFile::encodeName(At("eingabe"));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        // Held open for writing (read and write, so that this open waits for no reader) until
        // the program has ended: its read of standard input, past the letter, can only wait.
        const int writer = ::open(fifo.constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(writer >= 0);
        ProgramStart start = InFolder(QFile::encodeName(dir_).toStdString(),
                                      {"--dos-nach-windows", "a.txt", "-", "c.txt"});
        start.inputPath = fifo.toStdString();
        ProgramEnd end;
        {
            RunningProgram program(start);
            QVERIFY(program.Started());
            QVERIFY2(program.WaitForErrors("a.txt: 7 Buchstaben umgewandelt.\n"),
                     program.ErrorsSoFar().c_str());
            // A letter through the filter: from then on standard input is the current file.
            QCOMPARE(::write(writer, "\x8E", 1), ssize_t(1));
            QVERIFY2(program.WaitForOutput("\xC4"), program.ErrorsSoFar().c_str());
            QCOMPARE(::kill(program.Pid(), signal), 0);
            end = program.Finish();
        }
        ::close(writer);
        QVERIFY2(end.signal == signal, end.Described().c_str());
        QCOMPARE(Bytes(end.err),
                 QByteArray("a.txt: 7 Buchstaben umgewandelt.\n"
                            "(Standardeingabe): Fehler: abgebrochen.\n"
                            "zeichwandel: abgebrochen; 1 Datei nicht bearbeitet.\n"
                            "zeichwandel: 1 Datei umgewandelt (7 Buchstaben), 0 unverändert, 1 "
                            "Fehler.\n"));
        QCOMPARE(Bytes(end.out), QByteArray("\xC4"));
        QCOMPARE(Content(At("a.txt")), Bytes(WinLetters));
        QCOMPARE(Content(At("c.txt")), Bytes(DosLetters));
        QCOMPARE(Entries(dir_), (QStringList{"a.txt", "c.txt", "eingabe"}));
    }
};

QTEST_APPLESS_MAIN(FileToolSignalsTest)
#include "FileTool_signals_test.moc"
