// The built program's file tool as a script calls it: what each call leaves in the files, the
// lines on standard error and output, and the exit status: 0 when every file was converted or
// needed nothing, 1 when one failed (the others still done, in order), 2 for a call it cannot
// follow (nothing done).

#include "CommandLine.h"
#include "FileBytes.h"
#include "ParsedCommandLine.h"
#include "ProgramRun.h"
#include "SevenLetters.h"
#include "TestFolder.h"

#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Every letter, in both its cases, among bytes that stay, with each kind of line break.
const QByteArray DosText = Bytes("Gr\x81\xE1"
                                 "e aus M\x81nchen\r\n" +
                                 DosLetters + "\rEnde\n");
// Made from DosText, so the two always match letter for letter. Three letters in the words plus
// the seven of DosLetters give the 10 that the expected lines report for dos.txt and win.txt.
const QByteArray WinText = Bytes(DosToWindows(DosText.toStdString()));
// QByteArrayLiteral takes the length from the literal, so the zero byte and what follows it stay
// in; a QByteArray made from a plain char pointer would end at the zero.
const QByteArray PlainText = QByteArrayLiteral("nur ASCII\r\nund \x1A\x00 Bytes\n");
// A file that is one letter and nothing else; it brings out the singular "1 Buchstabe" in the
// lines.
const QByteArray OneLetter = "\x8E";
const QByteArray OneLetterWin = "\xC4";

// The files every test starts with, in this order; a folder and a FIFO lie beside them.
const QStringList FixtureNames = {"dos.txt", "win.txt", "plain.txt", "one.txt"};
// Goes with FixtureNames index by index; a file added to one list needs its text in the other and
// a place in every `after` list.
const QList<QByteArray> FixtureTexts = {DosText, WinText, PlainText, OneLetter};

std::vector<std::string> Names(const QStringList& words) {
    std::vector<std::string> names;
    for (const QString& word : words)
        names.push_back(word.toStdString());
    return names;
}

// lstat does not follow a symbolic link, so a link put in a file's place would show as a link. If
// the call fails, the zeroed struct goes back, and the checks for a FIFO or a folder then fail on
// its mode.
struct stat StatOf(const QString& path) {
    struct stat file {};
    ::lstat(QFile::encodeName(path).constData(), &file);
    return file;
}

} // namespace

// Each test runs the program once or more with Call on the files init() laid out, compares status
// and both outputs byte for byte, and mostly ends with ExpectFiles, which holds the folder against
// the state init() recorded in before_.
class FileToolStatusTest : public QObject, public TestFolder {
    Q_OBJECT

    ProgramEnd Call(const QStringList& words) {
        // The names are given relative to the test folder, so the expected lines can quote them
        // without a path.
        return RunProgram(InFolder(QFile::encodeName(dir_).toStdString(), Names(words)));
    }

    // The fixture files and when each was last written, a time long past, so that a write now
    // shows in it.
    QList<struct stat> before_;

