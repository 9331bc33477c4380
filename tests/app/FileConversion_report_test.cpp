// What the tool tells as it works through its files: the German line of each outcome with the
// name escaped, the summary and its figures, quiet runs, the progress line on a terminal only,
// the exit status, and a stop between two files.

#include "BatchMessages.h"
#include "BatchRun.h"
#include "ByteNamedFiles.h"
#include "FileBytes.h"
#include "InChild.h"
#include "SevenLetters.h"
#include "TestFolder.h"
#include "WholeFileSeams.h"

#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What one run of the tool wrote, and how it ended.
struct Told {
    int status = -1;
    std::string lines;   // standard error
    std::string results; // standard output
};

volatile std::sig_atomic_t Stop = 0;

// The tool over `names` with pipes for its two streams; what it tells fits in a pipe.
Told Run(BatchMode mode, const std::vector<std::string>& names, bool quiet, bool terminal) {
    int lines[2], results[2];
    if (::pipe(lines) != 0 || ::pipe(results) != 0) return {};
    Told told;
    told.status = ConvertFiles(mode, names, quiet, {lines[1], results[1], terminal}, &Stop);
    ::close(lines[1]);
    ::close(results[1]);
    told.lines = ReadToEnd(lines[0]);
    told.results = ReadToEnd(results[0]);
    ::close(lines[0]);
    ::close(results[0]);
    return told;
}

// The progress line for file n of `of`, and what clears it again: as many spaces as it has
// characters (the ellipsis is one).
std::string Progress(int n, int of) {
    return "Datei " + std::to_string(n) + " von " + std::to_string(of) + " \u2026";
}
std::string Cleared(int n, int of) {
    const std::size_t characters = Progress(n, of).size() - 2;
    return '\r' + std::string(characters, ' ') + '\r';
}

// Ends the run after the first file: a stop signal that comes while its save is on the way.
void StopWithinSave() {
    Stop = SIGINT;
}

} // namespace

class FileConversionReportTest : public QObject, TestFolder {
    Q_OBJECT

    std::string Folder() const { return QFile::encodeName(dir_).toStdString(); }

    // Four files: two to convert (one of them under a name that is not UTF-8, with a line break
    // and a backslash), one with nothing to convert, one missing.
    std::vector<std::string> MixedFiles() {
        const std::string folder = Folder();
        PutNamedFile(folder + "/drei.txt", "M\x81nchen, Gr\x81\xE1 Gott");
        PutNamedFile(folder + "/\x8E\n\\x.txt", "\x84");
        PutNamedFile(folder + "/nichts.txt", "nur ASCII\r\n");
        return {folder + "/drei.txt", folder + "/\x8E\n\\x.txt", folder + "/nichts.txt",
                folder + "/fehlt.txt"};
    }

private slots:
    void init() {
        MakeTestFolder();
        Stop = 0;
    }
    void cleanup() {
        TidyTestFolder();
        EmptyFolder(Folder());
    }

    // One line per file as it is done, then the summary; a failure makes the status 1.
    void linesAndSummary() {
        const std::vector<std::string> names = MixedFiles();
        const std::string folder = Folder();
        const Told told = Run(BatchMode::DosToWindows, names, false, false);
        QCOMPARE(told.status, 1);
        QCOMPARE(told.results, std::string());
        QCOMPARE(
            told.lines,
            folder + "/drei.txt: 3 Buchstaben umgewandelt.\n" + folder +
                "/\\x8E\\x0A\\\\x.txt: 1 Buchstabe umgewandelt.\n" + folder +
                "/nichts.txt: nichts umzuwandeln, unverändert.\n" + folder +
                "/fehlt.txt: Fehler: nicht gefunden; unverändert.\n"
                "zeichwandel: 2 Dateien umgewandelt (4 Buchstaben), 1 unverändert, 1 Fehler.\n");
        QCOMPARE(NamedFileContent(folder + "/\x8E\n\\x.txt"), std::string("\xE4"));

        // Now all of them are converted: nothing to do for any, status 0; one file alone is
        // one "Datei".
        const Told again = Run(BatchMode::DosToWindows, {names[0]}, false, false);
        QCOMPARE(again.status, 0);
        QCOMPARE(again.lines, folder + "/drei.txt: nichts umzuwandeln, unverändert.\n"
                                       "zeichwandel: 0 Dateien umgewandelt (0 Buchstaben), 1 "
                                       "unverändert, 0 Fehler.\n");
        const Told back = Run(BatchMode::WindowsToDos, {names[0]}, false, false);
        QCOMPARE(back.status, 0);
        QCOMPARE(back.lines, folder + "/drei.txt: 3 Buchstaben umgewandelt.\n"
                                      "zeichwandel: 1 Datei umgewandelt (3 Buchstaben), 0 "
                                      "unverändert, 0 Fehler.\n");
    }

