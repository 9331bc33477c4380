/*
 * Follows a link label from the value written to it, through the caption it shows, to the address
 * handed to the desktop. SetLink() stores the value, with a prefix where its rules ask for one,
 * and settles the caption from the component name and CaptionChange as they stand at that moment,
 * so the order of the setters matters. Connect(), a left click and a screen reader's press then
 * send the stored link to the opener. OpenerStandIn takes the opener's place and must exist before
 * a link is opened. Links arrive with a delay: tests wait for an expected one, and call Settled()
 * before ruling out another.
 */
#include "FormReader.h"
#include "OpenerStandIn.h"
#include "Url.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

class UrlTest : public QObject {
    Q_OBJECT

private slots:
    void constructorDefaults() {
        TUrl url;
        QCOMPARE(url.font().family(), QStringLiteral("Arial"));
        QCOMPARE(url.font().pointSize(), 10);
        QVERIFY(url.font().underline());
        QVERIFY(!url.font().bold());
        QVERIFY(!url.font().italic());
        QVERIFY(!url.font().strikeOut());
        QCOMPARE(url.palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(url.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(url.focusPolicy(), Qt::NoFocus);
        QCOMPARE(url.Link(), QString());
        QCOMPARE(url.Caption(), QString());
        // True from the start, so a label whose flag nobody touches takes the written value as its
        // caption.
        QVERIFY(url.CaptionChange());
        // The published names are what form resources write.
        QCOMPARE(url.property("Link").toString(), QString());
        // An undeclared property reads as an invalid QVariant, whose toBool() is false; true
        // therefore also shows that the name is published.
        QCOMPARE(url.property("CaptionChange").toBool(), true);
    }

    void writingLink_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");

        QTest::newRow("mail address") << "autor@example.de"
                                      << "mailto:autor@example.de";
        QTest::newRow("mail link") << "mailto:autor@example.de"
                                   << "mailto:autor@example.de";
        QTest::newRow("www host") << "www.example.de"
                                  << "http://www.example.de";
        QTest::newRow("www with @ gets mailto only") << "www.autor@example.de"
                                                     << "mailto:www.autor@example.de";
        QTest::newRow("web link with user name") << "http://gast@www.example.de/"
                                                 << "mailto:http://gast@www.example.de/";
        QTest::newRow("web link") << "http://www.example.de/a?b=1&c=2"
                                  << "http://www.example.de/a?b=1&c=2";
        QTest::newRow("upper-case WWW") << "WWW.example.de"
                                        << "WWW.example.de";
        QTest::newRow("upper-case HTTP") << "HTTP://www.example.de"
                                         << "HTTP://www.example.de";
        // The prefix test is case-sensitive, so an address behind "MAILTO:" still gains one.
        QTest::newRow("upper-case MAILTO with @") << "MAILTO:autor@example.de"
                                                  << "mailto:MAILTO:autor@example.de";
        QTest::newRow("bare host") << "example.de"
                                   << "example.de";
        QTest::newRow("empty") << ""
                               << "";
    }

    void writingLink() {
        QFETCH(QString, value);
        QFETCH(QString, stored);

        TUrl following;
        following.setObjectName("Url1");
        following.SetLink(value);
        QCOMPARE(following.Link(), stored);
        QCOMPARE(following.Caption(), value); // the value as written, not the stored link

        // With CaptionChange off and a caption other than the component name, the same values must
        // leave the caption alone.
        TUrl fixed;
        fixed.setObjectName("Url1");
        fixed.SetCaption("Autor");
        fixed.SetCaptionChange(false);
        // Written by name, as a form resource does it, to show that the property takes the same
        // path as SetLink().
        fixed.setProperty("Link", value);
        QCOMPARE(fixed.property("Link").toString(), stored);
        QCOMPARE(fixed.Caption(), QStringLiteral("Autor"));
    }

    // Three outcomes: with captionChange on, the caption becomes the value as written; with it
    // off, a caption equal to the component name becomes the stored link, prefix included; any
    // other caption stays.
    void captionStillComponentNameShowsLink_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("captionChange");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expectedCaption");

        QTest::newRow("name as caption") << "Url1"
                                         << "Url1" << false << "www.example.de"
                                         << "http://www.example.de";
        QTest::newRow("other caption kept") << "Url1"
                                            << "Autor" << false << "www.example.de"
                                            << "Autor";
        QTest::newRow("value equal to name") << "Url1"
                                             << "Autor" << true << "Url1"
                                             << "Url1";
        QTest::newRow("value written shown, not name rule") << "Url1"
                                                            << "Url1" << true << "autor@example.de"
                                                            << "autor@example.de";
        // A label made in code has neither name nor caption; it then shows its link.
        QTest::newRow("no name, no caption") << ""
                                             << "" << false << "autor@example.de"
                                             << "mailto:autor@example.de";
    }