    // Each fixture file holds `after`; one still holding its first text was not written at all.
    void ExpectFiles(const QList<QByteArray>& after) {
        for (qsizetype i = 0; i < FixtureNames.size(); ++i) {
            const QString path = At(FixtureNames[i]);
            // A failed check in here leaves only ExpectFiles, not the test that called it, though
            // the test still counts as failed; callers therefore put it last.
            QVERIFY2(Content(path) == after[i], qPrintable(FixtureNames[i]));
            // A file expected to change is done once its bytes match. After "--dos-nach-windows
            // dos.txt plain.txt", dos.txt stops here, while plain.txt goes on to the check that
            // nobody wrote it.
            if (after[i] != FixtureTexts[i]) continue;
            const struct stat now = StatOf(path);
            // The inode shows a file replaced by a new one of the same name, the modification time
            // one written in place; equal bytes alone would hide both.
            QVERIFY2(now.st_ino == before_[i].st_ino &&
                         now.st_mtim.tv_sec == before_[i].st_mtim.tv_sec &&
                         now.st_mtim.tv_nsec == before_[i].st_mtim.tv_nsec,
                     qPrintable(FixtureNames[i] + QStringLiteral(" was written")));
        }
        // Nothing beside them: no temporary file, no backup.
        QCOMPARE(Entries(dir_),
                 (QStringList{"dos.txt", "fifo", "one.txt", "ordner", "plain.txt", "win.txt"}));
        // The listing above compares names only; a regular file put in place of the FIFO would
        // pass it.
        QVERIFY(S_ISFIFO(StatOf(At("fifo")).st_mode));
        QVERIFY(S_ISDIR(StatOf(At("ordner")).st_mode));
    }

private slots:
    // Qt Test calls this before each data row too, so no row sees files converted by an earlier
    // one. If a check in here fails, the row's test is not run.
    void init() {
        MakeTestFolder();
        // One object serves all rows; entries left from the last one would shift the indexes that
        // ExpectFiles uses.
        before_.clear();
        // The first entry is the access time, the second the modification time, which is the one
        // compared later.
        const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
        for (qsizetype i = 0; i < FixtureNames.size(); ++i) {
            PutFile(At(FixtureNames[i]), FixtureTexts[i]);
            const QByteArray path = QFile::encodeName(At(FixtureNames[i]));
            QCOMPARE(::utimensat(AT_FDCWD, path.constData(), past, 0), 0);
            // Taken after the time is set: writing the file had given it the present time, and
            // before_ must hold the old one.
            before_.append(StatOf(At(FixtureNames[i])));
        }
        QCOMPARE(::mkfifo(QFile::encodeName(At("fifo")).constData(), 0644), 0);
        QVERIFY(QDir(dir_).mkdir("ordner"));
    }
    void cleanup() { TidyTestFolder(); }