    // Quiet: the failures alone, no summary; nothing at all when nothing failed.
    void quietTellsFailuresOnly() {
        const std::vector<std::string> names = MixedFiles();
        const Told told = Run(BatchMode::DosToWindows, names, true, false);
        QCOMPARE(told.status, 1);
        QCOMPARE(told.lines, Folder() + "/fehlt.txt: Fehler: nicht gefunden; unverändert.\n");
        const Told clean = Run(BatchMode::WindowsToDos, {names[0], names[2]}, true, false);
        QCOMPARE(clean.status, 0);
        QCOMPARE(clean.lines, std::string());
    }

    // A probe tells its findings on standard output, one verdict per file, and the summary with
    // the failures on standard error; it changes nothing.
    void probeVerdicts() {
        const std::string folder = Folder();
        PutNamedFile(folder + "/dos.txt", "\x84\x94\xE4");
        PutNamedFile(folder + "/win.txt", "\xE4\xF6\xFC\x84");
        PutNamedFile(folder + "/keine.txt", "ASCII");
        PutNamedFile(folder + "/unklar.txt", "\x84\xE4");
        const Told told = Run(BatchMode::Probe,
                              {folder + "/dos.txt", folder + "/win.txt", folder + "/keine.txt",
                               folder + "/unklar.txt", folder + "/fehlt.txt"},
                              false, false);
        QCOMPARE(told.status, 1);
        QCOMPARE(
            told.results,
            folder +
                "/dos.txt: DOS => Windows 2 Buchstaben, Windows => DOS 1 Buchstabe; sieht nach " +
                "DOS aus.\n" + folder +
                "/win.txt: DOS => Windows 1 Buchstabe, Windows => DOS 3 Buchstaben; sieht nach " +
                "Windows aus.\n" + folder +
                "/keine.txt: DOS => Windows 0 Buchstaben, Windows => DOS 0 Buchstaben; keine " +
                "Umlaute.\n" + folder +
                "/unklar.txt: DOS => Windows 1 Buchstabe, Windows => DOS 1 Buchstabe; unklar.\n");
        QCOMPARE(told.lines, folder +
                                 "/fehlt.txt: Fehler: nicht gefunden; unverändert.\n"
                                 "zeichwandel: 4 Dateien geprüft: 1 nach DOS, 1 nach Windows, 1 "
                                 "ohne Umlaute, 1 unklar, 1 Fehler.\n");
        QCOMPARE(NamedFileContent(folder + "/dos.txt"), std::string("\x84\x94\xE4"));
    }

    // On a terminal a progress line stands below the others; each line replaces it and it is
    // gone at the end, so that only the lines stay. Never when the lines go to a pipe or file.
    void progressOnATerminalOnly_data() {
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<bool>("quiet");
        QTest::newRow("terminal") << true << false;
        QTest::newRow("terminal, quiet") << true << true;
        QTest::newRow("pipe") << false << false;
    }
    void progressOnATerminalOnly() {
        QFETCH(bool, terminal);
        QFETCH(bool, quiet);
        const std::string folder = Folder();
        PutNamedFile(folder + "/eins.txt", "\x84");
        PutNamedFile(folder + "/zwei.txt", "a");
        const Told told = Run(BatchMode::DosToWindows, {folder + "/eins.txt", folder + "/zwei.txt"},
                              quiet, terminal);
        QCOMPARE(told.status, 0);
        const std::string first = folder + "/eins.txt: 1 Buchstabe umgewandelt.\n";
        const std::string second = folder + "/zwei.txt: nichts umzuwandeln, unverändert.\n";
        const std::string summary =
            "zeichwandel: 1 Datei umgewandelt (1 Buchstabe), 1 unverändert, 0 Fehler.\n";
        std::string expected;
        if (!terminal)
            expected = first + second + summary;
        else if (quiet)
            expected = Progress(1, 2) + Cleared(1, 2) + Progress(2, 2) + Cleared(2, 2);
        else
            expected = Progress(1, 2) + Cleared(1, 2) + first + Progress(2, 2) + Cleared(2, 2) +
                       second + summary;
        QCOMPARE(told.lines, expected);
    }

