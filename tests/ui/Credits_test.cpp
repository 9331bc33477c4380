/*
 * Checks the credits on the main window, two static labels and a name that acts as a mail link, as
 * they are laid out, painted and used. Each test and each data row runs against a window opened in
 * init and closed in cleanup, while the application itself lasts for the whole run. The link tests
 * set up an OpenerStandIn before the click and then read from it which links were asked for. They
 * call Settled before checking that nothing further was opened. The tests of the look compare
 * configured properties with the pixels really painted.
 */
#include "Label.h"
#include "MainWindowFixture.h"
#include "MessageBoxSeen.h"
#include "ModalDriver.h"
#include "OpenerStandIn.h"
#include "Url.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolTip>

namespace {

// The expected text in the error box test spells this link out again, so the two must be changed
// together.
const QString MailLink = QStringLiteral("mailto:zeichwandel@example.org");

// Pixels of `widget` as painted that are plainly blue, as link text is.
int BluePixels(QWidget* widget) {
    // The widget is rendered into an image, so the count shows what its paint code draws, whatever
    // its palette says.
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only strong blue counts: (0, 0, 255) does, but an antialiased edge half way to
            // white, about (128, 128, 255), does not. The count is therefore lower than the number
            // of pixels the text touches.
            if (c.blue() > 150 && c.red() < 100 && c.green() < 100) ++count;
        }
    return count;
}

} // namespace

// QObject has to stay the first base because moc requires it. The fixture, inherited privately,
// supplies form_ and the start and end steps used below.
class CreditsTest : public QObject, MainWindowFixture {
    Q_OBJECT

    TLabel* Credit(const QString& name) const { return form_->Component<TLabel>(name); }
    TUrl* Url1() const { return form_->Component<TUrl>(QStringLiteral("Url1")); }

private slots:
    void initTestCase() { StartApplication(); }

    void init() {
        OpenWindow();
        // The tool tip belongs to the application, not to the window. One left over from an
        // earlier test would break the check that the static labels show none, or satisfy the wait
        // for the link's tip too early.
        QToolTip::hideText();
    }

    void cleanup() {
        QToolTip::hideText();
        CloseWindow();
    }

    void cleanupTestCase() { EndApplication(); }

