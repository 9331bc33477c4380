/*
 * Builds windows from a small text resource and checks their geometry, title bar buttons, focus,
 * component lookup and closing. The program plays two roles, chosen in main by one environment
 * variable: without it the FormTest suite runs, with it only the single check in
 * RestoredOnScreenTest. The suite starts its own executable again with that variable, a screen
 * description and a scale factor set, then judges the child by how it exits. Expected rectangles
 * travel to the child as text in the variable.
 */
#include "Buttons.h"
#include "Form.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// A window built from a small resource, as a program's own window would be.
class TSampleForm : public TForm {
    Q_OBJECT

public:
    explicit TSampleForm(const QByteArray& text) {
        FormReader().ReadText(this, text, QStringLiteral("sample.form"));
    }
};

namespace {

// ActiveControl names Second before Second is declared, so reading this text also covers a forward
// reference. Several tests rely on the maximized state and on BorderIcons listing the system menu
// alone.
const QByteArray Designed = R"(Form1 : TSampleForm {
    Left = 100
    Top = 42
    Width = 616
    Height = 455
    BorderIcons = [biSystemMenu]
    Caption = "Zeichwandel"
    WindowState = wsMaximized
    ActiveControl = Second
    First : TButton { Left = 10 Top = 10 Width = 80 Height = 25 Caption = "&Eins" }
    Second : TButton { Left = 10 Top = 40 Width = 80 Height = 25 Caption = "&Zwei" }
})";

// Repeats the four numbers in Designed; change both together.
const QRect designedOuter(100, 42, 616, 455);

// The outer rectangle, frame included, unlike QWidget::size(): for the designed form this is 616 x
// 455 where size() gives 608 x 428.
QRect OuterRect(const TForm& form) {
    return QRect(form.Left(), form.Top(), form.Width(), form.Height());
}

// The place and size the restored window is expected at, "Left,Top,Width,Height", handed to a
// run of this program on a given screen.
const char* const expectedRestoredVariable = "ZW_EXPECT_RESTORED";

} // namespace

// Runs alone in a process of its own on the screen that the environment sets up.
class RestoredOnScreenTest : public QObject {
    Q_OBJECT

private slots:
    void restoredWindowFitsTheScreen() {
        const QStringList numbers = qEnvironmentVariable(expectedRestoredVariable).split(u',');
        // A failed QCOMPARE leaves the function, so the indexing below never runs on a list that
        // is too short.
        QCOMPARE(numbers.size(), 4);
        const QRect expected(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(),
                             numbers[3].toInt());
        TSampleForm form(Designed);
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.isMaximized());
        form.SetWindowState(TForm::wsNormal);
        // Polls, because the window system may deliver the new state and geometry only after some
        // event processing.
        QTRY_COMPARE(OuterRect(form), expected);
        // Guards the expectation itself: at 1024 x 768 and 1.5 the right edge is 67 + 616 = 683,
        // just the width of the scaled screen.
        QVERIFY(form.screen()->availableGeometry().contains(expected));
    }
};

class FormTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        // Offscreen keeps window state between tests; no window may stay behind.
        QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    }

    void outerSizeLessTheFrameIsTheClientArea() {
        TSampleForm form(Designed);
        QCOMPARE(form.Caption(), QString("Zeichwandel"));
        QCOMPARE(form.pos(), QPoint(100, 42));
        QCOMPARE(form.size(), QSize(616 - TForm::FrameWidth, 455 - TForm::FrameHeight));
        // Pins the frame constants to 8 and 27; the comparison above would hold for other values
        // too.
        QCOMPARE(form.size(), QSize(608, 428));
        QCOMPARE(form.Width(), 616);
        QCOMPARE(form.Height(), 455);
        QCOMPARE(form.Left(), 100);
        QCOMPARE(form.Top(), 42);
    }

    void opensMaximizedAndRestoresToTheDesignedPlace() {
        TSampleForm form(Designed);
        // The state read from the resource must be reported before the window is ever shown.
        QCOMPARE(form.WindowState(), TForm::wsMaximized);
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.isMaximized());
        QCOMPARE(form.WindowState(), TForm::wsMaximized);
        // Wider than the designed client area, so the window really grew and did not merely set a
        // flag.
        QVERIFY(form.width() > 608);

        form.SetWindowState(TForm::wsNormal);
        QTRY_COMPARE(form.size(), QSize(608, 428));
        QCOMPARE(form.pos(), QPoint(100, 42));
        QCOMPARE(form.WindowState(), TForm::wsNormal);
    }

    // A screen too small for the designed place, in device-independent pixels after scaling,
    // gets the window moved, and shrunk only where it is larger than the screen. The scale
    // factor and the screen are fixed at start, so each case runs this program again.
    void restoredWindowFitsTheScreen_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("scale");
        // The outer rectangle in device-independent pixels. Left becomes the smaller of 100 and
        // what the screen leaves over: 683 - 616 = 67 in the first row.
        QTest::addColumn<QRect>("restored");
        // 1024 x 768 at 1.5 leaves 683 x 512; at 2, 1280 x 1024 leaves 640 x 512.
        QTest::newRow("1024x768 at 1.5: moved left")
            << QSize(1024, 768) << "1.5" << QRect(67, 42, 616, 455);
        QTest::newRow("1280x1024 at 2: moved left")
            << QSize(1280, 1024) << "2" << QRect(24, 42, 616, 455);
        // 800 / 1.5 is 533 and 600 / 1.5 is 400, both below 616 x 455, so the window starts at 0,0
        // and takes the whole screen.
        QTest::newRow("800x600 at 1.5: moved and shrunk")
            << QSize(800, 600) << "1.5" << QRect(0, 0, 533, 400);
        QTest::newRow("1024x768 at 1: as designed") << QSize(1024, 768) << "1" << designedOuter;
        // The scaled screen is 853 x 683, and the designed edges at 716 and 497 still lie within
        // it.
        QTest::newRow("1280x1024 at 1.5: as designed")
            << QSize(1280, 1024) << "1.5" << designedOuter;
    }
    void restoredWindowFitsTheScreen() {
        QFETCH(QSize, screen);
        QFETCH(QString, scale);
        QFETCH(QRect, restored);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile config(dir.filePath("screen.json"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // No pretended frame: its single device pixel, rounded at fractional scales, would move
        // the restored window by a pixel on its own.
        config.write(QStringLiteral(R"({"windowFrameMargins": false,
            "screens": [{"name": "Bildschirm", "x": 0, "y": 0,
            "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                         .arg(screen.width())
                         .arg(screen.height())
                         .toUtf8());
        // Flushes the buffered text to disk; the child could otherwise read an incomplete
        // description.
        config.close();

        // Starts from the inherited environment so that the child still finds its libraries; the
        // inserts replace just the entries that differ.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName());
        environment.insert("QT_SCALE_FACTOR", scale);
        environment.insert(expectedRestoredVariable, QStringLiteral("%1,%2,%3,%4")
                                                         .arg(restored.x())
                                                         .arg(restored.y())
                                                         .arg(restored.width())
                                                         .arg(restored.height()));
        QProcess child;
        child.setProcessEnvironment(environment);
        // Puts both output streams into readAll, so the failure message below shows the child's
        // whole test log.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath());
        // False when the child could not be started as well as when it runs longer than a minute.
        QVERIFY(child.waitForFinished(60'000));
        // qExec returns nonzero when a check failed, and the exit code means something only after
        // a normal exit, hence both conditions.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAll().constData());
    }

    void borderIconsChooseTheTitleBarButtons() {
        TSampleForm form(Designed);
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.isWindow());
        // The border stays sizeable.
        QCOMPARE(form.minimumSize(), QSize(0, 0));
        // QWIDGETSIZE_MAX is Qt's value for no upper limit; a fixed-size window would have equal
        // minimum and maximum.
        QCOMPARE(form.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

        // A form without a resource has both buttons, which shows that BorderIcons took them away
        // above.
        TForm plain;
        QVERIFY(plain.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(plain.windowFlags() & Qt::WindowMaximizeButtonHint);
    }

    void activeControlHasTheFocusWhenShown() {
        TSampleForm form(Designed);
        auto* second = form.Component<TButton>("Second");
        QCOMPARE(form.ActiveControl(), second);
        form.Show();
        // Waits for activation, not mere exposure, because focusWidget() is set only while a
        // window of the program is active.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), second);

        TForm stranger;
        // Belongs to another form, so it must be refused as this form's active control.
        TButton elsewhere(&stranger);
        QVERIFY_THROWS_EXCEPTION(Exception, form.SetActiveControl(&elsewhere));
    }

    void componentsAreLookedUpByNameAndClass() {
        TSampleForm form(Designed);
        QCOMPARE(form.Component<TButton>("First")->Caption(), QString("&Eins"));
        try {
            form.Component<TBitBtn>("First");
            // Reached only if the lookup returned; the class asked for must match, not just the
            // name.
            QFAIL("no error");
        } catch (const Exception& error) {
            QCOMPARE(
                QString::fromUtf8(error.what()),
                QString("Das Formular Form1 enthält keine Komponente First der Klasse TBitBtn"));
        }
        QVERIFY_THROWS_EXCEPTION(Exception, form.Component<TButton>("Third"));
    }

    void closingReportsClosed() {
        TSampleForm form(Designed);
        QSignalSpy closed(&form, &TForm::Closed);
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.close());
        // Exactly one signal for one close. The form lives on the stack, so closing must hide it
        // without deleting it.
        QCOMPARE(closed.count(), 1);
        QVERIFY(!form.isVisible());
    }
};

int main(int argc, char** argv) {
    // Must exist before either test class creates a widget, in the child as well.
    QApplication application(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    if (qEnvironmentVariableIsSet(expectedRestoredVariable)) {
        RestoredOnScreenTest onScreen;
        return QTest::qExec(&onScreen, argc, argv);
    }
    FormTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "Form_test.moc"