    // A stop lets the file at hand finish and tells how many were not reached; the run fails.
    void stopLeavesTheRestUntouched_data() {
        QTest::addColumn<bool>("beforeTheFirst");
        QTest::newRow("stop before the first file") << true;
        QTest::newRow("stop while the first file is saved") << false;
    }
    void stopLeavesTheRestUntouched() {
        QFETCH(bool, beforeTheFirst);
        const std::string folder = Folder();
        std::vector<std::string> names;
        for (const char* name : {"/eins.txt", "/zwei.txt", "/drei.txt"}) {
            PutNamedFile(folder + name, "\x84\x94");
            names.push_back(folder + name);
        }
        const ChildEnd end = InChild([&] {
            if (beforeTheFirst)
                Stop = SIGTERM;
            else
                detail::WholeFileSeams().stepDone = StopWithinSave;
            const Told told = Run(BatchMode::DosToWindows, names, false, false);
            return QString::number(told.status) + u'\n' + QString::fromStdString(told.lines);
        });
        QCOMPARE(end.exitCode, 0);
        if (beforeTheFirst) {
            QCOMPARE(end.report, QStringLiteral("1\nzeichwandel: abgebrochen; 3 Dateien nicht "
                                                "bearbeitet.\nzeichwandel: 0 Dateien umgewandelt "
                                                "(0 Buchstaben), 0 unverändert, 0 Fehler.\n"));
            QCOMPARE(NamedFileContent(names[0]), std::string("\x84\x94"));
        } else {
            QCOMPARE(end.report, QStringLiteral("1\n%1: 2 Buchstaben umgewandelt.\nzeichwandel: "
                                                "abgebrochen; 2 Dateien nicht bearbeitet.\n"
                                                "zeichwandel: 1 Datei umgewandelt (2 Buchstaben), "
                                                "0 unverändert, 0 Fehler.\n")
                                     .arg(QString::fromStdString(names[0])));
            QCOMPARE(NamedFileContent(names[0]), std::string("\xE4\xF6"));
        }
        QCOMPARE(NamedFileContent(names[1]), std::string("\x84\x94"));
        QCOMPARE(NamedFileContent(names[2]), std::string("\x84\x94"));
    }

    // "-" is standard input to standard output; its line names it so, and a failure of it is
    // never "unverändert", as part of it may have gone out.
    void standardInput_data() {
        QTest::addColumn<bool>("readerGone");
        QTest::newRow("converted") << false;
        QTest::newRow("reader gone") << true;
    }
    void standardInput() {
        QFETCH(bool, readerGone);
        const QByteArray input = QFile::encodeName(At("ein"));
        const QByteArray output = QFile::encodeName(At("aus"));
        PutNamedFile(input.toStdString(), "Gr\x81\xE1\n");
        const ChildEnd end = InChild([&] {
            ::signal(SIGPIPE, SIG_IGN);
            const int in = ::open(input.constData(), O_RDONLY | O_CLOEXEC);
            int out = ::open(output.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            int gone[2];
            if (readerGone && ::pipe(gone) == 0) {
                ::close(gone[0]);
                out = gone[1];
            }
            if (in < 0 || out < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0)
                return QStringLiteral("cannot redirect");
            const Told told = Run(BatchMode::DosToWindows, {"-"}, false, false);
            return QString::number(told.status) + u'\n' + QString::fromStdString(told.lines);
        });
        QCOMPARE(end.exitCode, 0);
        if (readerGone) {
            QCOMPARE(end.report, QStringLiteral("1\n(Standardeingabe): Fehler: die Standardausgabe "
                                                "ist geschlossen.\nzeichwandel: 0 Dateien "
                                                "umgewandelt (0 Buchstaben), 0 unverändert, 1 "
                                                "Fehler.\n"));
            return;
        }
        QCOMPARE(end.report, QStringLiteral("0\n(Standardeingabe): 2 Buchstaben umgewandelt.\n"
                                            "zeichwandel: 1 Datei umgewandelt (2 Buchstaben), 0 "
                                            "unverändert, 0 Fehler.\n"));
        QCOMPARE(NamedFileContent(output.toStdString()), std::string("Gr\xFC\xDF\n"));
    }
};

QTEST_GUILESS_MAIN(FileConversionReportTest)
#include "FileConversion_report_test.moc"
