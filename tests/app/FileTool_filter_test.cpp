// "-" makes the built file tool a filter, as tr is: standard input converted onto standard
// output, byte for byte what tr itself makes of every byte value, whatever its input and output
// are and however the reads split the text; a reader that goes away is a failure it tells, not
// a death by SIGPIPE.

#include "FileBytes.h"
#include "ProgramRun.h"
#include "SevenLetters.h"
#include "TestFolder.h"

#include <QTest>

#include <cstdio>
#include <random>

namespace {

// Several MiB that hold every byte value, the letters alone and among other bytes, in runs of
// every length, so that the pieces the program reads split them at every kind of place.
std::string FilterInput() {
    std::string text;
    for (int byte = 0; byte < 256; ++byte)
        text += char(byte);
    std::mt19937 random(20270104);
    const std::string letters = DosLetters + WinLetters;
    while (text.size() < (std::size_t{5} << 20) + 12345) {
        const std::size_t mixed = random() % 100000, dense = random() % 5000;
        for (std::size_t i = 0; i < mixed; ++i)
            text += char(random() & 0xFF);
        for (std::size_t i = 0; i < dense; ++i)
            text += letters[random() % letters.size()];
    }
    return text;
}

// tr's byte list in octal, as a shell script writes it.
std::string OctalList(const std::string& bytes) {
    std::string list;
    for (const char c : bytes) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\%03o", unsigned(static_cast<unsigned char>(c)));
        list += escaped;
    }
    return list;
}

std::size_t Differences(const std::string& a, const std::string& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        count += a[i] != b[i];
    return count;
}

std::string ConvertedLines(std::size_t letters) {
    const std::string count =
        std::to_string(letters) + (letters == 1 ? " Buchstabe" : " Buchstaben");
    return "(Standardeingabe): " + count +
           " umgewandelt.\n"
           "zeichwandel: 1 Datei umgewandelt (" +
           count + "), 0 unverändert, 0 Fehler.\n";
}

} // namespace

class FileToolFilterTest : public QObject, public TestFolder {
    Q_OBJECT

    std::string Path(const char* name) const { return QFile::encodeName(At(name)).toStdString(); }

    const std::string input_ = FilterInput();

private slots:
    void initTestCase() { IgnoreSigpipe(); }
    void init() {
        MakeTestFolder();
        PutFile(At("input"), Bytes(input_));
    }
    void cleanup() { TidyTestFolder(); }

    void convertsAsTrDoes_data() {
        QTest::addColumn<bool>("toWindows");
        QTest::addColumn<bool>("inputFromPipe");
        QTest::addColumn<bool>("outputToPipe");
        for (const bool toWindows : {true, false})
            for (const bool inputFromPipe : {false, true})
                for (const bool outputToPipe : {false, true})
                    QTest::addRow("%s, input from a %s, output to a %s",
                                  toWindows ? "to Windows" : "to DOS",
                                  inputFromPipe ? "pipe" : "file", outputToPipe ? "pipe" : "file")
                        << toWindows << inputFromPipe << outputToPipe;
    }

    void convertsAsTrDoes() {
        QFETCH(bool, toWindows);
        QFETCH(bool, inputFromPipe);
        QFETCH(bool, outputToPipe);
        // The reference: tr itself, on the same bytes.
        ProgramStart tr;
        tr.program = "tr";
        tr.arguments = {OctalList(toWindows ? DosLetters : WinLetters),
                        OctalList(toWindows ? WinLetters : DosLetters)};
        tr.inputPath = Path("input");
        const ProgramEnd reference = RunProgram(tr);
        QVERIFY2(reference.exitCode == 0 && reference.out.size() == input_.size(),
                 reference.Described().c_str());
        const std::size_t letters = Differences(input_, reference.out);
        QVERIFY(letters > 100000);

        ProgramStart filter;
        filter.arguments = {toWindows ? "--dos-nach-windows" : "--windows-nach-dos", "-"};
        if (inputFromPipe) {
            filter.pipeInput = true;
            filter.pipedInput = input_;
        } else {
            filter.inputPath = Path("input");
        }
        const int outputFile =
            outputToPipe
                ? -1
                : ::open(Path("output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        filter.output = outputFile;
        const ProgramEnd end = RunProgram(filter);
        if (outputFile >= 0) ::close(outputFile);
        QVERIFY2(end.exitCode == 0, end.Described().c_str());
        const std::string output = outputToPipe ? end.out : Content(At("output")).toStdString();
        QCOMPARE(output.size(), reference.out.size());
        QVERIFY2(output == reference.out, "not what tr makes of it");
        QCOMPARE(Bytes(end.err), Bytes(ConvertedLines(letters)));
        // The input file is only read.
        QVERIFY(Content(At("input")) == Bytes(input_));
    }

    // The probe counts what comes in and passes none of it on.
    void probesStandardInputWithoutPassingItOn() {
        std::size_t dos = 0, windows = 0;
        for (const char c : input_) {
            dos += DosLetters.find(c) != std::string::npos;
            windows += WinLetters.find(c) != std::string::npos;
        }
        ProgramStart probe;
        probe.arguments = {"--pruefen", "-"};
        probe.pipeInput = true;
        probe.pipedInput = input_;
        const ProgramEnd end = RunProgram(probe);
        QVERIFY2(end.exitCode == 0, end.Described().c_str());
        const char* verdict = dos > windows   ? "sieht nach DOS aus"
                              : windows > dos ? "sieht nach Windows aus"
                                              : "unklar";
        QCOMPARE(Bytes(end.out),
                 Bytes("(Standardeingabe): DOS => Windows " + std::to_string(dos) +
                       (dos == 1 ? " Buchstabe" : " Buchstaben") + ", Windows => DOS " +
                       std::to_string(windows) + (windows == 1 ? " Buchstabe" : " Buchstaben") +
                       "; " + verdict + ".\n"));
    }

    // Standard output a pipe nobody reads any more, as `zeichwandel ... - | head -c 0` leaves
    // it: the filter fails and says so, and the files after it are still converted.
    void aClosedReaderIsAFailureNotADeath() {
        PutFile(At("a.txt"), Bytes(DosLetters));
        int output[2];
        QCOMPARE(::pipe2(output, O_CLOEXEC), 0);
        ::close(output[0]);
        ProgramStart filter =
            InFolder(QFile::encodeName(dir_).toStdString(), {"--dos-nach-windows", "-", "a.txt"});
        filter.inputPath = Path("input");
        filter.output = output[1];
        const ProgramEnd end = RunProgram(filter);
        ::close(output[1]);
        QVERIFY2(end.exitCode == 1, end.Described().c_str());
        QCOMPARE(Bytes(end.err),
                 QByteArray("(Standardeingabe): Fehler: die Standardausgabe ist geschlossen.\n"
                            "a.txt: 7 Buchstaben umgewandelt.\n"
                            "zeichwandel: 1 Datei umgewandelt (7 Buchstaben), 0 unverändert, 1 "
                            "Fehler.\n"));
        QCOMPARE(Content(At("a.txt")), Bytes(WinLetters));
    }
};

QTEST_APPLESS_MAIN(FileToolFilterTest)
#include "FileTool_filter_test.moc"
