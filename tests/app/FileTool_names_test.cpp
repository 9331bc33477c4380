// Names reach the built file tool as bytes through argv and name exactly those files, also where
// they are no UTF-8 or hold a line break; its lines show them escaped, one line per file, also
// for ten thousand files in one call.

#include "ByteNamedFiles.h"
#include "FileBytes.h"
#include "ProgramRun.h"
#include "SevenLetters.h"
#include "TestFolder.h"

#include <QTest>

#include <cstdio>

namespace {

const std::string DosText = "Gr\x81\xE1"
                            "e\r\n" +
                            DosLetters + '\n';
const std::string WinText = DosToWindows(DosText);

} // namespace

class FileToolNamesTest : public QObject, public TestFolder {
    Q_OBJECT

    std::string Folder() const { return QFile::encodeName(dir_).toStdString(); }
    std::string Path(const std::string& name) const { return Folder() + '/' + name; }

private slots:
    void init() { MakeTestFolder(); }
    void cleanup() {
        EmptyFolder(Folder());
        TidyTestFolder();
    }

    // Beside each file lies one a careless reading of its name would take for it.
    void convertsTheFileOfExactlyThatName_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("lookalike");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("DOS Ä") << QByteArray("\x8E.TXT") << QByteArray("\xC3\x84.TXT")
                               << QByteArray("\\x8E.TXT");
        QTest::newRow("0xFF") << QByteArray("a\xFF") << QByteArray("a\xC3\xBF")
                              << QByteArray("a\\xFF");
        QTest::newRow("a line break") << QByteArray("zeile\nzwei") << QByteArray("zeile\\x0Azwei")
                                      << QByteArray("zeile\\x0Azwei");
        QTest::newRow("a backslash")
            << QByteArray("a\\x8E") << QByteArray("a\x8E") << QByteArray("a\\\\x8E");
        QTest::newRow("a dash first, after --")
            << QByteArray("-\x8E\xFF") << QByteArray("-\xC3\x84\xC3\xBF")
            << QByteArray("-\\x8E\\xFF");
    }

    void convertsTheFileOfExactlyThatName() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, lookalike);
        QFETCH(QByteArray, shown);
        const std::string bytes = name.toStdString(), other = lookalike.toStdString();
        PutNamedFile(Path(bytes), DosText);
        PutNamedFile(Path(other), DosText);
        const ProgramEnd end = RunProgram(InFolder(Folder(), {"--dos-nach-windows", "--", bytes}));
        QVERIFY2(end.exitCode == 0, end.Described().c_str());
        QCOMPARE(Bytes(end.err),
                 shown + ": 9 Buchstaben umgewandelt.\n"
                         "zeichwandel: 1 Datei umgewandelt (9 Buchstaben), 0 unverändert, 0 "
                         "Fehler.\n");
        QCOMPARE(Bytes(NamedFileContent(Path(bytes))), Bytes(WinText));
        QCOMPARE(Bytes(NamedFileContent(Path(other))), Bytes(DosText));
        const std::vector<std::string> expected = {std::min(bytes, other), std::max(bytes, other)};
        QVERIFY(FolderListing(Folder()) == expected);
    }

    // "-" is standard input, also after "--"; a file of that name is reached as "./-".
    void aFileCalledDashIsReachedByItsPath() {
        PutNamedFile(Path("-"), DosText);
        ProgramStart start = InFolder(Folder(), {"--dos-nach-windows", "./-", "--", "-"});
        start.pipeInput = true;
        start.pipedInput = DosText;
        const ProgramEnd end = RunProgram(start);
        QVERIFY2(end.exitCode == 0, end.Described().c_str());
        QCOMPARE(Bytes(end.err), QByteArray("./-: 9 Buchstaben umgewandelt.\n"
                                            "(Standardeingabe): 9 Buchstaben umgewandelt.\n"
                                            "zeichwandel: 2 Dateien umgewandelt (18 Buchstaben), "
                                            "0 unverändert, 0 Fehler.\n"));
        QCOMPARE(Bytes(end.out), Bytes(WinText));
        QCOMPARE(Bytes(NamedFileContent(Path("-"))), Bytes(WinText));
    }

    // One call over many files, the kind a shell glob hands on: every one converted, each told
    // once and in order, the summary last.
    void convertsTenThousandFilesInOneCall() {
        constexpr int Files = 10000;
        std::vector<std::string> words{"--dos-nach-windows"}, names;
        std::string expectedLines;
        for (int i = 0; i < Files; ++i) {
            char number[16];
            std::snprintf(number, sizeof number, "f%05d", i);
            // Every third name has a DOS Ä, every third a 0xFF and a line break.
            const char* tail[] = {"", "\x8E", "\xFF\n"};
            const char* shownTail[] = {"", "\\x8E", "\\xFF\\x0A"};
            names.push_back(number + std::string(tail[i % 3]));
            PutNamedFile(Path(names.back()), DosText);
            expectedLines +=
                number + std::string(shownTail[i % 3]) + ": 9 Buchstaben umgewandelt.\n";
        }
        words.insert(words.end(), names.begin(), names.end());
        ProgramStart start = InFolder(Folder(), words);
        start.hangBoundMs = 280000; // ctest's bound for the whole program is 300 s
        const ProgramEnd end = RunProgram(start);
        QVERIFY2(end.exitCode == 0, end.Described().c_str());
        expectedLines += "zeichwandel: 10000 Dateien umgewandelt (90000 Buchstaben), 0 "
                         "unverändert, 0 Fehler.\n";
        QCOMPARE(Bytes(end.err), Bytes(expectedLines));
        for (const std::string& name : names)
            QVERIFY2(NamedFileContent(Path(name)) == WinText, Printable(name).c_str());
        // Nothing else made or left beside them.
        QCOMPARE(FolderListing(Folder()).size(), std::size_t(Files));
    }
};

QTEST_APPLESS_MAIN(FileToolNamesTest)
#include "FileTool_names_test.moc"
