/*
 * Reads form texts into real windows and checks what comes out: property values, references,
 * events, layout, tab order, reserved names and error messages. TTestForm::Read adds TProbe and
 * TCounter to the toolkit's class table and lets a FormReader fill the window itself. TProbe logs
 * the writes to its own properties, and the click methods of TTestForm record sender and handler,
 * so tests can compare order as well as values. Failing texts go through ReadError, which turns
 * the exception into the string that the error table expects.
 */
#include "Application.h"
#include "Buttons.h"
#include "Dialogs.h"
#include "Form.h"
#include "FormReader.h"
#include "Label.h"
#include "ModalDriver.h"

#include <QApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QSet>
#include <QTest>

// A control that logs every property write, so the order of assignment shows.
class TProbe : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString First READ First WRITE SetFirst)
    Q_PROPERTY(int Second READ Second WRITE SetSecond)
    Q_PROPERTY(bool Third READ Third WRITE SetThird)
    Q_PROPERTY(TMode Mode READ Mode WRITE SetMode)
    Q_PROPERTY(TModes Modes READ Modes WRITE SetModes)
    Q_PROPERTY(QWidget* Buddy READ Buddy WRITE SetBuddy)

public:
    enum TMode { mdOne, mdTwo };
    // Puts the value names into the meta-object, which is what lets "mdTwo" in a text be turned
    // into a value at run time. Q_FLAG below does the same for the flags.
    Q_ENUM(TMode)
    enum TModeFlag { mfA = 1, mfB = 2, mfC = 4 };
    // The flags are single bits, so a set in a text becomes their union: [mfA, mfC] gives 1 | 4 =
    // 5.
    Q_DECLARE_FLAGS(TModes, TModeFlag)
    Q_FLAG(TModes)

    explicit TProbe(QWidget* owner = nullptr) : QWidget(owner) {}

    QString First() const { return first_; }
    // The comma operator joins assignment and log entry in one statement. The setters log even
    // when the value stays the same, so a property written twice leaves two entries.
    void SetFirst(const QString& value) { first_ = value, log << "First"; }
    int Second() const { return second_; }
    void SetSecond(int value) { second_ = value, log << "Second"; }
    bool Third() const { return third_; }
    void SetThird(bool value) { third_ = value, log << "Third"; }
    TMode Mode() const { return mode_; }
    void SetMode(TMode value) { mode_ = value, log << "Mode"; }
    TModes Modes() const { return modes_; }
    void SetModes(TModes value) { modes_ = value, log << "Modes"; }
    QWidget* Buddy() const { return buddy_; }
    void SetBuddy(QWidget* value) { buddy_ = value, log << "Buddy"; }

    QStringList log;

signals:
    // OnClick in a form text is bound to this signal. TCounter has no such signal, and the error
    // table expects OnClick to be refused there.
    void clicked();

private:
    QString first_;
    int second_ = 0;
    bool third_ = false;
    TMode mode_ = mdOne;
    TModes modes_;
    // Not owned: it points to another object of the same window or to the window itself.
    QWidget* buddy_ = nullptr;
};

// A non-visual component.
class TCounter : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count WRITE SetCount)

public:
    explicit TCounter(QObject* owner = nullptr) : QObject(owner) {}
    int Count() const { return count_; }
    void SetCount(int count) { count_ = count; }

private:
    int count_ = 0;
};

// The window class that the texts have to name; a text written for TForm1 is refused. ProbeClick
// and OtherClick add one entry to both lists, so entries with the same index belong to the same
// click.
class TTestForm : public TForm {
    Q_OBJECT

public:
    void Read(const QByteArray& text) {
        ClassTable classes = ToolkitClasses();
        classes.Register<TProbe>("TProbe");
        classes.Register<TCounter>("TCounter");
        FormReader(classes).ReadText(this, text, "test.form");
    }

    // Q_INVOKABLE makes a method known to the meta-object, so that it can be found by the name
    // written after OnClick. The parameter counts as well: NoSender is invokable too, but the
    // error table expects it to be refused because it takes no sender.
    Q_INVOKABLE void ProbeClick(TObject* Sender) { senders << Sender, handlers << "ProbeClick"; }
    Q_INVOKABLE void OtherClick(TObject* Sender) { senders << Sender, handlers << "OtherClick"; }
    Q_INVOKABLE void FailClick(TObject*) { throw Exception("Geht nicht"); }
    Q_INVOKABLE void NoSender() {}

