/*
 * Checks the conversion between Windows-1252 bytes and Qt strings in both directions. One test
 * turns all 256 byte values into UTF-16 and back, then compares each unit with what iconv gives
 * for the same byte. The other runs a table of strings through the byte direction and expects a
 * question mark for each character without a byte. The two tests share no state and can run in
 * either order.
 */
#include "CodepageText.h"
#include "IconvReference.h"

#include <QTest>

#include <string>

class CodepageTest : public QObject {
    Q_OBJECT

private slots:
    void everyByteRoundTripsAndMatchesTheSystemTable() {
        std::string all;
        for (int byte = 0; byte < 256; ++byte)
            all += static_cast<char>(byte);
        // Byte n has to land at index n, because the second loop reads text.at(byte). Byte 0 comes
        // first, so a conversion that stopped at a zero byte would return an empty string.
        const QString text = Win1252ToUnicode(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(UnicodeToWin1252(text), all);

        const std::string unassigned = "\x81\x8D\x8F\x90\x9D";
        for (int byte = 0; byte < 256; ++byte) {
            char16_t expected = 0;
            if (unassigned.find(static_cast<char>(byte)) != std::string::npos) {
                expected = static_cast<char16_t>(byte); // the C1 control of the same value
            } else {
                // glibc's converter is an independent account of the code page; it rejects the
                // five bytes the code page leaves unassigned.
                const IconvResult unit = IconvConvert(std::string(1, static_cast<char>(byte)),
                                                      "WINDOWS-1252", "UTF-16LE");
                QVERIFY2(unit.error.empty(),
                         qPrintable(QString::number(byte, 16) + ": " + unit.error.c_str()));
                QCOMPARE(unit.bytes.size(), std::size_t{2});
                // The low byte comes first: 0x80 arrives as AC 20 and is joined to 0x20AC. Without
                // the casts to unsigned char a byte such as 0xAC could be sign-extended and fill
                // the upper bits with ones.
                expected = static_cast<char16_t>(static_cast<unsigned char>(unit.bytes[0]) |
                                                 static_cast<unsigned char>(unit.bytes[1]) << 8);
            }
            QCOMPARE(text.at(byte).unicode(), expected);
        }
    }

    void charactersOutsideTheCodePageBecomeQuestionMarks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Byte 0x80 is the Euro sign, so U+0080 has nothing to map to, unlike U+0081, which
        // round-trips above.
        QTest::newRow("C1 control that has no byte") << QString(QChar(0x80)) << QByteArray("?");
        QTest::newRow("Latin Extended") << QStringLiteral("\u0100\u0153") << QByteArray("?\x9C");
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("a\u2028b\u2029c") << QByteArray("a?b?c");
        QTest::newRow("object replacement") << QStringLiteral("\uFFFC") << QByteArray("?");
        QTest::newRow("CJK") << QStringLiteral("\u65E5\u672C") << QByteArray("??");
        QTest::newRow("pair outside the BMP is one character")
            << QStringLiteral("x\U0001F600y") << QByteArray("x?y");
        // A low surrogate before a high one forms no pair, so each gives its own mark; the last
        // one also ends the string, with no unit after it to look at.
        QTest::newRow("lone surrogates")
            << QString(QChar(0xDC00)) + QChar(0xD800) + QChar('z') + QChar(0xD800)
            << QByteArray("??z?");
        QTest::newRow("question mark itself") << QStringLiteral("?") << QByteArray("?");
        QTest::newRow("German and Euro") << QStringLiteral("\u00C4\u00F6\u00FC\u00DF\u20AC")
                                         << QByteArray("\xC4\xF6\xFC\xDF\x80");
    }

    void charactersOutsideTheCodePageBecomeQuestionMarks() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(QByteArray::fromStdString(UnicodeToWin1252(text)), bytes);
    }
};

QTEST_MAIN(CodepageTest)
#include "Codepage_test.moc"
