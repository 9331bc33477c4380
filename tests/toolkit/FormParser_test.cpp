/*
 * Feeds form texts to ParseForm and compares one string per case: the rendered tree on success,
 * the exception's message on failure. Render and Parse bring both outcomes into the same form, so
 * a text that wrongly parses shows up as a tree where a message was expected. The last test goes
 * through FormReader with a real window, to show that a text that does not parse leaves it
 * unchanged.
 */
#include "Exception.h"
#include "FormReader.h"

#include <QTest>
#include <QWidget>

namespace {

// The tree in one line: "Name@line:Class@line{members}" for a component, "Name@line=value" for a
// property, values as error messages describe them (strings in quotes, sets in brackets).
QString Render(const FormNode& node) {
    // The value goes in last, as do the joined members below: arg() fills the lowest marker left,
    // so a "%2" inside an inserted text would be taken for a marker by a later arg().
    if (node.kind == FormNode::Kind::Property)
        return QStringLiteral("%1@%2=%3")
            .arg(node.name)
            .arg(node.line)
            .arg(DescribeValue(node.value));
    QStringList members;
    for (const FormNode& member : node.members)
        members << Render(member);
    return QStringLiteral("%1@%2:%3@%4{%5}")
        .arg(node.name)
        .arg(node.line)
        .arg(node.className)
        .arg(node.classLine)
        .arg(members.join(QLatin1Char(' ')));
}

// The rendered tree, or the message of the error the parser throws.
QString Parse(const QByteArray& text) {
    try {
        return Render(ParseForm(text, QStringLiteral("t.form")));
    } catch (const Exception& error) {
        return QString::fromUtf8(error.what());
    }
}

} // namespace

class FormParserTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with treeAsWritten by the _data suffix and runs that test once per
    // row.
    void treeAsWritten_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("tree");
        QTest::newRow("empty window") << QByteArray("F : TForm { }") << "F@1:TForm@1{}";
        // Properties and components stay in one list in the order written, each with its line.
        QTest::newRow("members interleaved")
            << QByteArray("F : TForm {\n A = 1\n P : TProbe {\n B = \"x\" }\n C = [a, b]\n}")
            << "F@1:TForm@1{A@2=1 P@3:TProbe@3{B@4=\"x\"} C@5=[a, b]}";
        QTest::newRow("every kind of value")
            << QByteArray("F : TForm { N = -42 S = \"Grüße \\\"#1\\\" C:\\\\\" Font.Name = x_1 "
                          "B = true E = [] }")
            << "F@1:TForm@1{N@1=-42 S@1=\"Grüße \"#1\" C:\\\" Font.Name@1=x_1 B@1=true E@1=[]}";
        QTest::newRow("comments and a class on its own line")
            << QByteArray("# Kopf\nF # Name\n :\n TForm # Klasse\n { A = 1 # Wert\n }")
            << "F@2:TForm@4{A@5=1}";
        QTest::newRow("CR LF line breaks")
            << QByteArray("F : TForm {\r\n A = 1\r\n\r\n B = 2\r\n}") << "F@1:TForm@1{A@2=1 B@4=2}";
        // The negative limit is one larger in magnitude than the positive one, so converting the
        // digits to a signed 64-bit number first and negating afterwards would fail here.
        QTest::newRow("largest numbers")
            << QByteArray("F : TForm { A = 9223372036854775807 B = -9223372036854775808 }")
            << "F@1:TForm@1{A@1=9223372036854775807 B@1=-9223372036854775808}";
    }

    void treeAsWritten() {
        QFETCH(QByteArray, text);
        QFETCH(QString, tree);
        QCOMPARE(Parse(text), tree);
    }

    // Errors the reader's own table does not reach; each names the line of the offending token.
    void errorsNameTheLine_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        // row() fills in %1 before it appends the message, so the message itself may contain
        // percent signs.
        const QString at = "Formular t.form, Zeile %1: ";
        auto row = [&](const char* name, const char* text, int line, const QString& what) {
            QTest::newRow(name) << QByteArray(text) << at.arg(line) + what;
        };
        row("letters after digits", "F : TForm {\n\n A = 12px }", 3, "ungültige Zahl");
        row("decimal point", "F : TForm {\n A = 1.5 }", 2, "ungültige Zahl");
        row("beyond 64 bits", "F : TForm {\n A = 9223372036854775808 }", 2, "ungültige Zahl");
        row("minus alone", "F : TForm {\n A = - 1 }", 2, "unerwartetes Zeichen \"-\"");
        row("escape at the end", "F : TForm {\n A = \"abc\\", 2,
            "unbekannte Escape-Folge in Zeichenkette");
        row("string at the end", "F : TForm {\n A = \"abc", 2, "Zeichenkette ohne schließendes \"");
        row("window without colon", "F TForm { }", 1, "\":\" erwartet, gefunden: TForm");
        row("window without class", "F : { }", 1, "Klassenname erwartet, gefunden: \"{\"");
        row("window without block", "F : TForm\n", 2, "\"{\" erwartet, gefunden: Dateiende");
        row("component without class", "F : TForm {\n P : 1 { } }", 2,
            "Klassenname erwartet, gefunden: 1");
        row("property name a string", "F : TForm {\n \"A\" = 1 }", 2,
            "Eigenschaft, Komponente oder \"}\" erwartet, gefunden: \"A\"");
        row("set ends after a comma", "F : TForm {\n A = [a,\n ] }", 3,
            "Element der Menge erwartet, gefunden: \"]\"");
        row("set of numbers", "F : TForm {\n A = [1] }", 2,
            "Element der Menge erwartet, gefunden: 1");
        row("block as a value", "F : TForm {\n A = { } }", 2, "Wert erwartet, gefunden: \"{\"");
        // The parser alone refuses what is too deep, before anything would be created.
        QByteArray deep = "F : TForm {";
        for (int i = 1; i <= FormMaxNesting + 1; ++i)
            deep += "\nL" + QByteArray::number(i) + " : TLabel {";
        QTest::newRow("too deep") << deep
                                  << at.arg(FormMaxNesting + 2) +
                                         QString("L%1 liegt tiefer als %2 Ebenen")
                                             .arg(FormMaxNesting + 1)
                                             .arg(FormMaxNesting);
    }

    void errorsNameTheLine() {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        QCOMPARE(Parse(text), message);
    }

    void aSyntaxErrorCreatesNothing() {
        // The whole text is parsed before the window is touched: a resource that breaks off
        // leaves no half-built window behind.
        QWidget window;
        window.setObjectName("Vorher");
        try {
            FormReader().ReadText(&window,
                                  "F : QWidget {\n L : TLabel { Caption = \"x\" }\n B : TButton {",
                                  "t.form");
            QFAIL("no error");
        } catch (const Exception& error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QString("Formular t.form, Zeile 3: Eigenschaft, Komponente oder \"}\" "
                             "erwartet, gefunden: Dateiende"));
        }
        // Reading a form renames the window, here to F, so the old name shows that nothing was
        // applied. Label L was complete in the text and still must not exist.
        QCOMPARE(window.objectName(), QString("Vorher"));
        QVERIFY(window.children().isEmpty());
    }
};

QTEST_MAIN(FormParserTest)
#include "FormParser_test.moc"