    QList<QObject*> senders;
    QStringList handlers;
};

namespace {

// The window is local, so whatever was created before the error is destroyed on return. A text
// that reads without error yields "(no error)", which equals none of the expected messages and so
// fails its row.
QString ReadError(const QByteArray& text) {
    TTestForm form;
    try {
        form.Read(text);
    } catch (const Exception& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("(no error)");
}

} // namespace

class FormReaderTest : public QObject {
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
        // First stands twice in the text and twice in the log: a repeated property is no error, it
        // is written again and the last value stays.
        QCOMPARE(probe->log, QStringList({"Third", "First", "Second", "First"}));
        QCOMPARE(probe->First(), QString("zweimal"));
        QCOMPARE(probe->Second(), -42);
        QCOMPARE(probe->Third(), true);

        TTestForm escapes;
        // After the C++ escapes the text holds \"in\" and C:\\DOS; the parser then resolves these
        // to plain quotes and a single backslash.
        escapes.Read("F : TTestForm { P : TProbe { First = \"Grüße \\\"in\\\" C:\\\\DOS\" } }");
        QCOMPARE(escapes.findChild<TProbe*>("P")->First(), QString("Grüße \"in\" C:\\DOS"));
    }

    void nameIsSetBeforeAnyProperty() {
        // A control may look at its own name while its properties are written (a link label
        // does); the name must already be there.
        TTestForm form;
        ClassTable classes = ToolkitClasses();
        QString nameSeen;
        // Registers a factory in place of a class, so the test can hook into the label before the
        // reader touches it. The inner lambda must capture label by value: it is a local of the
        // factory, which has returned by the time the name is set.
        classes.Register("TSpy", [&](QObject* owner) -> QObject* {
            auto* label = new TLabel(qobject_cast<QWidget*>(owner));
            QObject::connect(label, &QObject::objectNameChanged, label, [&, label] {
                nameSeen = label->Caption() + "|" + label->objectName();
            });
            return label;
        });
        FormReader(classes).ReadText(&form, "F : TTestForm { L : TSpy { Caption = \"x\" } }",
                                     "test.form");
        // The part before the bar is the caption at the moment the name was set. Were the caption
        // written first, this would read "x|L".
        QCOMPARE(nameSeen, QString("|L"));
        QCOMPARE(form.findChild<TLabel*>("L")->Caption(), QString("x"));
    }

