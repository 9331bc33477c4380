// On a terminal the built file tool keeps a progress line "Datei N von M …" below its lines,
// rewritten with \r, and leaves the screen showing its lines alone; where its output goes to a
// pipe or a file, nothing but the lines is written.

#include "FileBytes.h"
#include "ProgramRun.h"
#include "SevenLetters.h"
#include "TestFolder.h"

#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>

namespace {

enum class Sink { Terminal, Pipe, File };

// What a terminal shows of the text: \r goes back to the line's start, \n (made \r\n by the
// terminal) to the next line, every other character takes a column (a UTF-8 sequence one);
// spaces at a line's end are not seen.
QStringList Screen(const std::string& text) {
    std::vector<std::vector<std::string>> rows(1);
    std::size_t column = 0;
    for (const char c : text) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            rows.emplace_back();
            column = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && column > 0) {
            rows.back()[column - 1] += c;
        } else {
            if (rows.back().size() <= column) rows.back().resize(column + 1, " ");
            rows.back()[column++] = std::string(1, c);
        }
    }
    QStringList shown;
    for (const std::vector<std::string>& row : rows) {
        std::string line;
        for (const std::string& cell : row)
            line += cell;
        shown << QString::fromStdString(line).trimmed();
    }
    if (shown.back().isEmpty()) shown.removeLast();
    return shown;
}

} // namespace

class FileToolProgressTest : public QObject, public TestFolder {
    Q_OBJECT

    // The program with both its outputs on sink, as a user's terminal, `2>&1 | less` or
    // `>log 2>&1` has them; what it wrote there, and how it ended.
    std::string RunInto(Sink sink, const QStringList& words, ProgramEnd& end) {
        std::vector<std::string> arguments;
        for (const QString& word : words)
            arguments.push_back(word.toStdString());
        ProgramStart start = InFolder(QFile::encodeName(dir_).toStdString(), arguments);
        int reader = -1, writer = -1;
        if (sink == Sink::Terminal) {
            // Raw, so that the bytes read are the bytes the program wrote.
            termios raw{};
            cfmakeraw(&raw);
            if (::openpty(&reader, &writer, nullptr, &raw, nullptr) != 0) return "<no pty>";
            ::fcntl(reader, F_SETFD, FD_CLOEXEC);
            ::fcntl(writer, F_SETFD, FD_CLOEXEC);
        } else if (sink == Sink::Pipe) {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0) return "<no pipe>";
            reader = ends[0];
            writer = ends[1];
        } else {
            writer = ::open(QFile::encodeName(At("log")).constData(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        }
        start.output = start.errors = writer;
        RunningProgram program(start);
        ::close(writer);
        // The terminal's other end reads EIO, a pipe's its end, once the program is gone: the
        // event the reading waits for. The lines are few, far below what either holds.
        std::string written;
        const QDeadlineTimer hang(ChildHangBoundMs);
        while (reader >= 0 && program.Started()) {
            pollfd watched{reader, POLLIN, 0};
            if (::poll(&watched, 1, int(hang.remainingTime())) <= 0) break;
            char buffer[4096];
            const ssize_t got = ::read(reader, buffer, sizeof buffer);
            if (got <= 0) break;
            written.append(buffer, std::size_t(got));
        }
        if (reader >= 0) ::close(reader);
        end = program.Finish();
        return sink == Sink::File ? Content(At("log")).toStdString() : written;
    }

private slots:
    void init() {
        MakeTestFolder();
        PutFile(At("a.txt"), Bytes(DosLetters));
        PutFile(At("b.txt"), "nichts");
        PutFile(At("c.txt"), "\x8E");
    }
    void cleanup() { TidyTestFolder(); }

    void showsProgressOnlyOnATerminal_data() {
        QTest::addColumn<int>("sink");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("lines");
        const QStringList converted = {
            "a.txt: 7 Buchstaben umgewandelt.", "b.txt: nichts umzuwandeln, unverändert.",
            "c.txt: 1 Buchstabe umgewandelt.",
            "zeichwandel: 2 Dateien umgewandelt (8 Buchstaben), 1 unverändert, 0 Fehler."};
        const QStringList probed = {
            "a.txt: DOS => Windows 7 Buchstaben, Windows => DOS 0 Buchstaben; sieht nach DOS aus.",
            "b.txt: DOS => Windows 0 Buchstaben, Windows => DOS 0 Buchstaben; keine Umlaute.",
            "c.txt: DOS => Windows 1 Buchstabe, Windows => DOS 0 Buchstaben; sieht nach DOS aus.",
            "zeichwandel: 3 Dateien geprüft: 2 nach DOS, 0 nach Windows, 1 ohne Umlaute, 0 "
            "unklar, 0 Fehler."};
        const QStringList quietly = {"fehlt.txt: Fehler: nicht gefunden; unverändert."};
        for (const auto& [sink, where] :
             {std::pair{Sink::Terminal, "a terminal"}, std::pair{Sink::Pipe, "a pipe"},
              std::pair{Sink::File, "a file"}}) {
            QTest::addRow("converting, on %s", where)
                << int(sink) << QStringList{"--dos-nach-windows", "a.txt", "b.txt", "c.txt"} << 0
                << converted;
            QTest::addRow("probing, on %s", where)
                << int(sink) << QStringList{"--pruefen", "a.txt", "b.txt", "c.txt"} << 0 << probed;
            QTest::addRow("quietly, on %s", where)
                << int(sink)
                << QStringList{"-q", "--dos-nach-windows", "a.txt", "fehlt.txt", "c.txt"} << 1
                << quietly;
        }
    }

    void showsProgressOnlyOnATerminal() {
        QFETCH(int, sink);
        QFETCH(QStringList, words);
        QFETCH(int, status);
        QFETCH(QStringList, lines);
        ProgramEnd end;
        const std::string written = RunInto(Sink(sink), words, end);
        QVERIFY2(end.exitCode == status, end.Described().c_str());
        if (Sink(sink) != Sink::Terminal) {
            QCOMPARE(QString::fromStdString(written), lines.join(u'\n') + u'\n');
            return;
        }
        // Below the lines while the files are worked through, gone once the last is done.
        QCOMPARE(Screen(written), lines);
        if (!words.contains("-q"))
            for (const char* progress :
                 {"Datei 1 von 3 …\r", "Datei 2 von 3 …\r", "Datei 3 von 3 …\r"})
                QVERIFY2(written.find(progress) != std::string::npos, written.c_str());
    }
};

QTEST_APPLESS_MAIN(FileToolProgressTest)
#include "FileTool_progress_test.moc"
