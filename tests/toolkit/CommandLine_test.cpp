#include "CommandLine.h"

#include "FileNames.h"
#include "ParsedCommandLine.h"

#include <QStringList>
#include <QTest>

#include <string>
#include <vector>

Q_DECLARE_METATYPE(CommandLine::Request)

namespace {

QStringList Words(const std::vector<std::string>& arguments) {
    QStringList words;
    for (const std::string& argument : arguments)
        words << QString::fromStdString(argument);
    return words;
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void readsWhatTheCallAsksFor_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<CommandLine::Request>("action");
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
        QTest::newRow("help wins over a later file")
            << L{"--help", "a", "b"} << CommandLine::ShowHelp << "" << L{};
        // Qt's options keep their values, wherever they stand, and are no file names.
        QTest::newRow("Qt options around the file")
            << L{"-platform", "xcb", "brief.txt", "--display", ":1", "-reverse", "-style=fusion"}
            << start << "brief.txt"
            << L{"-platform", "xcb", "--display", ":1", "-reverse", "-style=fusion"};
        QTest::newRow("a Qt option's value that looks like a file")
            << L{"-name", "brief.txt"} << start << "" << L{"-name", "brief.txt"};
        // After "--" everything is a file name, also what looks like an option of Qt's.
        QTest::newRow("a file named like an option") << L{"--", "-x"} << start << "-x" << L{};
        QTest::newRow("a file named like a Qt option")
            << L{"--", "-reverse"} << start << "-reverse" << L{};
        QTest::newRow("a lone dash is a name") << L{"-"} << start << "-" << L{};
        QTest::newRow("an empty word names nothing") << L{"", "a.txt"} << start << "a.txt" << L{};
        QTest::newRow("unknown option") << L{"--bogus"} << refuse << "" << L{};
        QTest::newRow("unknown short option") << L{"-x", "a.txt"} << refuse << "" << L{};
        QTest::newRow("a misspelt option") << L{"a.txt", "--versio"} << refuse << "" << L{};
        QTest::newRow("two names") << L{"a.txt", "b.txt"} << refuse << "" << L{};
        QTest::newRow("two names after --") << L{"a.txt", "--", "-b"} << refuse << "" << L{};
        QTest::newRow("a Qt option without its value") << L{"-platform"} << refuse << "" << L{};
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
            QCOMPARE(Words(line.QtArguments), QStringList{"zeichwandel"} + forQt);
            QVERIFY(line.Error.empty());
        } else {
            // One German line, naming the program like the shell's own messages do.
            QVERIFY(line.Error.starts_with("zeichwandel: "));
            QVERIFY(line.Error.find('\n') == std::string::npos);
        }
    }

    // A name is taken as the bytes given, also where they are no UTF-8, and the program's
    // reading of it gives back those very bytes.
    void fileNamesAreTheBytesGiven_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("UTF-8 umlauts") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                     "e.txt");
        QTest::newRow("DOS Ä") << QByteArray("\x8E.TXT");
        QTest::newRow("0xFF") << QByteArray("a\xFF.txt");
        QTest::newRow("a line break") << QByteArray("a\nb.txt");
        QTest::newRow("starts with a dash") << QByteArray("-\x8E\xFF");
    }
    void fileNamesAreTheBytesGiven() {
        QFETCH(QByteArray, name);
        const std::string bytes(name.constData(), std::size_t(name.size()));
        const char* argv[] = {"zeichwandel", "-platform", "xcb", "--", bytes.c_str(), nullptr};
        const CommandLine line = CommandLine::Parse(5, argv);
        QCOMPARE(line.Action, CommandLine::Start);
        QCOMPARE(line.FileName, bytes);
        QCOMPARE(FileNameBytes(FileNameFromBytes(line.FileName)), bytes);
    }

    void refusalsSayWhatIsWrong() {
        QCOMPARE(ParseWords({"--bogus"}).Error, std::string("zeichwandel: unbekannte Option "
                                                            "\"--bogus\"."));
        QCOMPARE(ParseWords({"a", "b"}).Error,
                 std::string("zeichwandel: mehr als ein Dateiname angegeben; es wird nur eine "
                             "Datei geöffnet."));
        QCOMPARE(ParseWords({"-display"}).Error,
                 std::string("zeichwandel: die Option -display braucht einen Wert."));
    }
};

QTEST_APPLESS_MAIN(CommandLineTest)
#include "CommandLine_test.moc"
