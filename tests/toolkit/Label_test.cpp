/*
 * Checks a label's mouse, focus and caption behaviour by sending synthetic events to shown windows
 * and by comparing size hints. Each test builds its own widgets, so no state passes between them.
 */
#include "Label.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class LabelTest : public QObject {
    Q_OBJECT

private slots:
    void clickedOnlyForLeftReleaseInside_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("releaseAt");
        QTest::addColumn<int>("clicks");

        QTest::newRow("left inside") << Qt::LeftButton << QPoint(10, 5) << 1;
        QTest::newRow("right inside") << Qt::RightButton << QPoint(10, 5) << 0;
        QTest::newRow("middle inside") << Qt::MiddleButton << QPoint(10, 5) << 0;
        // x = 200 lies beyond the label's width of 80 but within the 300 wide window. The label
        // still receives the release and has to test the position itself.
        QTest::newRow("left dragged off") << Qt::LeftButton << QPoint(200, 5) << 0;
    }

    void clickedOnlyForLeftReleaseInside() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, releaseAt);
        QFETCH(int, clicks);

        QWidget window;
        window.resize(300, 40);
        TLabel label(&window);
        label.setGeometry(0, 0, 80, 20);
        label.SetCaption("Autor");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicked(&label, &TLabel::clicked);

        QTest::mousePress(&label, button, {}, QPoint(10, 5));
        QTest::mouseRelease(&label, button, {}, releaseAt);
        QCOMPARE(clicked.count(), clicks);
    }

    void neverTakesFocus() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new QLineEdit;
        auto* label = new TLabel;
        auto* second = new QLineEdit;
        label->SetCaption("Autor");
        layout->addWidget(edit);
        layout->addWidget(label);
        layout->addWidget(second);
        window.show();
        // hasFocus() is true only in an active window, so exposure alone would not do.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Gives the focus a known holder, so a label that took it on the click would be noticed.
        edit->setFocus();

        QTest::mouseClick(label, Qt::LeftButton);
        QVERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_Tab);
        QVERIFY(second->hasFocus()); // Tab passes over the label
    }

    void captionIsShownAsWritten() {
        // Markup and "&" come through literally, so a caption cannot change how it is drawn.
        TLabel markup;
        // Set by property name, so this also checks that Caption is reachable through Qt's
        // property system.
        markup.setProperty("Caption", "<b>Autor</b> & Co");
        TLabel plain;
        plain.SetCaption("Autor & Co");
        QCOMPARE(markup.Caption(), QStringLiteral("<b>Autor</b> & Co"));
        // Interpreted markup would hide the tags and leave about the same visible text as the
        // plain label; drawn literally, the seven extra characters make it wider.
        QVERIFY(markup.sizeHint().width() > plain.sizeHint().width());
        QCOMPARE(markup.textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(LabelTest)
#include "Label_test.moc"
