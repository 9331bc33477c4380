// What the form reader refuses, each at the line it was found: every error of a resource,
// the names reserved for helper objects, nesting deeper than the bound, and a missing resource.

#include "Exception.h"
#include "FormProbes.h"
#include "FormReader.h"
#include "Label.h"

#include <QSet>
#include <QTest>

namespace {

// Feeds form resources held in strings to the form reader and compares what it throws with the
// exact German message. ReadError reads a text into a fresh TTestForm, so nothing left by one
// failed read reaches the next, and turns the caught Exception into a QString; a text that reads
// without error gives "(no error)", which matches no expected message. The table of bad resources
// and the nesting test go through it, while the tests of allowed names and helper objects read
// into a form of their own and inspect its children.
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

class FormReaderErrorsTest : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs this slot with errorsNameTheLine by name and runs that once for each row, so the
    // two must be renamed together. The line breaks inside the texts are part of the test: they
    // put the mistake on a known line, and reformatting a text changes the number expected.
    void errorsNameTheLine_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        const QString at = "Formular test.form, Zeile %1: ";
        // The line number is filled in before the rest is appended, so a percent sign in the rest
        // would stay as written.
        auto row = [&](const char* name, const char* text, int line, const QString& what) {
            QTest::newRow(name) << QByteArray(text) << at.arg(line) + what;
        };
        row("unknown class", "F : TTestForm {\n X : TFoo { }\n}", 2, "unbekannte Klasse TFoo");
        row("unknown property", "F : TTestForm {\n P : TProbe {\n Fourth = 1 }\n}", 3,
            "unbekannte Eigenschaft Fourth von P (TProbe)");
        // A resource writes Enabled; Qt's own property differs only in case and must not be
        // reachable.
        row("Qt's own names are not the toolkit's",
            "F : TTestForm {\n P : TProbe { enabled = false } }", 2,
            "unbekannte Eigenschaft enabled von P (TProbe)");
        // Left works on a control such as TProbe, but a TCounter is no widget and has no position.
        row("generic property on a component", "F : TTestForm {\n C : TCounter {\n Left = 1 } }", 3,
            "unbekannte Eigenschaft Left von C (TCounter)");
        row("unknown enum value", "F : TTestForm {\n P : TProbe {\n\n Mode = mdThree } }", 4,
            "Mode von P (TProbe): ungültiger Wert mdThree");
        // One bad member spoils the set, and the message quotes the whole set rather than the
        // member at fault.
        row("unknown flag", "F : TTestForm {\n P : TProbe { Modes = [mfA, mfX] } }", 2,
            "Modes von P (TProbe): ungültiger Wert [mfA, mfX]");
        row("string for an integer", "F : TTestForm {\n P : TProbe { Second = \"3\" } }", 2,
            "Second von P (TProbe): ungültiger Wert \"3\"");
        // 99999999999 is past 2147483647, the largest 32-bit int, and has to be refused instead of
        // wrapping to another number.
        row("integer beyond int", "F : TTestForm {\n P : TProbe { Second = 99999999999 } }", 2,
            "Second von P (TProbe): ungültiger Wert 99999999999");
        row("identifier for a bool", "F : TTestForm {\n P : TProbe { Third = yes } }", 2,
            "Third von P (TProbe): ungültiger Wert yes");
        row("unknown colour", "F : TTestForm {\n P : TProbe { Color = clPink } }", 2,
            "Color von P (TProbe): ungültiger Wert clPink");
        // Heights are written as negative pixel sizes, -16 for 16 pixels, so a plain 11 is no
        // valid value.
        row("positive font height", "F : TTestForm {\n P : TProbe { Font.Height = 11 } }", 2,
            "Font.Height von P (TProbe): ungültiger Wert 11");
        row("unknown handler", "F : TTestForm {\n B : TButton {\n OnClick = NoSuchClick } }", 3,
            "OnClick von B (TButton): TTestForm hat keine Methode NoSuchClick(TObject* Sender)");
        row("handler without sender", "F : TTestForm {\n B : TButton { OnClick = NoSender } }", 2,
            "OnClick von B (TButton): TTestForm hat keine Methode NoSender(TObject* Sender)");
        row("event the class lacks", "F : TTestForm {\n C : TCounter { OnClick = ProbeClick } }", 2,
            "OnClick von C (TCounter): dieses Ereignis gibt es hier nicht");
        // The line is that of the property, although references are resolved only after the rest
        // has been read, so the line has to be kept with the pending reference.
        row("unknown reference", "F : TTestForm {\n P : TProbe {\n Buddy = Nobody } }", 3,
            "Buddy von P (TProbe): keine Komponente Nobody");
        row("reference of the wrong class",
            "F : TTestForm {\n C : TCounter { }\n ActiveControl = C }", 3,
            "ActiveControl von F (TTestForm): C (TCounter) ist kein QWidget");
        // The second half of the message is the setter's own text; the reader puts resource, line
        // and property in front, which is why NumGlyphs appears twice.
        row("setter refuses", "F : TTestForm {\n B : TBitBtn {\n\n NumGlyphs = 9 } }", 4,
            "NumGlyphs von B (TBitBtn): NumGlyphs muss zwischen 1 und 4 liegen, nicht 9");
        row("other pixel density", "F : TTestForm {\n PixelsPerInch = 120 }", 2,
            "PixelsPerInch von F (TTestForm): Formulare werden mit 96 dpi entworfen, nicht mit "
            "120");
        row("control inside a component", "F : TTestForm {\n C : TCounter {\n B : TButton { } } }",
            3, "B (TButton) kann nicht in C (TCounter) liegen");
        row("duplicate name", "F : TTestForm {\n P : TProbe { }\n P : TProbe { } }", 3,
            "Komponente P gibt es schon");
        // The reader fills a window that already exists, so the class in the text has to match the
        // one passed in.
        row("wrong window class", "F : TForm1 { }", 1,
            "das Fenster ist ein TTestForm, kein TForm1");
        row("missing =", "F : TTestForm {\n P : TProbe {\n First \"x\" } }", 3,
            "\"=\" oder \":\" erwartet, gefunden: \"x\"");
        row("missing value", "F : TTestForm {\n P : TProbe {\n First = } }", 3,
            "Wert erwartet, gefunden: \"}\"");
        row("open string", "F : TTestForm {\n P : TProbe {\n First = \"abc\n } }", 3,
            "Zeichenkette ohne schließendes \"");
        // Past the C++ escaping the resource holds a backslash followed by n. The form syntax has
        // no such escape, though it accepts a backslash before a quote or another backslash.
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
        // Qt gives the viewport of a scroll area this object name, so a label called the same
        // inside a memo could be mistaken for it.
        row("Qt's viewport",
            "F : TTestForm {\n M : TMemo {\n qt_scrollarea_viewport : TLabel { } } }", 3,
            "der Name qt_scrollarea_viewport ist für interne Objekte vorbehalten");
        // The name is refused whatever the parent is, even directly in a window that is no scroll
        // area.
        row("Qt's scroll bar box", "F : TTestForm {\n qt_scrollarea_hcontainer : TProbe { } }", 2,
            "der Name qt_scrollarea_hcontainer ist für interne Objekte vorbehalten");
        row("any qt_ name for the window", "qt_window : TTestForm { }", 1,
            "der Name qt_window ist für interne Objekte vorbehalten");
        // The memo brings an object of this name with it, so a plain search of the children would
        // succeed; the reference must still find nothing.
        row("reference to Qt's own object",
            "F : TTestForm {\n M : TMemo { }\n ActiveControl = qt_scrollarea_viewport }", 3,
            "ActiveControl von F (TTestForm): keine Komponente qt_scrollarea_viewport");
    }

    void errorsNameTheLine() {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        // The whole message is compared, so the right text at the wrong line fails as well.
        QCOMPARE(ReadError(text), message);
    }

    void namesLikeOthersAreNoHelpers() {
        // Only the exact prefixes are reserved; a German "zw..." word is an ordinary name.
        TTestForm form;
        // zwischenLabel goes on in lower case after zw, unlike zwEvent; Zw and Qt_x differ from
        // the reserved names in case, and qtLabel lacks the underscore. A refused name would throw
        // here and fail the test.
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
        // Shown before the walk, so that objects created only on showing are checked too.
        form.show();
        const QSet<QString> components = {"M", "B", "L", "P", "Q", "D"};
        for (QObject* object : form.findChildren<QObject*>()) {
            const QString name = object->objectName();
            // Name and class must both fit for an object to be skipped: a Qt object that happened
            // to be called B would still be checked.
            if (components.contains(name) && object->metaObject()->className()[0] == 'T') continue;
            QVERIFY2(name.isEmpty() || FormReader::IsReservedName(name), qPrintable(name));
        }
    }

    void nestingIsLimited() {
        auto nested = [](int depth) {
            QByteArray text = "F : TTestForm {\n";
            for (int i = 1; i <= depth; ++i)
                text += "L" + QByteArray::number(i) + " : TLabel {\n";
            return text + QByteArray(depth + 1, '}');
        };
        TTestForm deepest;
        // The window itself does not count as a level: with the bound at 32, L32 is still created.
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
        // The message is still about L33, which shows that the check happens on the way down and
        // not after the whole text has been read.
        QCOMPARE(ReadError(nested(50000)), QString("Formular test.form, Zeile %1: %2")
                                               .arg(FormReader::MaxNesting + 2)
                                               .arg(tooDeep));
    }

    void missingResourceIsAnError() {
        TTestForm form;
        try {
            // The expected message has no line, as there is no text to count lines in. QFAIL
            // leaves the test if Read returns, so a missing exception cannot pass unnoticed.
            FormReader().Read(&form, ":/forms/Nichts.form");
            QFAIL("no error");
        } catch (const Exception& error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QString("Formular :/forms/Nichts.form kann nicht gelesen werden"));
        }
    }
};

// Forms are widgets and need the QApplication that QTEST_MAIN creates; the guiless variant would
// provide only a QCoreApplication.
QTEST_MAIN(FormReaderErrorsTest)
#include "FormReader_errors_test.moc"
