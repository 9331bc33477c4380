/*
 * Checks how the words of a call become a CommandLine: what to do, which files to take, which
 * words go on to Qt and which German text explains a refusal. Tables of calls run through
 * ParseWords, and the fields of the result are compared with the row. The one test about raw bytes
 * calls CommandLine::Parse with an argv of its own, because a QString would not keep such bytes.
 * The tests share no state, so their order does not matter.
 */
#include "CommandLine.h"

#include "FileNames.h"
#include "ParsedCommandLine.h"

#include <QStringList>
#include <QTest>

#include <string>
#include <vector>

// Table cells are stored by their Qt metatype, so both enums are declared to it. The macro has to
// stand outside any namespace and ahead of the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(CommandLine::Request)
Q_DECLARE_METATYPE(CommandLine::Mode)

namespace {

// Decodes each word as UTF-8 and keeps order, duplicates and empty words. Bytes that are no UTF-8
// would be lost here, so the test of such names compares std::string instead.
QStringList Words(const std::vector<std::string>& arguments) {
    QStringList words;
    for (const std::string& argument : arguments)
        words << QString::fromStdString(argument);
    return words;
}

} // namespace

// Qt Test runs the private slots as tests, but a slot ending in _data only fills the table for the
// slot of the same name without that ending. Rename both together, or QFETCH finds no data.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void readsWhatTheCallAsksFor_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<CommandLine::Request>("action");
        // A plain string literal in a row is stored as a QString, so it fits this column. The
        // cells of a row must follow the order of the columns.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("forQt"); // after the program name
        using L = QStringList;
        const auto start = CommandLine::Start;
        const auto refuse = CommandLine::Refuse;
        QTest::newRow("nothing") << L{} << start << "" << L{};
        QTest::newRow("a file") << L{"BRIEF.TXT"} << start << "BRIEF.TXT" << L{};
        QTest::newRow("help") << L{"--help"} << CommandLine::ShowHelp << "" << L{};
        QTest::newRow("short help") << L{"-h"} << CommandLine::ShowHelp << "" << L{};
        QTest::newRow("version") << L{"--version"} << CommandLine::ShowVersion << "" << L{};
        // Two names alone are refused further down; after --help they no longer matter.
        QTest::newRow("help wins over a later file")
            << L{"--help", "a", "b"} << CommandLine::ShowHelp << "" << L{};
        // Qt's options keep their values, wherever they stand, and are no file names.
        QTest::newRow("Qt options around the file")
            << L{"-platform", "xcb", "brief.txt", "--display", ":1", "-reverse", "-style=fusion"}
            << start << "brief.txt"
            << L{"-platform", "xcb", "--display", ":1", "-reverse", "-style=fusion"};
        // The option takes the next word as its value whatever it looks like, so no file name is
        // left and both words go to Qt.
        QTest::newRow("a Qt option's value that looks like a file")
            << L{"-name", "brief.txt"} << start << "" << L{"-name", "brief.txt"};
        // After "--" everything is a file name, also what looks like an option of Qt's.
        QTest::newRow("a file named like an option") << L{"--", "-x"} << start << "-x" << L{};
        QTest::newRow("a file named like a Qt option")
            << L{"--", "-reverse"} << start << "-reverse" << L{};
        QTest::newRow("a lone dash is a name") << L{"-"} << start << "-" << L{};
        // The empty word does not count as a name. If it did, a.txt would be the second one and
        // the call refused.
        QTest::newRow("an empty word names nothing") << L{"", "a.txt"} << start << "a.txt" << L{};
        // In the refused rows the last two cells only fill their columns; the test does not
        // compare them.
        QTest::newRow("unknown option") << L{"--bogus"} << refuse << "" << L{};
        QTest::newRow("unknown short option") << L{"-x", "a.txt"} << refuse << "" << L{};
        QTest::newRow("a misspelt option") << L{"a.txt", "--versio"} << refuse << "" << L{};
        QTest::newRow("two names") << L{"a.txt", "b.txt"} << refuse << "" << L{};
        // Names on both sides of "--" are counted together: one before and one after make two.
        QTest::newRow("two names after --") << L{"a.txt", "--", "-b"} << refuse << "" << L{};
        QTest::newRow("a Qt option without its value") << L{"-platform"} << refuse << "" << L{};
        // -style=fusion above is accepted in one word, but -platform takes its value only as a
        // word of its own.
        QTest::newRow("Qt has no inline form of this one")
            << L{"-platform=xcb"} << refuse << "" << L{};
    }

    void readsWhatTheCallAsksFor() {
        QFETCH(QStringList, words);
        QFETCH(CommandLine::Request, action);
        QFETCH(QString, file);
        QFETCH(QStringList, forQt);
        const CommandLine line = ParseWords(words);
        QCOMPARE(line.Action, action);
        if (action != CommandLine::Refuse) {
            QCOMPARE(QString::fromStdString(line.FileName), file);
            // The program name comes first, as in an argv. In the row with Qt options around the
            // file, seven words go in, brief.txt is taken out, and the other six follow the name
            // in their old order.
            QCOMPARE(Words(line.QtArguments), QStringList{"zeichwandel"} + forQt);
            QVERIFY(line.Error.empty());
        } else {
            // One German line, naming the program like the shell's own messages do.
            QVERIFY(line.Error.starts_with("zeichwandel: "));
            // No line break at all is allowed, not even at the end of the text.
            QVERIFY(line.Error.find('\n') == std::string::npos);
        }
    }

    // The file tool: a mode with any number of names, its options anywhere before "--".
    void readsTheFileTool_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<CommandLine::Mode>("mode");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("quiet");
        using L = QStringList;
        const auto toWindows = CommandLine::DosToWindows;
        const auto toDos = CommandLine::WindowsToDos;
        const auto probe = CommandLine::Probe;
        QTest::newRow("to Windows") << L{"--dos-nach-windows", "a"} << toWindows << L{"a"} << false;
        // Two names are an error without a mode, and here the mode comes last, so their number can
        // be judged only after the whole call is read.
        QTest::newRow("to DOS, the mode after the names")
            << L{"a", "b", "--windows-nach-dos"} << toDos << L{"a", "b"} << false;
        QTest::newRow("probe between names")
            << L{"a", "--pruefen", "b", "c"} << probe << L{"a", "b", "c"} << false;
        QTest::newRow("probe, also spelt --probe") << L{"--probe", "a"} << probe << L{"a"} << false;
        QTest::newRow("a lone dash is standard input")
            << L{"--dos-nach-windows", "-"} << toWindows << L{"-"} << false;
        // Behind "--" the -q does not make the run quiet, --pruefen does not clash with the mode,
        // and -platform does not ask for a value.
        QTest::newRow("after --, options are names and - is still standard input")
            << L{"--windows-nach-dos", "a", "--", "-q", "-", "--pruefen", "-platform"} << toDos
            << L{"a", "-q", "-", "--pruefen", "-platform"} << false;
        QTest::newRow("-q") << L{"-q", "--dos-nach-windows", "a"} << toWindows << L{"a"} << true;
        QTest::newRow("--leise after the names")
            << L{"--windows-nach-dos", "a", "b", "--leise"} << toDos << L{"a", "b"} << true;
        // Only two different modes exclude each other; repeating one changes nothing.
        QTest::newRow("a direction twice")
            << L{"--dos-nach-windows", "a", "--dos-nach-windows"} << toWindows << L{"a"} << false;
        QTest::newRow("both probe spellings")
            << L{"--pruefen", "--probe", "a"} << probe << L{"a"} << false;
        QTest::newRow("names that look like help options")
            << L{"--dos-nach-windows", "--", "--help", "-h"} << toWindows << L{"--help", "-h"}
            << false;
    }

    void readsTheFileTool() {
        QFETCH(QStringList, words);
        QFETCH(CommandLine::Mode, mode);
        QFETCH(QStringList, names);
        QFETCH(bool, quiet);
        const CommandLine line = ParseWords(words);
        // Probing shares this action with the two conversions; FileMode tells them apart.
        QCOMPARE(line.Action, CommandLine::ConvertFiles);
        QCOMPARE(line.FileMode, mode);
        QCOMPARE(Words(line.FileNames), names);
        QCOMPARE(line.Quiet, quiet);
        // No window: nothing for Qt, no file to load in one.
        QCOMPARE(Words(line.QtArguments), QStringList{"zeichwandel"});
        QVERIFY(line.FileName.empty());
    }

    // A call the file tool cannot follow is refused whole, in one German line that says why.
    void refusesWhatTheFileToolCannotDo_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("error");
        using L = QStringList;
        // In this row and the next the text names the mode given first before the other one.
        QTest::newRow("both directions")
            << L{"--dos-nach-windows", "a", "--windows-nach-dos"}
            << "zeichwandel: --dos-nach-windows und --windows-nach-dos schließen einander aus.";
        QTest::newRow("a direction and the probe")
            << L{"--pruefen", "--windows-nach-dos", "a"}
            << "zeichwandel: --pruefen und --windows-nach-dos schließen einander aus.";
        QTest::newRow("a direction without a name")
            << L{"--dos-nach-windows"}
            << "zeichwandel: zu --dos-nach-windows fehlt der Dateiname (- für die "
               "Standardeingabe).";
        // Empty words are no names here either, and a "--" with nothing after it adds none.
        QTest::newRow("only empty names, then --")
            << L{"--windows-nach-dos", "", "--"}
            << "zeichwandel: zu --windows-nach-dos fehlt der Dateiname (- für die "
               "Standardeingabe).";
        QTest::newRow("-q without a file mode")
            << L{"-q", "a"}
            << "zeichwandel: die Option -q gilt nur mit --dos-nach-windows oder "
               "--windows-nach-dos.";
        // The text quotes the spelling used in the call, here --leise and not -q.
        QTest::newRow("--leise alone")
            << L{"--leise"}
            << "zeichwandel: die Option --leise gilt nur mit --dos-nach-windows oder "
               "--windows-nach-dos.";
        QTest::newRow("-q with a probe, whose lines are its result")
            << L{"--pruefen", "-q", "a"}
            << "zeichwandel: die Option -q gilt nur mit --dos-nach-windows oder "
               "--windows-nach-dos.";
        // The Qt option comes with its value and ahead of the mode, yet is refused because of the
        // mode that follows.
        QTest::newRow("a Qt option with a file mode")
            << L{"-platform", "offscreen", "--dos-nach-windows", "a"}
            << "zeichwandel: die Option -platform gilt nur für das Fenster, nicht mit "
               "--dos-nach-windows.";
        QTest::newRow("a Qt flag after the names")
            << L{"--pruefen", "a", "-reverse"}
            << "zeichwandel: die Option -reverse gilt nur für das Fenster, nicht mit --pruefen.";
        QTest::newRow("an unknown option beside a mode")
            << L{"--dos-nach-windows", "--bogus", "a"}
            << "zeichwandel: unbekannte Option \"--bogus\".";
        // The word is one letter short of a mode; beginnings of options are not completed.
        QTest::newRow("a misspelt mode") << L{"--dos-nach-window", "a"}
                                         << "zeichwandel: unbekannte Option \"--dos-nach-window\".";
        QTest::newRow("several names without a mode")
            << L{"a", "b", "c"}
            << "zeichwandel: mehr als ein Dateiname angegeben; es wird nur eine Datei geöffnet.";
    }

    void refusesWhatTheFileToolCannotDo() {
        QFETCH(QStringList, words);
        QFETCH(QString, error);
        const CommandLine line = ParseWords(words);
        QCOMPARE(line.Action, CommandLine::Refuse);
        QCOMPARE(QString::fromStdString(line.Error), error);
        // Most rows do give names, but a refused call hands none of them on.
        QVERIFY(line.FileNames.empty());
    }

    // A name is taken as the bytes given, also where they are no UTF-8, and the program's
    // reading of it gives back those very bytes.
    void fileNamesAreTheBytesGiven_data() {
        QTest::addColumn<QByteArray>("name");
        // The literal is split because a hex escape takes in every hex digit that follows: without
        // the break, the "e" would become part of \x9F.
        QTest::newRow("UTF-8 umlauts") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                     "e.txt");
        QTest::newRow("DOS Ä") << QByteArray("\x8E.TXT");
        QTest::newRow("0xFF") << QByteArray("a\xFF.txt");
        QTest::newRow("a line break") << QByteArray("a\nb.txt");
        // Such a name can only be given after "--", which is why the call below has one.
        QTest::newRow("starts with a dash") << QByteArray("-\x8E\xFF");
    }
    void fileNamesAreTheBytesGiven() {
        QFETCH(QByteArray, name);
        const std::string bytes(name.constData(), std::size_t(name.size()));
        // The pointer into bytes stays valid because bytes outlives the call. The closing null is
        // not counted: five words are passed.
        const char* argv[] = {"zeichwandel", "-platform", "xcb", "--", bytes.c_str(), nullptr};
        const CommandLine line = CommandLine::Parse(5, argv);
        QCOMPARE(line.Action, CommandLine::Start);
        QCOMPARE(line.FileName, bytes);
        // Turns the bytes into the program's file name and back; the comparison fails if either
        // step replaces a byte it cannot decode.
        QCOMPARE(FileNameBytes(FileNameFromBytes(line.FileName)), bytes);
    }

    void refusalsSayWhatIsWrong() {
        QCOMPARE(ParseWords({"--bogus"}).Error, std::string("zeichwandel: unbekannte Option "
                                                            "\"--bogus\"."));
        QCOMPARE(ParseWords({"a", "b"}).Error,
                 std::string("zeichwandel: mehr als ein Dateiname angegeben; es wird nur eine "
                             "Datei geöffnet."));
        // -display is the last word, so no value follows it. The text repeats it with its single
        // dash, as typed.
        QCOMPARE(ParseWords({"-display"}).Error,
                 std::string("zeichwandel: die Option -display braucht einen Wert."));
    }
};

// Runs the tests without creating an application object, so no display is needed. The .moc include
// has to follow because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(CommandLineTest)
#include "CommandLine_test.moc"