    void captionStillComponentNameShowsLink() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(bool, captionChange);
        QFETCH(QString, value);
        QFETCH(QString, expectedCaption);

        TUrl url;
        url.setObjectName(name);
        url.SetCaption(caption);
        url.SetCaptionChange(captionChange);
        // Last on purpose: the caption is settled while the link is written, from the name,
        // caption and flag set above.
        url.SetLink(value);
        QCOMPARE(url.Caption(), expectedCaption);
    }

    void connectOpensKnownSchemesOnce_data() {
        QTest::addColumn<QString>("link");

        QTest::newRow("http") << "http://www.example.de/seite?a=1&b=2";
        QTest::newRow("https") << "https://www.example.de/";
        QTest::newRow("ftp") << "ftp://ftp.example.de/pub/";
        QTest::newRow("news") << "news:de.comp.lang.misc";
        QTest::newRow("mailto") << "mailto:autor@example.de";
        QTest::newRow("mailto with subject") << "mailto:autor@example.de?subject=Zeichwandel";
        QTest::newRow("gopher") << "gopher://gopher.example.de/";
        QTest::newRow("telnet") << "telnet://bbs.example.de";
        QTest::newRow("socks") << "socks://proxy.example.de:1080";
    }

    void connectOpensKnownSchemesOnce() {
        QFETCH(QString, link);
        OpenerStandIn opener;
        TUrl url;
        url.SetLink(link);
        QCOMPARE(url.Link(), link);

        url.Connect(&url);
        QTRY_COMPARE(opener.Links(), QStringList{link});
        // The wait above ends at the first match, so a second start of the opener would go
        // unnoticed without this pause and the comparison after it.
        opener.Settled();
        QCOMPARE(opener.Links(), QStringList{link});
    }

    void connectIgnoresOtherLinks_data() {
        QTest::addColumn<QString>("link");

        QTest::newRow("empty") << "";
        QTest::newRow("bare host") << "example.de";
        QTest::newRow("upper-case WWW") << "WWW.example.de";
        QTest::newRow("upper-case HTTP") << "HTTP://www.example.de";
        QTest::newRow("scheme not in list") << "irc://irc.example.de/zeichwandel";
        QTest::newRow("scheme not at start") << "siehe http://www.example.de";
    }

    void connectIgnoresOtherLinks() {
        QFETCH(QString, link);
        OpenerStandIn opener;
        TUrl url;
        url.SetLink(link);

        // An ignored link is no error: Connect() returns quietly, whereas a known scheme without a
        // program throws, as linkNoProgramCanOpenIsAnError() shows.
        url.Connect(&url);
        opener.Settled();
        QVERIFY2(opener.Links().isEmpty(), qPrintable(opener.Links().join(' ')));
    }

    // A form resource writes the properties in its own order, and the caption depends on it.
    void resourceOrderDecidesCaption_data() {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("caption");

        // CaptionChange is still true when Link is written, so the address replaces "Autor"; the
        // false that follows comes too late to bring it back.
        QTest::newRow("Link before CaptionChange") << QByteArray(R"(
                Caption = "Autor"
                Link = "autor@example.de"
                CaptionChange = false
            )") << "autor@example.de";
        // The same three lines with the flag first: by the time Link is written the caption is
        // protected.
        QTest::newRow("CaptionChange before Link") << QByteArray(R"(
                Caption = "Autor"
                CaptionChange = false
                Link = "autor@example.de"
            )") << "Autor";
        // The caption equals the name given in the form text, so the stored link is shown, with
        // its prefix. This needs the name to be set before Link is written.
        QTest::newRow("caption still the component name") << QByteArray(R"(
                Caption = "Url1"
                CaptionChange = false
                Link = "autor@example.de"
            )") << "mailto:autor@example.de";
        // A full set of properties as a form carries them. The caption survives because
        // CaptionChange stands before Link, and the link, already complete, is not prefixed again.
        QTest::newRow("credits area") << QByteArray(R"(
                Left = 304
                Top = 320
                Width = 69
                Height = 14
                Cursor = crHandPoint
                Hint = "mailto:autor@example.de"
                Caption = "Autor"
                Font.Charset = DEFAULT_CHARSET
                Font.Color = clBlue
                Font.Height = -11
                Font.Name = "Arial"
                Font.Style = [fsUnderline]
                ParentFont = false
                ParentShowHint = false
                ShowHint = true
                CaptionChange = false
                Link = "mailto:autor@example.de"
            )") << "Autor";
    }

    void resourceOrderDecidesCaption() {
        QFETCH(QByteArray, properties);
        QFETCH(QString, caption);

        ClassTable classes = ToolkitClasses();
        // The reader makes objects from class names, so TUrl has to be in the table before the
        // text is read.
        classes.Register<TUrl>("TUrl");
        QWidget window;
        FormReader(classes).ReadText(
            &window, "Form1 : QWidget {\n Url1 : TUrl {\n" + properties + "}\n}\n", "Url1.form");

        // The name in the form text becomes the object name, and the label becomes a child of
        // window, which deletes it.
        auto* url = window.findChild<TUrl*>("Url1");
        QVERIFY(url != nullptr);
        QCOMPARE(url->Caption(), caption);
        // All rows end with the same link and the flag off, however the caption came out; the
        // order affects the caption alone.
        QCOMPARE(url->Link(), QStringLiteral("mailto:autor@example.de"));
        QVERIFY(!url->CaptionChange());

        OpenerStandIn opener;
        url->Connect(url);
        QTRY_COMPARE(opener.Links(), QStringList{"mailto:autor@example.de"});
    }

    void mouseClickOpensLink() {
        OpenerStandIn opener;
        TUrl url;
        // Switched off before the link is written, or the address would take the place of "Autor".
        url.SetCaptionChange(false);
        url.SetCaption("Autor");
        url.SetLink("autor@example.de");
        // mouseClick() without a position aims at the middle of the widget, so the label gets a
        // definite area to hit.
        url.resize(80, 20);
        url.show();
        QVERIFY(QTest::qWaitForWindowExposed(&url));

        // The right button goes first, while the list is still empty; after the left click a link
        // it had opened could not be told from the wanted one.
        QTest::mouseClick(&url, Qt::RightButton);
        opener.Settled();
        QVERIFY(opener.Links().isEmpty());
        QTest::mouseClick(&url, Qt::LeftButton);
        QTRY_COMPARE(opener.Links(), QStringList{"mailto:autor@example.de"});
        QVERIFY(!url.hasFocus());
    }

    // A screen reader finds a link named by its caption, with its target, and presses it: the
    // opener sees the link once, as after a click, and the label still takes no focus.
    void screenReaderFindsAndPressesTheLink() {
        OpenerStandIn opener;
        TUrl url;
        url.SetCaptionChange(false);
        url.SetCaption("M. Beispiel");
        url.SetLink("autor@example.de");
        url.show();
        QVERIFY(QTest::qWaitForWindowExposed(&url));
        // Qt owns the interface and keeps it for as long as the label lives, so it is not deleted
        // here.
        QAccessibleInterface* link = QAccessible::queryAccessibleInterface(&url);
        QVERIFY(link != nullptr);
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), QStringLiteral("M. Beispiel"));
        QCOMPARE(link->text(QAccessible::Description), QStringLiteral("mailto:autor@example.de"));
        QCOMPARE(link->text(QAccessible::Value), QStringLiteral("mailto:autor@example.de"));
        QVERIFY(link->state().linked);
        QAccessibleActionInterface* actions = link->actionInterface();
        QVERIFY(actions != nullptr);
        // The whole list is compared: Qt offers a set-focus action for widgets that accept focus,
        // and this label must not have one.
        QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        actions->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(opener.Links(), QStringList{"mailto:autor@example.de"});
        opener.Settled();
        QCOMPARE(opener.Links().size(), 1);
        QVERIFY(!url.hasFocus());
        QCOMPARE(url.focusPolicy(), Qt::NoFocus);
    }

    // A press that no program can take goes through the guard a click goes through: nothing
    // escapes, and the message is reported (here, without a window, on the log).
    void pressWithoutProgramReportsTheError() {
        OpenerStandIn none(OpenerStandIn::Missing);
        TUrl url;
        url.SetLink("autor@example.de");
        // Both expectations have to stand before the press. Qt Test fails the test if an announced
        // message does not appear, so these two lines are the actual checks: first Qt's own
        // warning, then the program's message word for word.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("openUrl"));
        QTest::ignoreMessage(QtCriticalMsg,
                             "Für den Link mailto:autor@example.de ist kein Programm eingerichtet");
        QAccessible::queryAccessibleInterface(&url)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
    }

    void linkNoProgramCanOpenIsAnError() {
        // No xdg-open, and offscreen has no opener of its own: the desktop cannot open the link.
        OpenerStandIn none(OpenerStandIn::Missing);
        TUrl url;
        url.SetLink("autor@example.de");
        // Stays empty if Connect() throws nothing, and the comparison at the end then fails.
        QString message;
        try {
            // Called directly, Connect() lets the exception through to its caller; the press in
            // the test above goes through a guard that turns the same error into a report.
            url.Connect(&url);
        } catch (const Exception& error) {
            // The message contains an umlaut and what() delivers bytes, so they have to be decoded
            // as UTF-8 to match.
            message = QString::fromUtf8(error.what());
        }
        QCOMPARE(message,
                 QString("Für den Link mailto:autor@example.de ist kein Programm eingerichtet"));
    }
};

// The class with Q_OBJECT is defined in this source file, so moc's output is included below, where
// the class is complete.
QTEST_MAIN(UrlTest)
#include "Url_test.moc"