    void enumsFlagsAndReferences() {
        TTestForm form;
        form.Read(R"(Form1 : TTestForm {
                P : TProbe {
                    Mode = mdTwo
                    Modes = [mfA, mfC]
                    Buddy = Later
                }
                Empty : TProbe { Modes = [] Buddy = Form1 }
                Later : TButton { }
            })");
        // Buddy names a component declared further down, so when P's block is read the target does
        // not exist yet.
        auto* probe = form.findChild<TProbe*>("P");
        QCOMPARE(probe->Mode(), TProbe::mdTwo);
        QCOMPARE(probe->Modes(), TProbe::TModes(TProbe::mfA | TProbe::mfC));
        QCOMPARE(probe->Buddy(), form.findChild<QWidget*>("Later"));
        // References are written after everything else, once their target exists.
        QCOMPARE(probe->log.last(), QString("Buddy"));
        auto* empty = form.findChild<TProbe*>("Empty");
        QCOMPARE(empty->Modes(), TProbe::TModes());
        // The window itself can be a target by its own name. It is not among its own children, so
        // a search through the children alone would miss it.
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
        // findChild goes by type and object name, so finding C shows that the reader set its name.
        // Having the window as parent, it is deleted together with it.
        auto* counter = form.findChild<TCounter*>("C");
        QVERIFY(counter != nullptr);
        QCOMPARE(counter->parent(), &form);
        QCOMPARE(counter->Count(), 3);
        auto* dialog = form.findChild<TOpenDialog*>("OpenDialog1");
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->Filter(), QString("Textdateien|*.txt|Alle Dateien|*.*"));
        QCOMPARE(dialog->Options(), TFileDialog::TOpenOptions(TFileDialog::ofHideReadOnly |
                                                              TFileDialog::ofEnableSizing));
    }

    void genericControlProperties() {
        TTestForm form;
        // TProbe declares none of these properties itself; the reader supplies them for controls.
        // On TCounter, which is no widget, Left is an unknown property, as the error table shows.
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
        // A negative Font.Height is a size in pixels, so -16 becomes 16. Positive heights are
        // refused, see the error table.
        QCOMPARE(probe->font().pixelSize(), 16);
        QVERIFY(probe->font().bold());
        QVERIFY(probe->font().underline());
        QVERIFY(!probe->font().italic());
        QCOMPARE(probe->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(probe->palette().color(QPalette::Window), QColor(Qt::white));
        // The palette colour alone is not enough: Qt fills a plain child widget with it only when
        // autoFillBackground is set.
        QVERIFY(probe->autoFillBackground());
        QCOMPARE(probe->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!probe->isEnabled());
        // isHidden() asks about the widget's own state, while isVisible() would also depend on its
        // parents.
        QVERIFY(form.findChild<TProbe*>("Hidden")->isHidden());

        // The window font is inherited, and the Windows names map to a metric-compatible font.
        auto* inherits = form.findChild<TProbe*>("Inherits");
        // P and Inherits differ in that this one sets no font, so it gets the window's -11 as 11
        // pixels.
        QCOMPARE(inherits->font().pixelSize(), 11);
        // QFontInfo reports the font actually used, not the one asked for, so Liberation Sans has
        // to be installed where the test runs.
        QCOMPARE(QFontInfo(inherits->font()).family(), QString("Liberation Sans"));
        auto* arial = form.findChild<TProbe*>("Arial");
        QCOMPARE(QFontInfo(arial->font()).family(), QString("Liberation Sans"));
        // An own font no longer follows the window's.
        form.setFont(QFont("DejaVu Sans", 20));
        // The text gave this control just a font name; the 11 pixels came from the window and stay
        // after the window's font changes. The new font is sized in points, for which pixelSize()
        // returns -1, so the control that follows is checked with pointSize().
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
        // A hint becomes a tool tip only where the ShowHint in effect is true. That is the
        // control's own value if it sets one, otherwise the window's: "vom Fenster" is missing
        // here and appears in the second window.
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
        // An own ShowHint = false wins over the window's true.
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
        // The window's Width and Height in the text are not the size that Qt reports: 408 becomes
        // 400 and 327 becomes 300. The aligned controls below are laid out in these 400 by 300.
        QCOMPARE(form.size(), QSize(400, 300));
        auto* top1 = form.findChild<TProbe*>("Top1");
        auto* top2 = form.findChild<TProbe*>("Top2");
        auto* bottom = form.findChild<TProbe*>("Bottom");
        auto* fixed = form.findChild<TProbe*>("Fixed");
        // Alignment overrides Left, Top and Width from the text and keeps just the height. Top2
        // stacks below Top1 in the order written, at y = 40, and Bottom starts at 300 - 30 = 270.
        QCOMPARE(top1->geometry(), QRect(0, 0, 400, 40));
        QCOMPARE(top2->geometry(), QRect(0, 40, 400, 20));
        QCOMPARE(bottom->geometry(), QRect(0, 270, 400, 30));

        // Shown before resizing, because Qt delivers the resize event at once to a visible widget
        // and postpones it for a hidden one. Bottom then moves to 500 - 30 = 470, and Fixed,
        // having no Align, stays where it was.
        form.show();
        form.resize(700, 500);
        QCOMPARE(top1->geometry(), QRect(0, 0, 700, 40));
        QCOMPARE(top2->geometry(), QRect(0, 40, 700, 20));
        QCOMPARE(bottom->geometry(), QRect(0, 470, 700, 30));
        QCOMPARE(fixed->geometry(), QRect(100, 200, 30, 25));
    }

    void tabOrderFollowsTheResource() {
        TTestForm form;
        form.Read(R"(Form1 : TTestForm {
                C : TButton { Caption = "C" TabOrder = 2 }
                L : TLabel { Caption = "nie fokussiert" }
                A : TButton { Caption = "A" TabOrder = 0 }
                Last : TButton { Caption = "ohne" }
                B : TButton { Caption = "B" TabOrder = 1 }
                ActiveControl = A
            })");
        form.Show();
        // Without an active window QApplication::focusWidget() is null, and the loop below
        // dereferences it.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QStringList walk;
        // Each step notes the focused control before Tab moves on. Four buttons and five steps:
        // the fifth shows that the walk returns to A.
        for (int i = 0; i < 5; ++i) {
            walk << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // ActiveControl sets the start and TabOrder the sequence, whatever the order in the text.
        // Last has no TabOrder and comes after the numbered ones; the label is not part of the
        // walk.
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
        // mouseClick without a position aims at the widget's centre, so the label gets a known
        // area.
        label->setGeometry(0, 40, 80, 20);
        // Qt's click signals do not carry the object that emits them. The binding made by the
        // reader has to add it as Sender, which the comparison of form.senders checks by address
        // for a button, a label and a plain widget.
        button->click();
        QTest::mouseClick(label, Qt::LeftButton);
        emit probe->clicked();
        // The second OnClick replaced the first.
        QCOMPARE(form.handlers, QStringList({"ProbeClick", "ProbeClick", "OtherClick"}));
        QCOMPARE(form.senders, QList<QObject*>({button, label, probe}));
    }

    void aHandlerErrorEndsInTheErrorBox() {
        TApplication application;
        application.SetTitle("Prüfling");
        TTestForm form;
        form.Read("Form1 : TTestForm { B : TButton { OnClick = FailClick } }");
        BoxSeen shown;
        DialogUser user;
        // The answer has to be set up before the click, because the click does not return until
        // the error box has been closed.
        user.Then(Answer("OK", &shown));
        form.findChild<TButton*>("B")->click(); // returns: nothing crosses the signal
        QCOMPARE(user.Finish(), QString());
        // The handler throws "Geht nicht" without a full stop; the box adds one. The title is the
        // one set on the application.
        QCOMPARE(shown.title + ": " + shown.text, QString("Prüfling: Geht nicht."));
    }

    void errorsNameTheLine_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        const QString at = "Formular test.form, Zeile %1: ";
        auto row = [&](const char* name, const char* text, int line, const QString& what) {
            QTest::newRow(name) << QByteArray(text) << at.arg(line) + what;
        };
        row("unknown class", "F : TTestForm {\n X : TFoo { }\n}", 2, "unbekannte Klasse TFoo");
        row("unknown property", "F : TTestForm {\n P : TProbe {\n Fourth = 1 }\n}", 3,
            "unbekannte Eigenschaft Fourth von P (TProbe)");
        // Every QWidget has a Qt property named enabled. It must not be reachable from a text,
        // where the toolkit's name is Enabled and case matters.
        row("Qt's own names are not the toolkit's",
            "F : TTestForm {\n P : TProbe { enabled = false } }", 2,
            "unbekannte Eigenschaft enabled von P (TProbe)");
        row("generic property on a component", "F : TTestForm {\n C : TCounter {\n Left = 1 } }", 3,
            "unbekannte Eigenschaft Left von C (TCounter)");
        row("unknown enum value", "F : TTestForm {\n P : TProbe {\n\n Mode = mdThree } }", 4,
            "Mode von P (TProbe): ungültiger Wert mdThree");
        // One unknown flag refuses the whole set, and the message shows the set as written.
        row("unknown flag", "F : TTestForm {\n P : TProbe { Modes = [mfA, mfX] } }", 2,
            "Modes von P (TProbe): ungültiger Wert [mfA, mfX]");
        row("string for an integer", "F : TTestForm {\n P : TProbe { Second = \"3\" } }", 2,
            "Second von P (TProbe): ungültiger Wert \"3\"");
        // The number fits the parser's 64 bits but not the int behind Second, so it must be
        // refused on assignment instead of being cut off.
        row("integer beyond int", "F : TTestForm {\n P : TProbe { Second = 99999999999 } }", 2,
            "Second von P (TProbe): ungültiger Wert 99999999999");
        row("identifier for a bool", "F : TTestForm {\n P : TProbe { Third = yes } }", 2,
            "Third von P (TProbe): ungültiger Wert yes");
        row("unknown colour", "F : TTestForm {\n P : TProbe { Color = clPink } }", 2,
            "Color von P (TProbe): ungültiger Wert clPink");
        row("positive font height", "F : TTestForm {\n P : TProbe { Font.Height = 11 } }", 2,
            "Font.Height von P (TProbe): ungültiger Wert 11");
        row("unknown handler", "F : TTestForm {\n B : TButton {\n OnClick = NoSuchClick } }", 3,
            "OnClick von B (TButton): TTestForm hat keine Methode NoSuchClick(TObject* Sender)");
        row("handler without sender", "F : TTestForm {\n B : TButton { OnClick = NoSender } }", 2,
            "OnClick von B (TButton): TTestForm hat keine Methode NoSender(TObject* Sender)");
        row("event the class lacks", "F : TTestForm {\n C : TCounter { OnClick = ProbeClick } }", 2,
            "OnClick von C (TCounter): dieses Ereignis gibt es hier nicht");
        // References are resolved late, yet the error still has to name the line where the
        // property stands.
        row("unknown reference", "F : TTestForm {\n P : TProbe {\n Buddy = Nobody } }", 3,
            "Buddy von P (TProbe): keine Komponente Nobody");
        row("reference of the wrong class",
            "F : TTestForm {\n C : TCounter { }\n ActiveControl = C }", 3,
            "ActiveControl von F (TTestForm): C (TCounter) ist kein QWidget");
        // The setter's own message is kept, with the line, property and component put in front of
        // it.
        row("setter refuses", "F : TTestForm {\n B : TBitBtn {\n\n NumGlyphs = 9 } }", 4,
            "NumGlyphs von B (TBitBtn): NumGlyphs muss zwischen 1 und 4 liegen, nicht 9");
        row("other pixel density", "F : TTestForm {\n PixelsPerInch = 120 }", 2,
            "PixelsPerInch von F (TTestForm): Formulare werden mit 96 dpi entworfen, nicht mit "
            "120");
        // A widget needs a widget as its parent, and TCounter is a plain QObject.
        row("control inside a component", "F : TTestForm {\n C : TCounter {\n B : TButton { } } }",
            3, "B (TButton) kann nicht in C (TCounter) liegen");
        row("duplicate name", "F : TTestForm {\n P : TProbe { }\n P : TProbe { } }", 3,
            "Komponente P gibt es schon");
        row("wrong window class", "F : TForm1 { }", 1,
            "das Fenster ist ein TTestForm, kein TForm1");
        row("missing =", "F : TTestForm {\n P : TProbe {\n First \"x\" } }", 3,
            "\"=\" oder \":\" erwartet, gefunden: \"x\"");
        row("missing value", "F : TTestForm {\n P : TProbe {\n First = } }", 3,
            "Wert erwartet, gefunden: \"}\"");
        row("open string", "F : TTestForm {\n P : TProbe {\n First = \"abc\n } }", 3,
            "Zeichenkette ohne schließendes \"");
        // The text holds a backslash and the letter n, not a line break; this escape is not known
        // to the parser.
        row("bad escape", "F : TTestForm {\n P : TProbe { First = \"a\\nb\" } }", 2,
            "unbekannte Escape-Folge in Zeichenkette");
        row("set without comma", "F : TTestForm {\n P : TProbe { Modes = [mfA mfB] } }", 2,
            "\",\" oder \"]\" erwartet, gefunden: mfB");
        row("stray character", "F : TTestForm {\n P : TProbe { Second = 1; } }", 2,
            "unerwartetes Zeichen \";\"");
        row("unclosed block", "F : TTestForm {\n P : TProbe {\n Second = 1 }\n", 4,
            "Eigenschaft, Komponente oder \"}\" erwartet, gefunden: Dateiende");
        row("text after the window", "F : TTestForm { }\nG : TTestForm { }", 2,
            "Dateiende erwartet, gefunden: G");
        row("empty resource", "", 1, "Komponentenname erwartet, gefunden: Dateiende");
        // A component named like a helper object would be taken for it: the arranger of
        // aligned controls was looked up by name and the label used in its place.
        row("the toolkit's arranger",
            "F : TTestForm {\n zwAlignArranger : TLabel { }\n B : TLabel { Align = alTop } }", 2,
            "der Name zwAlignArranger ist für interne Objekte vorbehalten");
        row("a toolkit helper name", "F : TTestForm {\n P : TProbe {\n zwEvent : TCounter { } } }",
            3, "der Name zwEvent ist für interne Objekte vorbehalten");
        row("Qt's viewport",
            "F : TTestForm {\n M : TMemo {\n qt_scrollarea_viewport : TLabel { } } }", 3,
            "der Name qt_scrollarea_viewport ist für interne Objekte vorbehalten");
        row("Qt's scroll bar box", "F : TTestForm {\n qt_scrollarea_hcontainer : TProbe { } }", 2,
            "der Name qt_scrollarea_hcontainer ist für interne Objekte vorbehalten");
        row("any qt_ name for the window", "qt_window : TTestForm { }", 1,
            "der Name qt_window ist für interne Objekte vorbehalten");
        // Qt gives the viewport of a scroll area this object name, so a plain search by name
        // through the window's children could find it. A reference may reach just the components
        // that the text declares.
        row("reference to Qt's own object",
            "F : TTestForm {\n M : TMemo { }\n ActiveControl = qt_scrollarea_viewport }", 3,
            "ActiveControl von F (TTestForm): keine Komponente qt_scrollarea_viewport");
    }

    void errorsNameTheLine() {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        QCOMPARE(ReadError(text), message);
    }

    void namesLikeOthersAreNoHelpers() {
        // Only the exact prefixes are reserved; a German "zw..." word is an ordinary name.
        TTestForm form;
        // Each name narrowly misses a reserved prefix: zwischenLabel goes on with a small letter
        // after zw, Zw and Qt_x differ in case, and qtLabel has no underscore.
        form.Read("F : TTestForm { zwischenLabel : TLabel { } Zw : TProbe { } qtLabel : TLabel { } "
                  "Qt_x : TLabel { } ActiveControl = Zw }");
        QVERIFY(form.findChild<TLabel*>("zwischenLabel") != nullptr);
        QCOMPARE(form.ActiveControl(), form.findChild<TProbe*>("Zw"));
    }

    void everyHelperObjectHasAReservedName() {
        // Whatever Qt and the toolkit create inside a read window (scroll area parts, the
        // arranger, event bindings) carries a name a resource cannot use, or none at all.
        TTestForm form;
        form.Read(R"(F : TTestForm {
                M : TMemo { Align = alTop ScrollBars = ssBoth }
                B : TBitBtn { Kind = bkClose OnClick = ProbeClick }
                L : TLabel { Align = alBottom OnClick = ProbeClick }
                P : TProbe { Q : TButton { Align = alClient } }
                D : TOpenDialog { }
            })");
        // Shown before the check, so that objects created on showing are covered as well.
        form.show();
        const QSet<QString> components = {"M", "B", "L", "P", "Q", "D"};
        for (QObject* object : form.findChildren<QObject*>()) {
            const QString name = object->objectName();
            // Name and class both have to fit before an object is passed over. A Qt helper that
            // happened to be called M would still be checked, since its class name starts with Q.
            if (components.contains(name) && object->metaObject()->className()[0] == 'T') continue;
            QVERIFY2(name.isEmpty() || FormReader::IsReservedName(name), qPrintable(name));
        }
    }

    void nestingIsLimited() {
        // Builds a window with the given number of labels, each inside the one before. The
        // window's own block needs closing too, hence depth + 1 braces: nested(2) opens F, L1 and
        // L2 and ends in three.
        auto nested = [](int depth) {
            QByteArray text = "F : TTestForm {\n";
            for (int i = 1; i <= depth; ++i)
                text += "L" + QByteArray::number(i) + " : TLabel {\n";
            return text + QByteArray(depth + 1, '}');
        };
        TTestForm deepest;
        // The window does not count as a level, so exactly MaxNesting labels are still accepted.
        deepest.Read(nested(FormReader::MaxNesting));
        const QString last = "L" + QString::number(FormReader::MaxNesting);
        QVERIFY(deepest.findChild<TLabel*>(last) != nullptr);

        // One level more is refused at the line of the component too deep; so is a depth that
        // used to exhaust the stack.
        const QString tooDeep =
            QString("L%1 liegt tiefer als 32 Ebenen").arg(FormReader::MaxNesting + 1);
        QCOMPARE(ReadError(nested(FormReader::MaxNesting + 1)),
                 QString("Formular test.form, Zeile %1: %2")
                     .arg(FormReader::MaxNesting + 2)
                     .arg(tooDeep));
        // Same name and same line as before: reading stops at the first component too deep,
        // however many follow.
        QCOMPARE(ReadError(nested(50000)), QString("Formular test.form, Zeile %1: %2")
                                               .arg(FormReader::MaxNesting + 2)
                                               .arg(tooDeep));
    }

    void missingResourceIsAnError() {
        TTestForm form;
        try {
            FormReader().Read(&form, ":/forms/Nichts.form");
            QFAIL("no error");
        } catch (const Exception& error) {
            // No line number here, unlike the other messages: the resource could not be opened, so
            // there is no text to point into.
            QCOMPARE(QString::fromUtf8(error.what()),
                     QString("Formular :/forms/Nichts.form kann nicht gelesen werden"));
        }
    }
};

// The classes with Q_OBJECT are defined in this .cpp file, so the code that moc generates for them
// is included below; without it their meta-objects would be missing when linking.
QTEST_MAIN(FormReaderTest)
#include "FormReader_test.moc"
