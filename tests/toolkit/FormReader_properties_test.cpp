// What the form reader makes of a resource: properties in the order written, names before
// them, enums, flags and references, components, the generic control properties, hints,
// alignment, the tab order, and events that call the window's handlers.

#include "Application.h"
#include "Buttons.h"
#include "Dialogs.h"
#include "FormProbes.h"
#include "FormReader.h"
#include "Label.h"
#include "MessageBoxSeen.h"
#include "ModalDriver.h"

#include <QApplication>
#include <QFontInfo>
#include <QTest>

// Reads small form resources into a TTestForm and checks the window that results through getters,
// widget state and simulated input. Read creates the children, findChild fetches them by the names
// the resource gave them, and the comparisons follow. TProbe and TTestForm keep logs (log,
// handlers, senders) that show the order of property writes and handler calls, which end values
// alone would not reveal. The tests of focus and resizing show the form first, and the error box
// test queues its answer before the click that opens the box.
class FormReaderPropertiesTest : public QObject {
    Q_OBJECT

private slots:
    void writesPropertiesInTheOrderWritten() {
        TTestForm form;
        form.Read(R"(# a comment line
            Form1 : TTestForm {
                P : TProbe {
                    Third = true   # comment after a value
                    First = "eins"
                    Second = -42
                    First = "zweimal"
                }
            })");
        auto* probe = form.findChild<TProbe*>("P");
        QVERIFY(probe != nullptr);
        QCOMPARE(form.objectName(), QString("Form1"));
        QCOMPARE(probe->parent(), &form);
        // First is written twice and both writes reach the setter: repeats are not merged and
        // nothing is sorted, so the last write decides the value.
        QCOMPARE(probe->log, QStringList({"Third", "First", "Second", "First"}));
        QCOMPARE(probe->First(), QString("zweimal"));
        QCOMPARE(probe->Second(), -42);
        QCOMPARE(probe->Third(), true);

        TTestForm escapes;
        // Past the C++ escaping, the resource has a backslash before each inner quote and two
        // backslashes before DOS. The reader takes off one more level, leaving plain quotes and a
        // single backslash.
        escapes.Read("F : TTestForm { P : TProbe { First = \"Grüße \\\"in\\\" C:\\\\DOS\" } }");
        QCOMPARE(escapes.findChild<TProbe*>("P")->First(), QString("Grüße \"in\" C:\\DOS"));
    }

    void nameIsSetBeforeAnyProperty() {
        // A control may look at its own name while its properties are written (a link label
        // does); the name must already be there.
        TTestForm form;
        // TSpy is known only to this table, which is handed to a FormReader directly because
        // form.Read takes nothing but the text.
        ClassTable classes = ToolkitClasses();
        QString nameSeen;
        classes.Register("TSpy", [&](QObject* owner) -> QObject* {
            auto* label = new TLabel(qobject_cast<QWidget*>(owner));
            // label is captured by value because it is a local of the creating function, which has
            // returned by the time the name is set; nameSeen lives in the test and is captured by
            // reference.
            QObject::connect(label, &QObject::objectNameChanged, label, [&, label] {
                nameSeen = label->Caption() + "|" + label->objectName();
            });
            return label;
        });
        FormReader(classes).ReadText(&form, "F : TTestForm { L : TSpy { Caption = \"x\" } }",
                                     "test.form");
        // The part before the bar is the caption at the moment the name was set. Had Caption been
        // written first, this would be "x|L".
        QCOMPARE(nameSeen, QString("|L"));
        QCOMPARE(form.findChild<TLabel*>("L")->Caption(), QString("x"));
    }