    // Each row gives the exact rectangle as x, y, width and height, and the exact caption.
    void creditsFitBetweenTheButtonRows_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Label7") << "Label7" << QRect(208, 320, 83, 13) << "© 2026 Urheber:";
        QTest::newRow("Url1") << "Url1" << QRect(304, 320, 69, 14) << "M. Beispiel";
        QTest::newRow("Label8") << "Label8" << QRect(194, 336, 193, 13)
                                << "Freeware – Nutzung auf eigene Gefahr";
    }

    void creditsFitBetweenTheButtonRows() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, caption);
        TLabel* label = Credit(name);
        QCOMPARE(label->geometry(), place);
        QCOMPARE(label->Caption(), caption);
        QVERIFY(label->isVisible());
        // QRect::bottom() is top + height - 1, so Label8 ends at 336 + 13 - 1 = 348, just inside
        // the limit of 349.
        QVERIFY(place.top() >= 320 && place.bottom() <= 349);

        // Shown in the substituted font, the whole text fits the designed box.
        QCOMPARE(label->font().pixelSize(), 11);
        // QFontInfo names the font that was really matched, whereas QFont::family() returns the
        // name asked for. This check therefore needs Liberation Sans to be installed.
        QCOMPARE(QFontInfo(label->font()).family(), QString("Liberation Sans"));
        const QFontMetrics metrics(label->font());
        QVERIFY2(metrics.horizontalAdvance(caption) <= place.width(),
                 qPrintable(QString::number(metrics.horizontalAdvance(caption))));
        // The size hint is what the label itself asks for, which can be more than the bare text
        // measured above.
        QVERIFY2(label->sizeHint().width() <= place.width(),
                 qPrintable(QString::number(label->sizeHint().width())));
        QVERIFY2(metrics.height() <= place.height(), qPrintable(QString::number(metrics.height())));

        // Rectangles that merely touch do not intersect, so a button may sit directly against a
        // credit.
        for (TButton* button : form_->findChildren<TButton*>())
            QVERIFY2(!button->geometry().intersects(place), qPrintable(button->objectName()));
    }

    void staticLabelsUseTheWindowFont() {
        for (const char* name : {"Label7", "Label8"}) {
            TLabel* label = Credit(name);
            QCOMPARE(label->font(), form_->font());
            QVERIFY(!label->font().underline());
            QCOMPARE(label->cursor().shape(), Qt::ArrowCursor);
            QCOMPARE(label->toolTip(), QString());
            // The counterpart to the link's check: the same measure has to find nothing here,
            // which shows that it tells link text from plain text.
            QCOMPARE(BluePixels(label), 0);
        }
        // This is the family requested for the window, not the substitute it is drawn with.
        QCOMPARE(form_->font().family(), QString("MS Sans Serif"));
    }

    void nameLooksLikeAMailLink() {
        TUrl* url = Url1();
        // CaptionChange was already false when Link was written, so the name stays.
        QCOMPARE(url->Caption(), QString("M. Beispiel"));
        QCOMPARE(url->Link(), MailLink);
        QVERIFY(!url->CaptionChange());

        QCOMPARE(url->font().family(), QString("Arial"));
        QVERIFY(url->font().underline());
        QVERIFY(!url->font().bold());
        QCOMPARE(url->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(BluePixels(url) > 20); // really painted blue, not just configured
        QCOMPARE(url->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(url->toolTip(), MailLink);
    }

    void restingOnTheNameShowsTheLink() {
        // The static labels have no tip to show: asked for one, as the tool-tip timer asks,
        // they show nothing.
        for (const char* name : {"Label7", "Label8"}) {
            TLabel* label = Credit(name);
            // The event is sent directly and handled before sendEvent returns, so the absence of a
            // tip can be checked at once, without waiting for a timer.
            QHelpEvent help(QEvent::ToolTip, label->rect().center(),
                            label->mapToGlobal(label->rect().center()));
            QApplication::sendEvent(label, &help);
            QVERIFY2(!QToolTip::isVisible(), name);
        }

        TUrl* url = Url1();
        // Here the pointer really moves, so that Qt starts its own timer. The check below keeps
        // polling until the tip appears or its timeout runs out.
        QTest::mouseMove(url, url->rect().center());
        // Qt's own tool-tip delay, as a user waits for it.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), MailLink);
    }

    void clickingTheNameOpensTheMailLinkOnce() {
        OpenerStandIn opener;
        QTest::mouseClick(Url1(), Qt::LeftButton, {}, Url1()->rect().center());
        // QTRY_COMPARE stops at the first match, so a second opening that came later would slip
        // past it. The comparison after the last Settled catches that as well.
        QTRY_COMPARE(opener.Links(), QStringList{MailLink});
        opener.Settled();
        QCOMPARE(QApplication::activeModalWidget(), nullptr); // no error box

        // Dragging off the name before releasing is no click.
        QTest::mousePress(Url1(), Qt::LeftButton, {}, Url1()->rect().center());
        // For a label of 69 x 14 the bottom right corner is (68, 13), so the button is released at
        // (73, 18), outside the label.
        QTest::mouseRelease(Url1(), Qt::LeftButton, {},
                            Url1()->rect().bottomRight() + QPoint(5, 5));
        opener.Settled();
        QCOMPARE(opener.Links(), QStringList{MailLink});
    }

    void aLinkThatOpensKeepsTheWindowAsItIs() {
        OpenerStandIn opener;
        const Qt::WindowStates state = form_->windowState();
        const QRect geometry = form_->geometry();
        QWidget* focused = QApplication::focusWidget();
        // A precondition: the window has to start maximized for the comparison of its state below
        // to show that a maximized window stays so.
        QVERIFY(state & Qt::WindowMaximized);

        QTest::mouseClick(Url1(), Qt::LeftButton, {}, Url1()->rect().center());
        QTRY_COMPARE(opener.Links(), QStringList{MailLink});
        opener.Settled();
        QCOMPARE(form_->windowState(), state);
        QCOMPARE(form_->geometry(), geometry);
        QVERIFY(form_->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), focused);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void aLinkNoProgramTakesShowsTheErrorBox() {
        // xdg-open ends with 4 when the desktop's own opener fails, as GNOME's does for a mail
        // link with no mail program, and with 3 when it finds no program at all.
        for (int exitCode : {4, 3}) {
            OpenerStandIn opener(exitCode);
            BoxSeen seen;
            DialogUser user;
            // The answer has to be lined up before the click, because the error box is modal and
            // waits for it.
            user.Then(Answer("OK", &seen));

            QTest::mouseClick(Url1(), Qt::LeftButton, {}, Url1()->rect().center());
            // Once answered, the window carries on as before.
            QTRY_VERIFY(user.Done());
            QCOMPARE(user.Finish(), QString());
            QCOMPARE(seen.title, QString("Zeichwandel"));
            QCOMPARE(seen.text, QString("Für den Link mailto:zeichwandel@example.org ist kein "
                                        "Programm eingerichtet."));
            QCOMPARE(seen.icon, QMessageBox::Critical);
            QVERIFY(seen.onlyOk);
            QCOMPARE(opener.Links(), QStringList{MailLink});
            QVERIFY(form_->isVisible());
        }
    }

    void staticLabelsReactToNothing() {
        OpenerStandIn opener;
        QWidget* focused = QApplication::focusWidget();
        // Pins down where the focus starts, so that the later comparisons are made against a real
        // control and not against null.
        QCOMPARE(focused, form_->LoadBtn);
        for (const char* name : {"Label7", "Label8"}) {
            TLabel* label = Credit(name);
            QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
            QTest::mouseDClick(label, Qt::LeftButton, {}, label->rect().center());
            QCOMPARE(QApplication::focusWidget(), focused);
        }
        QTest::mouseClick(Url1(), Qt::RightButton, {}, Url1()->rect().center());
        opener.Settled();
        QCOMPARE(opener.Links(), QStringList());
        QCOMPARE(QApplication::focusWidget(), focused);

        // A whole round of Tab and of Shift+Tab passes the credits by.
        for (Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
            for (int i = 0; i < 9; ++i) {
                // The focus widget is asked for anew at each step, since the key has to go to
                // wherever the previous Tab led.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
                QVERIFY2(qobject_cast<TLabel*>(QApplication::focusWidget()) == nullptr,
                         qPrintable(QApplication::focusWidget()->objectName()));
            }
        }
    }
};

QTEST_MAIN(CreditsTest)
#include "Credits_test.moc"
