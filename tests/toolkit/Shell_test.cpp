#include "OpenerStandIn.h"
#include "Shell.h"

#include <QTest>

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
        OpenerStandIn opener;
        const int result =
            ShellExecuteA(nullptr, "open", link.toUtf8().constData(), "", "", SW_SHOWMAXIMIZED);
        QVERIFY2(result > HighestShellError, QByteArray::number(result));
        QTRY_COMPARE(opener.Links(), QStringList{link});
    }

    // Blanks and quotes are percent-encoded, so the opener receives exactly one argument; shell
    // syntax such as "$(id)" stays inert text because no shell ever reads the URL.
    void shellSyntaxStaysInsideOneUrl() {
        OpenerStandIn opener;
        const int result =
            ShellExecuteA(nullptr, "open", "http://www.example.de/a b\"c\"\t;rm -rf ~;$(id)`id`",
                          "", "", SW_SHOWMAXIMIZED);
        QVERIFY(result > HighestShellError);
        // Every character arrives, the blank, quotes, tab and back quotes as their %-codes.
        QTRY_COMPARE(
            opener.Links(),
            QStringList{"http://www.example.de/a%20b%22c%22%09;rm%20-rf%20~;$(id)%60id%60"});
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
        OpenerStandIn opener;
        const int result = ShellExecuteA(nullptr, nullVerb ? nullptr : verb.constData(),
                                         nullFile ? nullptr : file.constData(),
                                         parameters.constData(), nullptr, SW_SHOWMAXIMIZED);
        QVERIFY2(result <= HighestShellError, QByteArray::number(result));
        opener.Settled();
        QVERIFY(opener.Links().isEmpty());
    }

    void failingOpenerIsReported() {
        // Without xdg-open the link goes to Qt, and offscreen has no opener for it, like a
        // desktop without a news reader.
        OpenerStandIn none(OpenerStandIn::Missing);
        const int result =
            ShellExecuteA(nullptr, "open", "news:de.comp.lang.misc", "", "", SW_SHOWMAXIMIZED);
        QVERIFY2(result <= HighestShellError, QByteArray::number(result));
    }

    void openerThatCannotStartIsReported() {
        // An xdg-open whose interpreter is missing cannot be started; that is known at once.
        OpenerStandIn opener;
        OpenerStandIn broken(OpenerStandIn::Unstartable); // first on PATH
        int failures = 0;
        const int result = ShellExecuteA(nullptr, "open", "mailto:autor@example.de", "", "",
                                         SW_SHOWMAXIMIZED, [&] { ++failures; });
        QVERIFY2(result <= HighestShellError, QByteArray::number(result));
        opener.Settled();
        QCOMPARE(failures, 0); // told once, by the result
    }

    // xdg-open ends with 3 when no program is registered for the link and with 4 when the one
    // it found failed; both come after the call has returned.
    void laterFailureIsReportedOnce_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("failures");
        QTest::newRow("opened") << 0 << 0;
        QTest::newRow("no program") << 3 << 1;
        QTest::newRow("program failed") << 4 << 1;
        QTest::newRow("other error") << 1 << 1;
    }

    void laterFailureIsReportedOnce() {
        QFETCH(int, exitCode);
        QFETCH(int, failures);
        OpenerStandIn opener(exitCode);
        int reported = 0;
        const int result = ShellExecuteA(nullptr, "open", "mailto:autor@example.de", "", "",
                                         SW_SHOWMAXIMIZED, [&] { ++reported; });
        QVERIFY2(result > HighestShellError, QByteArray::number(result));
        QTRY_COMPARE(opener.Links(), QStringList{"mailto:autor@example.de"});
        QTRY_COMPARE(reported, failures);
        opener.Settled();
        QCOMPARE(reported, failures);
    }
};

QTEST_MAIN(ShellTest)
#include "Shell_test.moc"