    void enumsFlagsAndReferences() {
        TTestForm form;
        // Buddy = Later points forward to a component declared further down, and Buddy = Form1 to
        // the window itself; both have to resolve.
        form.Read(R"(Form1 : TTestForm {
                P : TProbe {
                    Mode = mdTwo
                    Modes = [mfA, mfC]
                    Buddy = Later
                }
                Empty : TProbe { Modes = [] Buddy = Form1 }
                Later : TButton { }
            })");
        auto* probe = form.findChild<TProbe*>("P");
        QCOMPARE(probe->Mode(), TProbe::mdTwo);
        QCOMPARE(probe->Modes(), TProbe::TModes(TProbe::mfA | TProbe::mfC));
        QCOMPARE(probe->Buddy(), form.findChild<QWidget*>("Later"));
        // References are written after everything else, once their target exists.
        QCOMPARE(probe->log.last(), QString("Buddy"));
        auto* empty = form.findChild<TProbe*>("Empty");
        // An empty list is a valid value and means no flag at all.
        QCOMPARE(empty->Modes(), TProbe::TModes());
        QCOMPARE(empty->Buddy(), &form);
    }

    void nonVisualComponentsBelongToTheirOwner() {
        TTestForm form;
        form.Read(R"(Form1 : TTestForm {
                C : TCounter { Count = 3 }
                OpenDialog1 : TOpenDialog {
                    Filter = "Textdateien|*.txt|Alle Dateien|*.*"
                    Options = [ofHideReadOnly, ofEnableSizing]
                }
            })");
        auto* counter = form.findChild<TCounter*>("C");
        QVERIFY(counter != nullptr);
        // A component that is no control still gets the window as its QObject parent, so findChild
        // reaches it and it is deleted with the window.
        QCOMPARE(counter->parent(), &form);
        QCOMPARE(counter->Count(), 3);
        auto* dialog = form.findChild<TOpenDialog*>("OpenDialog1");
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->Filter(), QString("Textdateien|*.txt|Alle Dateien|*.*"));
        // Compared as a whole: the list in the resource is the complete value, so an option left
        // over from a default would fail here.
        QCOMPARE(dialog->Options(), TFileDialog::TOpenOptions(TFileDialog::ofHideReadOnly |
                                                              TFileDialog::ofEnableSizing));
    }

    void genericControlProperties() {
        TTestForm form;
        form.Read(R"(Form1 : TTestForm {
                Font.Name = "MS Sans Serif"
                Font.Height = -11
                P : TProbe {
                    Left = 12
                    Top = 34
                    Width = 56
                    Height = 78
                    Font.Height = -16
                    Font.Style = [fsBold, fsUnderline]
                    Font.Color = clBlue
                    Color = clWhite
                    Cursor = crHandPoint
                    Enabled = false
                }
                Hidden : TProbe { Visible = false }
                Inherits : TProbe { }
                Arial : TProbe { Font.Name = "Arial" ParentFont = false }
            })");
        form.show();
        auto* probe = form.findChild<TProbe*>("P");
        QCOMPARE(probe->geometry(), QRect(12, 34, 56, 78));
        // Font.Height = -16 means 16 pixels, not points.
        QCOMPARE(probe->font().pixelSize(), 16);
        QVERIFY(probe->font().bold());
        QVERIFY(probe->font().underline());
        QVERIFY(!probe->font().italic());
        // Font.Color ends up in the WindowText role of the palette and Color in the Window role.
        // Qt paints the latter behind a child widget only with autoFillBackground, hence the check
        // of that flag below.
        QCOMPARE(probe->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(probe->palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(probe->autoFillBackground());
        QCOMPARE(probe->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!probe->isEnabled());
        // isHidden is true only for a widget that was hidden itself, so it tells Visible = false
        // apart from a parent not being shown.
        QVERIFY(form.findChild<TProbe*>("Hidden")->isHidden());

        // The window font is inherited, and the Windows names map to a metric-compatible font.
        auto* inherits = form.findChild<TProbe*>("Inherits");
        QCOMPARE(inherits->font().pixelSize(), 11);
        // QFontInfo reports the font really in use, where font().family() would only repeat the
        // name asked for. The test therefore needs Liberation Sans to be installed.
        QCOMPARE(QFontInfo(inherits->font()).family(), QString("Liberation Sans"));
        auto* arial = form.findChild<TProbe*>("Arial");
        QCOMPARE(QFontInfo(arial->font()).family(), QString("Liberation Sans"));
        // An own font no longer follows the window's.
        form.setFont(QFont("DejaVu Sans", 20));
        // Arial sets only a font name, so its 11 pixels came from the window's Font.Height and
        // stay when the window changes. The new window font is given in points, which is why the
        // inheriting probe is asked for its pointSize.
        QCOMPARE(arial->font().pixelSize(), 11);
        QCOMPARE(inherits->font().pointSize(), 20);
    }

    void hintsShowOnlyWhereShowHintSaysSo() {
        TTestForm form;
        form.Read(R"(Form1 : TTestForm {
                Own : TProbe { Hint = "eigen" ParentShowHint = false ShowHint = true }
                Parent : TProbe { Hint = "vom Fenster" }
                Off : TProbe { Hint = "aus" ShowHint = false }
            })");
        // Own writes Hint before ShowHint, so switching ShowHint on has to bring up a hint that is
        // already set.
        QCOMPARE(form.findChild<TProbe*>("Own")->toolTip(), QString("eigen"));
        QCOMPARE(form.findChild<TProbe*>("Parent")->toolTip(), QString()); // windows show none
        QCOMPARE(form.findChild<TProbe*>("Off")->toolTip(), QString());

        TTestForm showing;
        showing.Read(R"(Form1 : TTestForm {
                ShowHint = true
                Parent : TProbe { Hint = "vom Fenster" }
                Off : TProbe { Hint = "aus" ShowHint = false }
            })");
        QCOMPARE(showing.findChild<TProbe*>("Parent")->toolTip(), QString("vom Fenster"));
        // Off sets ShowHint without touching ParentShowHint: writing ShowHint alone is enough to
        // stop following the window, which does show hints here.
        QCOMPARE(showing.findChild<TProbe*>("Off")->toolTip(), QString());
    }

    void alignedControlsFollowTheirParent() {
        TTestForm form;
        form.Read(R"(Form1 : TTestForm {
                Width = 408
                Height = 327
                Top1 : TProbe { Left = 5 Top = 7 Width = 50 Height = 40 Align = alTop }
                Top2 : TProbe { Height = 20 Align = alTop }
                Bottom : TProbe { Height = 30 Align = alBottom }
                Fixed : TProbe { Left = 100 Top = 200 Width = 30 Height = 25 }
            })");
        // Width and Height in the resource include the window frame, while size() is the area
        // inside it: 408 - 8 = 400 and 327 - 27 = 300.
        QCOMPARE(form.size(), QSize(400, 300));
        auto* top1 = form.findChild<TProbe*>("Top1");
        auto* top2 = form.findChild<TProbe*>("Top2");
        auto* bottom = form.findChild<TProbe*>("Bottom");
        auto* fixed = form.findChild<TProbe*>("Fixed");
        // Alignment already holds before the form is shown. alTop overrides the written Left, Top
        // and Width but keeps Height, so Top2 starts at 40, right below Top1; Bottom starts at 300
        // - 30 = 270.
        QCOMPARE(top1->geometry(), QRect(0, 0, 400, 40));
        QCOMPARE(top2->geometry(), QRect(0, 40, 400, 20));
        QCOMPARE(bottom->geometry(), QRect(0, 270, 400, 30));

        form.show();
        // Qt holds back the resize event of a hidden widget, so the form has to be visible for the
        // new places to be there at once. Bottom moves to 500 - 30 = 470, while Fixed, which has
        // no Align, stays.
        form.resize(700, 500);
        QCOMPARE(top1->geometry(), QRect(0, 0, 700, 40));
        QCOMPARE(top2->geometry(), QRect(0, 40, 700, 20));
        QCOMPARE(bottom->geometry(), QRect(0, 470, 700, 30));
        QCOMPARE(fixed->geometry(), QRect(100, 200, 30, 25));
    }

    void tabOrderFollowsTheResource() {
        TTestForm form;
        // The buttons are declared as C, A, Last, B, so creation order would give a different
        // walk. Last has no TabOrder and comes after the numbered ones.
        form.Read(R"(Form1 : TTestForm {
                C : TButton { Caption = "C" TabOrder = 2 }
                L : TLabel { Caption = "nie fokussiert" }
                A : TButton { Caption = "A" TabOrder = 0 }
                Last : TButton { Caption = "ohne" }
                B : TButton { Caption = "B" TabOrder = 1 }
                ActiveControl = A
            })");
        form.Show();
        // focusWidget() is null until the window is active, and the loop dereferences it.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QStringList walk;
        // A round notes the focus and then presses Tab. Five rounds over four buttons show that
        // the walk wraps from Last back to A; the label never takes the focus.
        for (int i = 0; i < 5; ++i) {
            walk << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(walk, QStringList({"A", "B", "C", "Last", "A"}));
    }

    void eventsCallTheWindowMethodWithTheSender() {
        TTestForm form;
        form.Read(R"(Form1 : TTestForm {
                B : TButton { OnClick = OtherClick OnClick = ProbeClick }
                L : TLabel { Caption = "Klick" OnClick = ProbeClick }
                P : TProbe { OnClick = OtherClick }
            })");
        form.show();
        auto* button = form.findChild<TButton*>("B");
        auto* label = form.findChild<TLabel*>("L");
        auto* probe = form.findChild<TProbe*>("P");
        // mouseClick aims at the centre of the label, so the label first gets a definite area
        // inside the window.
        label->setGeometry(0, 40, 80, 20);
        button->click();
        QTest::mouseClick(label, Qt::LeftButton);
        // The signal is emitted directly, so this checks the binding of OnClick alone, without any
        // mouse handling in the probe.
        emit probe->clicked();
        // The second OnClick replaced the first.
        QCOMPARE(form.handlers, QStringList({"ProbeClick", "ProbeClick", "OtherClick"}));
        // Each handler receives the control that was clicked, not the window, in the order of the
        // three clicks above.
        QCOMPARE(form.senders, QList<QObject*>({button, label, probe}));
    }

    void aHandlerErrorEndsInTheErrorBox() {
        TApplication application;
        application.SetTitle("Prüfling");
        TTestForm form;
        form.Read("Form1 : TTestForm { B : TButton { OnClick = FailClick } }");
        // Declared before user, which is given a pointer to it through the answer, so it is
        // destroyed after user.
        BoxSeen shown;
        DialogUser user;
        // The answer must be queued before the click, because click() does not return until the
        // error box has been closed.
        user.Then(Answer("OK", &shown));
        form.findChild<TButton*>("B")->click(); // returns: nothing crosses the signal
        QCOMPARE(user.Finish(), QString());
        // The title is the one set on the application, and the text is that of the exception
        // thrown in the handler.
        QCOMPARE(shown.title + ": " + shown.text, QString("Prüfling: Geht nicht."));
    }
};

QTEST_MAIN(FormReaderPropertiesTest)
#include "FormReader_properties_test.moc"
