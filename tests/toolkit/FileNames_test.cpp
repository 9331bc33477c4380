// A file name's bytes survive the way through a QString whatever they are, and a message shows
// what a name holds without hiding a byte.

#include "ByteNamedFiles.h"
#include "FileNames.h"
#include "WorkingFolder.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::string_literals;

class FileNamesTest : public QObject {
    Q_OBJECT

    static void CompareRoundTrip(const std::string& bytes) {
        const std::string back = FileNameBytes(FileNameFromBytes(bytes));
        QVERIFY2(back == bytes,
                 ("changed: " + Printable(bytes) + " -> " + Printable(back)).c_str());
    }

private slots:
    // Every byte alone and every pair of bytes, so each lead byte meets each follower.
    void everyByteAndPairComesBack() {
        for (int first = 0; first < 256; ++first) {
            CompareRoundTrip(std::string(1, char(first)));
            for (int second = 0; second < 256; ++second) {
                CompareRoundTrip(std::string{char(first), char(second)});
                if (QTest::currentTestFailed()) return;
            }
        }
    }

    // Random bytes, with runs from the UTF-8 lead and follower ranges to make near-valid
    // sequences (truncated, overlong, surrogates, past U+10FFFF) common.
    void randomBytesComeBack() {
        QRandomGenerator random(15);
        const std::string pool = "\x80\xBF\xC0\xC1\xC2\xDF\xE0\xED\xEF\xF0\xF4\xF5\xFF/a."s;
        for (int round = 0; round < 20000; ++round) {
            std::string bytes(random.bounded(12), '\0');
            for (char& byte : bytes)
                byte = random.bounded(2) ? pool[random.bounded(int(pool.size()))]
                                         : char(random.bounded(256));
            CompareRoundTrip(bytes);
            if (QTest::currentTestFailed()) return;
        }
    }

    // Valid UTF-8, from every plane, reads as Qt reads it and writes back as Qt writes it, so
    // names from the file dialogs keep meaning what they meant.
    void validUtf8IsOrdinaryText() {
        QRandomGenerator random(8);
        for (int round = 0; round < 5000; ++round) {
            QString text;
            for (int i = random.bounded(8); i > 0; --i) {
                char32_t code = random.bounded(0x110000);
                if (code >= 0xD800 && code <= 0xDFFF) code = u'ä';
                text += QString::fromUcs4(&code, 1);
            }
            const QByteArray utf8 = text.toUtf8();
            const std::string bytes(utf8.constData(), std::size_t(utf8.size()));
            QCOMPARE(FileNameFromBytes(bytes), text);
            QCOMPARE(FileNameBytes(text), bytes);
        }
    }

    void undecodableBytesBecomeLoneEscapes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::newRow("DOS Ä") << QByteArray("\x8E.TXT") << QString::fromUtf16(u"\xDC8E.TXT");
        QTest::newRow("0xFF") << QByteArray("a\xFF") << QString::fromUtf16(u"a\xDCFF");
        QTest::newRow("Latin-1 üß")
            << QByteArray("\xFC\xDF") << QString::fromUtf16(u"\xDCFC\xDCDF");
        QTest::newRow("overlong slash")
            << QByteArray("\xC0\xAF") << QString::fromUtf16(u"\xDCC0\xDCAF");
        QTest::newRow("encoded surrogate")
            << QByteArray("\xED\xA0\x80") << QString::fromUtf16(u"\xDCED\xDCA0\xDC80");
        QTest::newRow("past U+10FFFF")
            << QByteArray("\xF4\x90\x80\x80") << QString::fromUtf16(u"\xDCF4\xDC90\xDC80\xDC80");
        QTest::newRow("cut short before ASCII")
            << QByteArray("\xE2\x82z") << QString::fromUtf16(u"\xDCE2\xDC82z");
        QTest::newRow("valid around invalid")
            << QByteArray("\xC3\xA4\x8E\xC3\xA4") << QString::fromUtf16(u"ä\xDC8Eä");
    }
    void undecodableBytesBecomeLoneEscapes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QCOMPARE(FileNameFromBytes(std::string_view(bytes.constData(), bytes.size())), name);
    }

    // A text that did not come from a name's bytes never turns into ASCII (a "/" or "..") or
    // into a byte on the way out.
    void strayEscapesAreNoBytes() {
        QCOMPARE(FileNameBytes(QString::fromUtf16(u"a\xDC2F"
                                                  "b")),
                 "a\xEF\xBF\xBD"
                 "b"s);
        QCOMPARE(FileNameBytes(QString::fromUtf16(u"\xD800"
                                                  "x")),
                 "\xEF\xBF\xBD"
                 "x"s);
        QCOMPARE(FileNameBytes(QString::fromUtf16(u"\xDE00")), "\xEF\xBF\xBD"s);
        // A lead surrogate with an escape after it is a pair, as Qt reads it too.
        QCOMPARE(FileNameBytes(QString::fromUtf16(u"\xD83D\xDC80")), "\xF0\x9F\x92\x80"s);
    }

    void shownNamesHideNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain UTF-8") << QByteArray("/tmp/Gr\xC3\xBC\xC3\x9F"
                                                   "e.txt")
                                     << QStringLiteral("/tmp/Grüße.txt");
        QTest::newRow("DOS Ä") << QByteArray("/tmp/\x8E.TXT") << QStringLiteral("/tmp/\\x8E.TXT");
        QTest::newRow("0xFF") << QByteArray("a\xFF"
                                            "b")
                              << QStringLiteral("a\\xFFb");
        QTest::newRow("line break") << QByteArray("a\nb") << QStringLiteral("a\\x0Ab");
        QTest::newRow("tab and DEL") << QByteArray("\t\x7F") << QStringLiteral("\\x09\\x7F");
        QTest::newRow("C1 control") << QByteArray("a\xC2\x85"
                                                  "b")
                                    << QStringLiteral("a\\u0085b");
        QTest::newRow("line separator") << QByteArray("a\xE2\x80\xA8"
                                                      "b")
                                        << QStringLiteral("a\\u2028b");
        // Else a name "\x8E" (four characters) could not be told from the byte.
        QTest::newRow("backslash") << QByteArray("a\\x8E") << QStringLiteral("a\\\\x8E");
        QTest::newRow("beyond the BMP") << QByteArray("\xF0\x9F\x98\x80") << QStringLiteral("😀");
    }
    void shownNamesHideNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(
            ShownFileName(FileNameFromBytes(std::string_view(bytes.constData(), bytes.size()))),
            shown);
    }

    // A relative name is completed from the working folder's own bytes, however it is named.
    void relativeNamesKeepTheWorkingFolderBytes() {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const std::string folder = base.path().toStdString() + "/alt\x8E\xFF";
        QCOMPARE(::mkdir(folder.c_str(), 0755), 0);
        QString absolute, kept;
        {
            const WorkingFolder working(folder);
            absolute = AbsoluteFileName(FileNameFromBytes("./sub/../a\x8E.txt"));
            kept = AbsoluteFileName(FileNameFromBytes("/x/./y\xFF"));
        }
        QCOMPARE(FileNameBytes(absolute), folder + "/a\x8E.txt");
        QCOMPARE(FileNameBytes(kept), "/x/y\xFF"s);
    }
};

QTEST_GUILESS_MAIN(FileNamesTest)
#include "FileNames_test.moc"
