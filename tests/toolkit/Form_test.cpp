#include "Buttons.h"
#include "Form.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

// A window built from a small resource, as a program's own window would be.
class TSampleForm : public TForm {
    Q_OBJECT

public:
    explicit TSampleForm(const QByteArray& text) {
        TFormReader().ReadText(this, text, QStringLiteral("sample.form"));
    }
};

namespace {

const QByteArray designed = R"(Form1 : TSampleForm {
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

} // namespace

class FormTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        // Offscreen keeps window state between tests; no window may stay behind.
        QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    }

    void outerSizeLessTheFrameIsTheClientArea() {
        TSampleForm form(designed);
        QCOMPARE(form.Caption(), QString("Zeichwandel"));
        QCOMPARE(form.pos(), QPoint(100, 42));
        QCOMPARE(form.size(), QSize(616 - TForm::FrameWidth, 455 - TForm::FrameHeight));
        QCOMPARE(form.size(), QSize(608, 428));
        QCOMPARE(form.Width(), 616);
        QCOMPARE(form.Height(), 455);
        QCOMPARE(form.Left(), 100);
        QCOMPARE(form.Top(), 42);
    }

    void opensMaximizedAndRestoresToTheDesignedPlace() {
        TSampleForm form(designed);
        QCOMPARE(form.WindowState(), TForm::wsMaximized);
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.isMaximized());
        QCOMPARE(form.WindowState(), TForm::wsMaximized);
        QVERIFY(form.width() > 608);

        form.SetWindowState(TForm::wsNormal);
        QTRY_COMPARE(form.size(), QSize(608, 428));
        QCOMPARE(form.pos(), QPoint(100, 42));
        QCOMPARE(form.WindowState(), TForm::wsNormal);
    }

    void borderIconsChooseTheTitleBarButtons() {
        TSampleForm form(designed);
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.isWindow());
        // The border stays sizeable.
        QCOMPARE(form.minimumSize(), QSize(0, 0));
        QCOMPARE(form.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

        TForm plain;
        QVERIFY(plain.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(plain.windowFlags() & Qt::WindowMaximizeButtonHint);
    }

    void activeControlHasTheFocusWhenShown() {
        TSampleForm form(designed);
        auto* second = form.Component<TButton>("Second");
        QCOMPARE(form.ActiveControl(), second);
        form.Show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), second);

        TForm stranger;
        TButton elsewhere(&stranger);
        QVERIFY_THROWS_EXCEPTION(Exception, form.SetActiveControl(&elsewhere));
    }

    void componentsAreLookedUpByNameAndClass() {
        TSampleForm form(designed);
        QCOMPARE(form.Component<TButton>("First")->Caption(), QString("&Eins"));
        try {
            form.Component<TBitBtn>("First");
            QFAIL("no error");
        } catch (const Exception& error) {
            QCOMPARE(
                QString::fromUtf8(error.what()),
                QString("Das Formular Form1 enthält keine Komponente First der Klasse TBitBtn"));
        }
        QVERIFY_THROWS_EXCEPTION(Exception, form.Component<TButton>("Third"));
    }

    void closingReportsClosed() {
        TSampleForm form(designed);
        QSignalSpy closed(&form, &TForm::Closed);
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.close());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!form.isVisible());
    }
};

QTEST_MAIN(FormTest)
#include "Form_test.moc"
