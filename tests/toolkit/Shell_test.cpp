#include "Shell.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>

// Catches what would reach the desktop's opener; offscreen itself opens nothing.
class OpenedLinks : public QObject {
    Q_OBJECT

public:
    OpenedLinks() {
        QDesktopServices::setUrlHandler("mailto", this, "open");
        QDesktopServices::setUrlHandler("http", this, "open");
    }
    ~OpenedLinks() override {
        QDesktopServices::unsetUrlHandler("mailto");
        QDesktopServices::unsetUrlHandler("http");
    }

    QStringList links;

public slots:
    void open(const QUrl& url) { links.append(QString::fromUtf8(url.toEncoded())); }
};

class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void openHandsLinkOverUnchanged_data() {
        QTest::addColumn<QString>("link");
        QTest::newRow("mail") << "mailto:autor@example.de";
        QTest::newRow("mail with subject") << "mailto:autor@example.de?subject=Hallo%20Welt";
        QTest::newRow("web") << "http://www.example.de/pfad/seite.html?a=1&b=2#teil";
    }

    void openHandsLinkOverUnchanged() {
        QFETCH(QString, link);
        OpenedLinks opened;
        const int result =
            ShellExecuteA(nullptr, "open", link.toUtf8().constData(), "", "", SW_SHOWMAXIMIZED);
        QVERIFY2(result > 32, QByteArray::number(result));
        QCOMPARE(opened.links, QStringList{link});
    }

    // Blanks and quotes are percent-encoded, so the opener receives exactly one argument; shell
    // syntax such as "$(id)" stays inert text because no shell ever reads the URL.
    void shellSyntaxStaysInsideOneUrl() {
        OpenedLinks opened;
        const int result =
            ShellExecuteA(nullptr, "open", "http://www.example.de/a b\"c\"\t;rm -rf ~;$(id)`id`",
                          "", "", SW_SHOWMAXIMIZED);
        QVERIFY(result > 32);
        QCOMPARE(opened.links.size(), 1);
        const QString sent = opened.links.first();
        QVERIFY2(sent.startsWith("http://www.example.de/"), qPrintable(sent));
        for (QChar c : QStringLiteral(" \"\t\n"))
            QVERIFY2(!sent.contains(c), qPrintable(sent));
    }

    void refusedCallsOpenNothing_data() {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("parameters");
        QTest::addColumn<bool>("nullVerb");
        QTest::addColumn<bool>("nullFile");

        QTest::newRow("other verb") << QByteArray("print") << QByteArray("http://example.de")
                                    << QByteArray() << false << false;
        QTest::newRow("verb case") << QByteArray("OPEN") << QByteArray("http://example.de")
                                   << QByteArray() << false << false;
        QTest::newRow("no verb") << QByteArray() << QByteArray("http://example.de") << QByteArray()
                                 << true << false;
        QTest::newRow("no file") << QByteArray("open") << QByteArray() << QByteArray() << false
                                 << true;
        QTest::newRow("empty file")
            << QByteArray("open") << QByteArray("") << QByteArray() << false << false;
        QTest::newRow("no scheme")
            << QByteArray("open") << QByteArray("example.de") << QByteArray() << false << false;
        QTest::newRow("parameters") << QByteArray("open") << QByteArray("http://example.de")
                                    << QByteArray("--new-window") << false << false;
    }

    void refusedCallsOpenNothing() {
        QFETCH(QByteArray, verb);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, parameters);
        QFETCH(bool, nullVerb);
        QFETCH(bool, nullFile);
        OpenedLinks opened;
        const int result = ShellExecuteA(nullptr, nullVerb ? nullptr : verb.constData(),
                                         nullFile ? nullptr : file.constData(),
                                         parameters.constData(), nullptr, SW_SHOWMAXIMIZED);
        QVERIFY2(result <= 32, QByteArray::number(result));
        QVERIFY(opened.links.isEmpty());
    }

    void failingOpenerIsReported() {
        // Offscreen has no opener for this scheme, like a desktop without a news reader.
        const int result =
            ShellExecuteA(nullptr, "open", "news:de.comp.lang.misc", "", "", SW_SHOWMAXIMIZED);
        QVERIFY2(result <= 32, QByteArray::number(result));
    }
};

QTEST_MAIN(ShellTest)
#include "Shell_test.moc"
