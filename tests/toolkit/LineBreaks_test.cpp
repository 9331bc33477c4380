#include "LineBreaks.h"

#include <QTest>

#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

// The rule in its plainest form, to hold the fast version against.
std::string Reference(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\r\n";
            ++i;
        } else if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

// Each line's first byte, then the text's length.
std::vector<std::size_t> ReferenceStarts(const std::string& text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    starts.push_back(text.size());
    return starts;
}

// The text as a file read hands it over.
GapBuffer<char> Read(const std::string& text) {
    return GapBuffer<char>(std::span<const char>(text.data(), text.size()), 7);
}

// The text taken over whole must hold the normalised bytes and the start of every line.
void ExpectTakenOver(const std::string& text) {
    NormalizedText taken = NormalizeLineBreaks(Read(text));
    const std::string expected = Reference(text);
    QCOMPARE(std::string(taken.View()), expected);
    const std::span<const std::size_t> starts = taken.lineStarts.Whole();
    QCOMPARE(std::vector<std::size_t>(starts.begin(), starts.end()), ReferenceStarts(expected));
}

} // namespace

class LineBreaksTest : public QObject {
    Q_OBJECT

private slots:
    void breaksBecomeCrLf_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("no break") << QByteArray("abc") << QByteArray("abc");
        QTest::newRow("CR LF stays") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("lone LF") << QByteArray("a\nb") << QByteArray("a\r\nb");
        QTest::newRow("lone CR") << QByteArray("a\rb") << QByteArray("a\r\nb");
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb");
        QTest::newRow("CR CR LF") << QByteArray("\r\r\n") << QByteArray("\r\n\r\n");
        QTest::newRow("only breaks") << QByteArray("\n\n\r") << QByteArray("\r\n\r\n\r\n");
        QTest::newRow("CR at the end") << QByteArray("a\r") << QByteArray("a\r\n");
        QTest::newRow("mixed") << QByteArray("1\r\n2\n3\r4") << QByteArray("1\r\n2\r\n3\r\n4");
        QTest::newRow("NUL and 0x1A are ordinary")
            << QByteArray("a\0\nb\x1A", 5) << QByteArray("a\0\r\nb\x1A", 6);
    }

    void breaksBecomeCrLf() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const std::string result = NormalizeLineBreaks(input.toStdString());
        QCOMPARE(QByteArray::fromStdString(result), expected);
        QCOMPARE(NormalizeLineBreaks(result), result); // a normalised text stays as it is
        ExpectTakenOver(input.toStdString());
    }

    // The text taken over is checked 64 bytes at a time: breaks on either side of a block's
    // edge, and more lines than the index first makes room for.
    void takenOverAcrossBlockEdges_data() {
        QTest::addColumn<QByteArray>("input");
        const auto at = [](std::size_t offset, const char* tail) {
            return QByteArray(qsizetype(offset), 'x') + tail;
        };
        QTest::newRow("CR LF split by the edge") << at(63, "\r\nab");
        QTest::newRow("CR LF ending the block") << at(62, "\r\n");
        QTest::newRow("lone CR ending the block") << at(63, "\rab");
        QTest::newRow("lone CR ending the text") << at(127, "\r");
        QTest::newRow("lone LF starting a block") << at(64, "\nab");
        QTest::newRow("lone LF at the start") << at(0, "\nab") + QByteArray(100, 'y');
        QTest::newRow("lone CR deep in CR LF text")
            << QByteArray("ab\r\n").repeated(100) + "\r" + QByteArray("ab\r\n").repeated(100);
        QTest::newRow("empty lines only") << QByteArray("\r\n").repeated(5000);
        QTest::newRow("LF only, many lines") << QByteArray("\n").repeated(5000);
    }

    void takenOverAcrossBlockEdges() {
        QFETCH(QByteArray, input);
        ExpectTakenOver(input.toStdString());
    }

    // Long random texts dense in breaks reach every path of the run copying.
    void agreesWithThePlainRuleOnRandomText() {
        std::mt19937 random(1252);
        const char alphabet[] = {'\r', '\n', 'a', '\0', '\x84'};
        for (int round = 0; round < 200; ++round) {
            std::string text(random() % 300, ' ');
            for (char& c : text)
                c = alphabet[random() % sizeof alphabet];
            QCOMPARE(NormalizeLineBreaks(text), Reference(text));
            ExpectTakenOver(text);
        }
        // All pairs, so the text is taken over as it is, its breaks anywhere in the blocks.
        const char* const pieces[] = {"\r\n", "a", "\0", "\x84", "\x1A"};
        for (int round = 0; round < 200; ++round) {
            std::string text;
            for (std::size_t i = random() % 600; i > 0; --i) {
                const char* piece = pieces[random() % 5];
                text.append(piece, piece[0] == '\r' ? 2 : 1);
            }
            ExpectTakenOver(text);
        }
    }
};

QTEST_MAIN(LineBreaksTest)
#include "LineBreaks_test.moc"
