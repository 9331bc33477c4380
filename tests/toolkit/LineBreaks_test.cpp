#include "LineBreaks.h"

#include <QTest>

#include <random>
#include <string>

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
        }
    }
};

QTEST_MAIN(LineBreaksTest)
#include "LineBreaks_test.moc"