    // `after` names the content of all four files, also those the call doesn't mention, so each
    // row shows as well that the others were left alone.
    void convertsEachFileAndReportsIt_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("errors");
        QTest::addColumn<QList<QByteArray>>("after"); // dos.txt, win.txt, plain.txt, one.txt
        using L = QStringList;
        using B = QList<QByteArray>;
        // 10 letters and 1 make the 11 of the summary; plain.txt counts as unchanged, which is no
        // failure, so the status is 0.
        QTest::newRow("to Windows, one file needing nothing")
            << L{"--dos-nach-windows", "dos.txt", "plain.txt", "one.txt"} << 0
            << QByteArray("dos.txt: 10 Buchstaben umgewandelt.\n"
                          "plain.txt: nichts umzuwandeln, unverändert.\n"
                          "one.txt: 1 Buchstabe umgewandelt.\n"
                          "zeichwandel: 2 Dateien umgewandelt (11 Buchstaben), 1 unverändert, 0 "
                          "Fehler.\n")
            << B{WinText, WinText, PlainText, OneLetterWin};
        // The direction stands between the names here and still holds for win.txt before it.
        QTest::newRow("to DOS; a DOS text has nothing for it")
            << L{"win.txt", "--windows-nach-dos", "dos.txt"} << 0
            << QByteArray("win.txt: 10 Buchstaben umgewandelt.\n"
                          "dos.txt: nichts umzuwandeln, unverändert.\n"
                          "zeichwandel: 1 Datei umgewandelt (10 Buchstaben), 1 unverändert, 0 "
                          "Fehler.\n")
            << B{DosText, DosText, PlainText, OneLetter};
        QTest::newRow("quiet, all fine")
            << L{"-q", "--dos-nach-windows", "dos.txt", "win.txt"} << 0 << QByteArray()
            << B{WinText, WinText, PlainText, OneLetter};
        // The failed file adds to the errors but not to the letters: 10 + 1 = 11 from the two
        // others, and status 1.
        QTest::newRow("one of three missing: the others still converted, in order")
            << L{"--dos-nach-windows", "dos.txt", "fehlt.txt", "one.txt"} << 1
            << QByteArray("dos.txt: 10 Buchstaben umgewandelt.\n"
                          "fehlt.txt: Fehler: nicht gefunden; unverändert.\n"
                          "one.txt: 1 Buchstabe umgewandelt.\n"
                          "zeichwandel: 2 Dateien umgewandelt (11 Buchstaben), 0 unverändert, 1 "
                          "Fehler.\n")
            << B{WinText, WinText, PlainText, OneLetterWin};
        QTest::newRow("a folder") << L{"--dos-nach-windows", "ordner", "one.txt"} << 1
                                  << QByteArray("ordner: Fehler: ein Ordner; unverändert.\n"
                                                "one.txt: 1 Buchstabe umgewandelt.\n"
                                                "zeichwandel: 1 Datei umgewandelt (1 Buchstabe), "
                                                "0 unverändert, 1 Fehler.\n")
                                  << B{DosText, WinText, PlainText, OneLetterWin};
        // Nobody writes into the FIFO: a program that opened it would wait for ever.
        QTest::newRow("a FIFO, without a writer")
            << L{"--windows-nach-dos", "fifo", "win.txt"} << 1
            << QByteArray("fifo: Fehler: keine gewöhnliche Datei (FIFO, Gerät oder Socket); "
                          "unverändert.\n"
                          "win.txt: 10 Buchstaben umgewandelt.\n"
                          "zeichwandel: 1 Datei umgewandelt (10 Buchstaben), 0 unverändert, 1 "
                          "Fehler.\n")
            << B{DosText, DosText, PlainText, OneLetter};
        // The system reports a path through a regular file with another error than a missing name,
        // yet the line must read the same.
        QTest::newRow("a name under a file")
            << L{"--dos-nach-windows", "dos.txt/x"} << 1
            << QByteArray("dos.txt/x: Fehler: nicht gefunden; "
                          "unverändert.\n"
                          "zeichwandel: 0 Dateien umgewandelt (0 "
                          "Buchstaben), 0 unverändert, 1 Fehler.\n")
            << FixtureTexts;
        // dos.txt is converted between the two failures without a line of its own, and the summary
        // is left out as well.
        QTest::newRow("quiet: only the failure")
            << L{"--leise", "--dos-nach-windows", "fehlt.txt", "dos.txt", "fifo"} << 1
            << QByteArray("fehlt.txt: Fehler: nicht gefunden; unverändert.\n"
                          "fifo: Fehler: keine gewöhnliche Datei (FIFO, Gerät oder Socket); "
                          "unverändert.\n")
            << B{WinText, WinText, PlainText, OneLetter};
    }

    void convertsEachFileAndReportsIt() {
        QFETCH(QStringList, words);
        QFETCH(int, status);
        QFETCH(QByteArray, errors);
        QFETCH(QList<QByteArray>, after);
        const ProgramEnd end = Call(words);
        QVERIFY2(end.exitCode == status, end.Described().c_str());
        QCOMPARE(Bytes(end.err), errors);
        // A conversion of files writes nothing on standard output, where a filter's text goes.
        QCOMPARE(Bytes(end.out), QByteArray());
        // Comes after the output checks, so a wrong line is reported before its effect on the
        // files.
        ExpectFiles(after);
    }

    // The probe's findings are its result, on standard output; failures and the summary are
    // told on standard error. It changes nothing.
    void probesWithoutChanging_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("errors");
        const QByteArray dosLine = "dos.txt: DOS => Windows 10 Buchstaben, Windows => DOS 0 "
                                   "Buchstaben; sieht nach DOS aus.\n";
        const QByteArray winLine = "win.txt: DOS => Windows 0 Buchstaben, Windows => DOS 10 "
                                   "Buchstaben; sieht nach Windows aus.\n";
        // The larger count gives the verdict: 10 against 0 is DOS, 0 against 10 is Windows, and 0
        // on both sides means no umlauts.
        QTest::newRow("every verdict but unclear")
            << QStringList{"dos.txt", "win.txt", "plain.txt"} << 0
            << dosLine + winLine +
                   "plain.txt: DOS => Windows 0 Buchstaben, Windows => DOS 0 Buchstaben; keine "
                   "Umlaute.\n"
            << QByteArray("zeichwandel: 3 Dateien geprüft: 1 nach DOS, 1 nach Windows, 1 ohne "
                          "Umlaute, 0 unklar, 0 Fehler.\n");
        // Only files that could be read count as "geprüft": two of four, with the other two as
        // errors. The two streams are captured apart, so their order relative to each other is not
        // checked.
        QTest::newRow("a missing file and a folder among them")
            << QStringList{"win.txt", "fehlt.txt", "dos.txt", "ordner"} << 1 << winLine + dosLine
            << QByteArray("fehlt.txt: Fehler: nicht gefunden; unverändert.\n"
                          "ordner: Fehler: ein Ordner; unverändert.\n"
                          "zeichwandel: 2 Dateien geprüft: 1 nach DOS, 1 nach Windows, 0 ohne "
                          "Umlaute, 0 unklar, 2 Fehler.\n");
    }

    void probesWithoutChanging() {
        QFETCH(QStringList, names);
        QFETCH(int, status);
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, errors);
        // Both spellings must give the same result, and the second run works on the files the
        // first one left, which is why they are checked after each.
        for (const QString& spelling : {QStringLiteral("--pruefen"), QStringLiteral("--probe")}) {
            const ProgramEnd end = Call(QStringList{spelling} + names);
            QVERIFY2(end.exitCode == status, end.Described().c_str());
            QCOMPARE(Bytes(end.out), output);
            QCOMPARE(Bytes(end.err), errors);
            ExpectFiles(FixtureTexts);
        }
    }

    void probeCallsATextUnclearWhereBothDirectionsFindAsMany() {
        // \x81 is a letter only for DOS => Windows and \xFC only for the other way, so the counts
        // are 1 and 1. Equal but not zero means "unklar", still with status 0. The new text
        // replaces a fixture, so ExpectFiles would not fit here.
        PutFile(At("one.txt"), "\x81 und \xFC");
        const ProgramEnd end = Call({"--pruefen", "one.txt"});
        QVERIFY2(end.exitCode == 0, end.Described().c_str());
        QCOMPARE(Bytes(end.out),
                 QByteArray(
                     "one.txt: DOS => Windows 1 Buchstabe, Windows => DOS 1 Buchstabe; unklar.\n"));
        QCOMPARE(Bytes(end.err), QByteArray("zeichwandel: 1 Datei geprüft: 0 nach DOS, 0 nach "
                                            "Windows, 0 ohne Umlaute, 1 unklar, 0 Fehler.\n"));
    }

    // A call it cannot follow does nothing at all: its German line, then the usage.
    void refusesAWrongCallBeforeTouchingAFile_data() {
        // The rows carry no expected text; the test takes it from ParseWords.
        QTest::addColumn<QStringList>("words");
        using L = QStringList;
        QTest::newRow("unknown option") << L{"--dos-nach-windows", "--bogus", "dos.txt"};
        QTest::newRow("both directions")
            << L{"--dos-nach-windows", "dos.txt", "--windows-nach-dos"};
        QTest::newRow("a direction and the probe") << L{"--probe", "--dos-nach-windows", "dos.txt"};
        QTest::newRow("a direction without names") << L{"--dos-nach-windows"};
        // The "--" ends the options but is no name itself, so this call has none.
        QTest::newRow("a direction with nothing after --") << L{"--windows-nach-dos", "--"};
        QTest::newRow("a Qt option with a file mode")
            << L{"-platform", "offscreen", "--dos-nach-windows", "dos.txt"};
        QTest::newRow("a display with the probe") << L{"--pruefen", "dos.txt", "-display", ":0"};
        QTest::newRow("quiet without a file mode") << L{"-q", "dos.txt"};
        QTest::newRow("several names without a mode") << L{"dos.txt", "one.txt"};
    }

    void refusesAWrongCallBeforeTouchingAFile() {
        QFETCH(QStringList, words);
        const ProgramEnd end = Call(words);
        QVERIFY2(end.exitCode == 2, end.Described().c_str());
        // The parser run in this test gives the refusal the program must print. An empty Error,
        // meaning the words were accepted, fails the prefix check below.
        const std::string refusal = ParseWords(words).Error;
        QVERIFY(refusal.starts_with("zeichwandel: "));
        QCOMPARE(Bytes(end.err), Bytes(refusal + '\n' + CommandLine::Usage()));
        QCOMPARE(Bytes(end.out), QByteArray());
        // Most rows name dos.txt, which a call that began work before refusing would have
        // converted.
        ExpectFiles(FixtureTexts);
    }
};

// No Qt application object is made, as the work happens in the started program. The .moc file is
// included below because the Q_OBJECT class stands in a .cpp file.
QTEST_APPLESS_MAIN(FileToolStatusTest)
#include "FileTool_status_test.moc"
