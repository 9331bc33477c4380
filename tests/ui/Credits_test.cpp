#include "Label.h"
#include "MainWindowFixture.h"
#include "Url.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolTip>
#include <QUrl>

namespace {

const QString kMailLink = QStringLiteral("mailto:zeichwandel@example.org");
const QStringList kSchemes = {"mailto", "http", "https", "ftp", "file", "news"};

// Pixels of `widget` as painted that are plainly blue, as link text is.
int BluePixels(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 100 && c.green() < 100) ++count;
        }
    return count;
}

} // namespace

// Offscreen opens nothing: every link that would leave the program lands here instead.
class OpenedLinks : public QObject {
    Q_OBJECT

public:
    OpenedLinks() {
        for (const QString& scheme : kSchemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedLinks() override {
        for (const QString& scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QStringList links;

public slots:
    // The encoded form is what a desktop opener receives as its one argument.
    void open(const QUrl& url) { links.append(QString::fromUtf8(url.toEncoded())); }
};

class CreditsTest : public QObject, TMainWindowFixture {
    Q_OBJECT

    TLabel* Credit(const QString& name) const { return form_->Component<TLabel>(name); }
    TUrl* Url1() const { return form_->Component<TUrl>(QStringLiteral("Url1")); }

private slots:
    void initTestCase() { StartApplication(); }

    void init() {
        OpenWindow();
        QToolTip::hideText();
    }

    void cleanup() {
        QToolTip::hideText();
        CloseWindow();
    }

    void cleanupTestCase() { EndApplication(); }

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
        QVERIFY(place.top() >= 320 && place.bottom() <= 349);

        // Shown in the substituted font, the whole text fits the designed box.
        QCOMPARE(label->font().pixelSize(), 11);
        QCOMPARE(QFontInfo(label->font()).family(), QString("Liberation Sans"));
        const QFontMetrics metrics(label->font());
        QVERIFY2(metrics.horizontalAdvance(caption) <= place.width(),
                 qPrintable(QString::number(metrics.horizontalAdvance(caption))));
        QVERIFY2(label->sizeHint().width() <= place.width(),
                 qPrintable(QString::number(label->sizeHint().width())));
        QVERIFY2(metrics.height() <= place.height(), qPrintable(QString::number(metrics.height())));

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
            QCOMPARE(BluePixels(label), 0);
        }
        QCOMPARE(form_->font().family(), QString("MS Sans Serif"));
    }

    void nameLooksLikeAMailLink() {
        TUrl* url = Url1();
        // CaptionChange was already false when Link was written, so the name stays.
        QCOMPARE(url->Caption(), QString("M. Beispiel"));
        QCOMPARE(url->Link(), kMailLink);
        QVERIFY(!url->CaptionChange());

        QCOMPARE(url->font().family(), QString("Arial"));
        QVERIFY(url->font().underline());
        QVERIFY(!url->font().bold());
        QCOMPARE(url->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(BluePixels(url) > 20); // really painted blue, not just configured
        QCOMPARE(url->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(url->toolTip(), kMailLink);
    }

    void restingOnTheNameShowsTheLink() {
        // The static labels have no tip to show: asked for one, as the tool-tip timer asks,
        // they show nothing.
        for (const char* name : {"Label7", "Label8"}) {
            TLabel* label = Credit(name);
            QHelpEvent help(QEvent::ToolTip, label->rect().center(),
                            label->mapToGlobal(label->rect().center()));
            QApplication::sendEvent(label, &help);
            QVERIFY2(!QToolTip::isVisible(), name);
        }

        TUrl* url = Url1();
        QTest::mouseMove(url, url->rect().center());
        // Qt's own tool-tip delay, as a user waits for it.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), kMailLink);
    }

    void clickingTheNameOpensTheMailLinkOnce() {
        OpenedLinks opened;
        QTest::mouseClick(Url1(), Qt::LeftButton, {}, Url1()->rect().center());
        QCOMPARE(opened.links, QStringList{kMailLink});
        QCOMPARE(QApplication::activeModalWidget(), nullptr); // no error box

        // Dragging off the name before releasing is no click.
        QTest::mousePress(Url1(), Qt::LeftButton, {}, Url1()->rect().center());
        QTest::mouseRelease(Url1(), Qt::LeftButton, {},
                            Url1()->rect().bottomRight() + QPoint(5, 5));
        QCOMPARE(opened.links.size(), 1);
    }

    void staticLabelsReactToNothing() {
        OpenedLinks opened;
        QWidget* focused = QApplication::focusWidget();
        QCOMPARE(focused, form_->LoadBtn);
        for (const char* name : {"Label7", "Label8"}) {
            TLabel* label = Credit(name);
            QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
            QTest::mouseDClick(label, Qt::LeftButton, {}, label->rect().center());
            QCOMPARE(QApplication::focusWidget(), focused);
        }
        QTest::mouseClick(Url1(), Qt::RightButton, {}, Url1()->rect().center());
        QCOMPARE(opened.links, QStringList());
        QCOMPARE(QApplication::focusWidget(), focused);

        // A whole round of Tab and of Shift+Tab passes the credits by.
        for (Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
            for (int i = 0; i < 9; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
                QVERIFY2(qobject_cast<TLabel*>(QApplication::focusWidget()) == nullptr,
                         qPrintable(QApplication::focusWidget()->objectName()));
            }
        }
    }
};

QTEST_MAIN(CreditsTest)
#include "Credits_test.moc"
