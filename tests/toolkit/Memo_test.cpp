#include "Codepage.h"
#include "Exception.h"
#include "Memo.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMetaProperty>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Every byte but CR and LF, in lines that start and end with the awkward ones: NUL first, the
// no-break space last (Qt's plain-text views turn it into a space), an empty line, and no final
// break.
std::string AllBytes() {
    std::string text = "\0"s;
    for (int byte = 1; byte < 128; ++byte)
        if (byte != '\r' && byte != '\n') text += static_cast<char>(byte);
    text += "\r\n\r\n";
    for (int byte = 128; byte < 256; ++byte)
        text += static_cast<char>(byte);
    text += "\r\n\x1A\xA0\xA0";
    return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string ClipboardBytes() {
    const QByteArray bytes = QApplication::clipboard()->mimeData()->data(TMemo::BytesMimeType);
    return bytes.toStdString();
}

void SetClipboardText(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
}

void SetClipboardBytes(const std::string& bytes, const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(TMemo::BytesMimeType, QByteArray::fromStdString(bytes));
    QApplication::clipboard()->setMimeData(data);
}

// Typing characters QTest's key tables do not know, one key press each.
void Type(QWidget& widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &press);
    }
}

// What the pane shows, line breaks as '\n'.
QString Shown(const TMemo& memo) {
    return memo.document()->toRawText().replace(QChar(0x2029), QChar('\n'));
}

} // namespace

class MemoTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QApplication::clipboard()->clear(); }

    void everyByteSurvivesTextLinesAndTheClipboard() {
        const std::string bytes = AllBytes();
        TMemo memo;
        memo.SetText(bytes);
        QCOMPARE(memo.Text(), bytes);
        QCOMPARE(memo.TextLength(), bytes.size());
        QCOMPARE(Shown(memo), Win1252ToUnicode(bytes).replace("\r\n", "\n"));

        const std::vector<std::string> lines = SplitLines(bytes);
        QCOMPARE(memo.Lines()->Count(), static_cast<int>(lines.size()));
        for (int i = 0; i < memo.Lines()->Count(); ++i) {
            QCOMPARE(memo.Lines()->Get(i), lines[i]);
            memo.Lines()->Put(i, lines[i] + "\xA0");
        }
        std::string extended;
        for (const std::string& line : lines)
            extended += line + "\xA0\r\n";
        extended.resize(extended.size() - 2);
        QCOMPARE(memo.Text(), extended);

        // Our own commands, then the shortcuts and context-menu slots Qt wires up itself.
        memo.SetText(bytes);
        memo.SelectAll();
        memo.CopyToClipboard();
        QCOMPARE(ClipboardBytes(), bytes);
        QCOMPARE(QApplication::clipboard()->text(), Win1252ToUnicode(bytes));
        memo.Clear();
        memo.PasteFromClipboard();
        QCOMPARE(memo.Text(), bytes);

        QApplication::clipboard()->clear();
        QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&memo, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(memo.Text(), ""s);
        QCOMPARE(ClipboardBytes(), bytes);
        QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(memo.Text(), bytes + bytes);
        memo.selectAll();
        memo.copy();
        memo.clear();
        memo.paste();
        QCOMPARE(memo.Text(), bytes + bytes);
    }

    // A drop from another program carries Unicode text only.
    void foreignTextIsTakenThroughTheCodePage() {
        TMemo memo;
        SetClipboardText(QStringLiteral("\u00A0\u20AC\u00E4") + QChar(0) + QChar(0x81));
        memo.PasteFromClipboard();
        QCOMPARE(memo.Text(), "\xA0\x80\xE4\0\x81"s);

        auto* drop = new QMimeData;
        drop->setText(QStringLiteral("x\ny"));
        memo.SetSelStart(0);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, drop, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo.viewport(), &enter);
        QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction, drop, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo.viewport(), &dropEvent);
        QCOMPARE(memo.Text(), "x\r\ny\xA0\x80\xE4\0\x81"s);
        delete drop;
    }

    void unmappableInputBecomesQuestionMarks() {
        TMemo memo;
        SetClipboardText(QStringLiteral("Gr\u00FC\u00DFe \u2192 \u65E5\u672C \U0001F600\u2028."));
        memo.PasteFromClipboard();
        QCOMPARE(memo.Text(), "Gr\xFC\xDF"
                              "e ? ?? ??."s);
        QCOMPARE(Shown(memo), QStringLiteral("Gr\u00FC\u00DFe ? ?? ??."));

        memo.Clear();
        Type(memo, QStringLiteral("\u00E4\u2192\u20AC"));
        QInputMethodEvent compose;
        compose.setCommitString(QStringLiteral("\u0153\u0101"));
        QApplication::sendEvent(&memo, &compose);
        QCOMPARE(memo.Text(), "\xE4?\x80\x9C?"s);
        QCOMPARE(Shown(memo), QStringLiteral("\u00E4?\u20AC\u0153?"));
    }

    void everyLineBreakBecomesCrLf() {
        TMemo memo;
        memo.SetText("a\nb\rc\r\nd\n\re\r");
        QCOMPARE(memo.Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n"s);

        memo.Clear();
        SetClipboardText("1\n2\r3\r\n");
        memo.PasteFromClipboard();
        QCOMPARE(memo.Text(), "1\r\n2\r\n3\r\n"s);
        QCOMPARE(ClipboardBytes(), ""s); // plain text only on the clipboard
        SetClipboardBytes("4\n5", "ignored");
        memo.PasteFromClipboard();
        QCOMPARE(memo.Text(), "1\r\n2\r\n3\r\n4\r\n5"s);

        memo.Clear();
        QTest::keyClick(&memo, Qt::Key_X);
        QTest::keyClick(&memo, Qt::Key_Return);
        QTest::keyClick(&memo, Qt::Key_Return, Qt::ShiftModifier); // no soft line separator
        QTest::keyClick(&memo, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(&memo, Qt::Key_Y);
        QCOMPARE(memo.Text(), "x\r\n\r\n\r\ny"s);
        QCOMPARE(memo.Lines()->Count(), 4);
    }

    void countGetAndIndexRules_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QByteArray() << QStringList{};
        QTest::newRow("one line") << QByteArray("a") << QStringList{"a"};
        QTest::newRow("final break") << QByteArray("a\r\n") << QStringList{"a"};
        QTest::newRow("only a break") << QByteArray("\r\n") << QStringList{""};
        QTest::newRow("two breaks") << QByteArray("\r\n\r\n") << QStringList{"", ""};
        QTest::newRow("no final break") << QByteArray("a\r\n\r\nb") << QStringList{"a", "", "b"};
        QTest::newRow("only spaces") << QByteArray(" \r\n ") << QStringList{" ", " "};
    }

    void countGetAndIndexRules() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, lines);
        TMemo memo;
        memo.SetText(text.toStdString());
        TStrings& list = *memo.Lines();
        QCOMPARE(list.Count(), lines.size());
        for (int i = 0; i < list.Count(); ++i)
            QCOMPARE(QString::fromStdString(list.Get(i)), lines[i]);
        QVERIFY_THROWS_EXCEPTION(Exception, list.Get(list.Count()));
        QVERIFY_THROWS_EXCEPTION(Exception, list.Get(-1));
        QVERIFY_THROWS_EXCEPTION(Exception, list.Put(list.Count(), "x"));
        QCOMPARE(memo.Text(), text.toStdString());
    }

    void putReplacesOneLineAndKeepsEveryBreak() {
        TMemo memo;
        memo.SetText("one\r\ntwo\r\nthree\r\n");
        TStrings& lines = *memo.Lines();
        lines.Put(1, "2");
        lines.Put(0, "");
        lines.Put(2, "drei und mehr");
        QCOMPARE(memo.Text(), "\r\n2\r\ndrei und mehr\r\n"s);

        memo.SetText("a\r\nb");
        lines.Put(1, "B");
        QCOMPARE(memo.Text(), "a\r\nB"s); // no break added after the last line
        lines.Put(0, "x\ny");             // a break inside a line makes a line of its own
        QCOMPARE(memo.Text(), "x\r\ny\r\nB"s);
        QCOMPARE(lines.Count(), 3);
        memo.Clear();
        QCOMPARE(lines.Count(), 0);

        // A line far beyond what the pane shows at once is read and written whole.
        const std::string longLine(TMemo::MaxLineLength, '\x84');
        memo.SetText("start\r\n" + longLine + "\r\nend");
        QCOMPARE(lines.Get(1), longLine);
        lines.Put(1, std::string(TMemo::MaxLineLength, '\xE4'));
        QCOMPARE(memo.Text(), "start\r\n" + std::string(TMemo::MaxLineLength, '\xE4') + "\r\nend");
    }

    // What a conversion does: every line through a function inside one update. Changed lines
    // lie close together, far apart, at the start and at the end.
    void updateEqualsLineByLineAndIsOneUndoStep() {
        std::string original;
        for (int i = 0; i < 2000; ++i)
            original += "Zeile " + std::to_string(i) + (i % 7 == 0 ? " \x84" : "") + "\r\n";
        original += "\x84 ohne Umbruch";
        const auto convert = [](std::string line) {
            std::replace(line.begin(), line.end(), '\x84', '\xE4');
            return line;
        };
        std::string expected;
        for (const std::string& line : SplitLines(original))
            expected += convert(line) + "\r\n";
        expected.resize(expected.size() - 2);

        TMemo memo;
        memo.SetText(original);
        memo.document()->clearUndoRedoStacks(); // the history starts with the loaded text
        memo.SetSelStart(20);                   // where the user's caret stands
        TStrings& lines = *memo.Lines();
        lines.BeginUpdate();
        lines.BeginUpdate(); // nesting: only the outer pair counts
        const int count = lines.Count();
        for (int i = 0; i < count; ++i) {
            lines.Put(i, convert(lines.Get(i)));
            QCOMPARE(lines.Get(i), convert(SplitLines(original)[i])); // reads see the write
        }
        lines.EndUpdate();
        QCOMPARE(memo.Text(), expected); // every view sees the writes before the update ends
        lines.Put(1, "mitten im Update");
        QCOMPARE(memo.Text().substr(0, 29), "Zeile 0 \xE4\r\nmitten im Update\r\n"s);
        lines.Put(1, "Zeile 1"); // back to what the pane held before the update
        lines.EndUpdate();
        QCOMPARE(memo.Text(), expected);
        QCOMPARE(memo.SelStart(), 20);

        memo.undo();
        QCOMPARE(memo.Text(), original);
        QVERIFY(!memo.document()->isUndoAvailable());
        memo.redo();
        QCOMPARE(memo.Text(), expected);

        // The second conversion finds nothing to change and leaves no undo step behind.
        memo.SetText(expected);
        memo.document()->clearUndoRedoStacks();
        lines.BeginUpdate();
        for (int i = 0; i < lines.Count(); ++i)
            lines.Put(i, convert(lines.Get(i)));
        lines.EndUpdate();
        QVERIFY(!memo.document()->isUndoAvailable());

        // A Put that adds a break still belongs to the one step.
        lines.BeginUpdate();
        lines.Put(0, "A");
        lines.Put(1, "B\r\nC");
        lines.Put(3, "D");
        lines.EndUpdate();
        QCOMPARE(lines.Get(3), "D"s);
        memo.undo();
        QCOMPARE(memo.Text(), expected);
    }

    void selectionCountsBreaksAsTwoBytes() {
        TMemo memo;
        memo.SetText("ab\r\ncd\r\n");
        memo.SetSelStart(4);
        QCOMPARE(memo.textCursor().position(), 3); // before 'c'
        memo.SetSelLength(2);
        QCOMPARE(memo.textCursor().selectedText(), QStringLiteral("cd"));
        QCOMPARE(memo.SelStart(), 4);
        QCOMPARE(memo.SelLength(), 2);
        memo.SetSelLength(100);
        QCOMPARE(memo.SelLength(), 4);
        memo.SetSelStart(3); // between CR and LF: the end of the line
        QCOMPARE(memo.SelStart(), 2);
        memo.SetSelStart(1000);
        QCOMPARE(memo.SelStart(), 8);
        memo.SelectAll();
        QCOMPARE(memo.SelStart(), 0);
        QCOMPARE(memo.SelLength(), 8);
    }

    void caretAtStartScrollsBackToTheTop() {
        TMemo memo;
        memo.SetScrollBars(TMemo::ssBoth);
        memo.SetWordWrap(false);
        memo.resize(200, 100);
        std::string text;
        for (int i = 0; i < 500; ++i)
            text += std::string(300, 'w') + "\r\n";
        memo.SetText(text);
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        memo.moveCursor(QTextCursor::End);
        memo.moveCursor(QTextCursor::EndOfLine);
        memo.SetSelStart(memo.SelStart() - 2);
        QVERIFY(memo.verticalScrollBar()->value() > 0);
        QVERIFY(memo.horizontalScrollBar()->value() > 0);
        memo.SetSelStart(0);
        memo.SetSelLength(0);
        QCOMPARE(memo.verticalScrollBar()->value(), 0);
        QCOMPARE(memo.horizontalScrollBar()->value(), 0);
        QCOMPARE(memo.textCursor().position(), 0);
        QVERIFY(!memo.textCursor().hasSelection());
        memo.close();
    }

    void copyOffersUnicodeAndExactBytes() {
        TMemo memo;
        memo.SetText("\x84\xA0x\r\n\x81y");
        memo.SetSelStart(1);
        memo.SetSelLength(4);
        memo.CopyToClipboard();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat("text/plain"));
        QCOMPARE(data->text(), QStringLiteral("\u00A0x\r\n"));
        QCOMPARE(ClipboardBytes(), "\xA0x\r\n"s);

        memo.SelectAll();
        memo.CopyToClipboard();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("\u201E\u00A0x\r\n\u0081y"));
        QCOMPARE(ClipboardBytes(), "\x84\xA0x\r\n\x81y"s);

        memo.SetSelStart(0); // nothing selected: the clipboard keeps what it has
        memo.CopyToClipboard();
        QCOMPARE(ClipboardBytes(), "\x84\xA0x\r\n\x81y"s);
    }

    void pasteReplacesTheSelectionAndPrefersExactBytes() {
        TMemo memo;
        memo.SetText("Anfang Mitte Ende");
        memo.SetSelStart(7);
        memo.SetSelLength(5);
        SetClipboardBytes("\x94\x81", QStringLiteral("\u201D\u0081"));
        memo.PasteFromClipboard();
        QCOMPARE(memo.Text(), "Anfang \x94\x81 Ende"s);
        QCOMPARE(memo.SelStart(), 9);
        QCOMPARE(memo.SelLength(), 0);

        QApplication::clipboard()->clear(); // an empty clipboard changes nothing
        memo.PasteFromClipboard();
        QCOMPARE(memo.Text(), "Anfang \x94\x81 Ende"s);
        memo.undo(); // a paste is an ordinary edit
        QCOMPARE(memo.Text(), "Anfang Mitte Ende"s);
    }

    void textBeyondCapacityIsRefusedAndThePaneKept() {
        TMemo memo;
        memo.SetText("bleibt\r\n");
        memo.document()->clearUndoRedoStacks(); // the history starts with this text
        const auto refused = [&](const auto& command) {
            try {
                command();
            } catch (const Exception& error) {
                return QString::fromUtf8(error.what()) ==
                       QStringLiteral("Text \u00FCberschreitet Memo-Kapazit\u00E4t");
            }
            return false;
        };
        const std::size_t longest = TMemo::MaxLineLength;
        QVERIFY(refused([&] { memo.SetText(std::string(TMemo::Capacity + 1, 'x')); }));
        // Within the capacity until its lone LF grows into CR LF.
        QVERIFY(refused([&] { memo.SetText(std::string(TMemo::Capacity - 1, 'x') + "\n"); }));
        QVERIFY(refused([&] { memo.SetText(std::string(TMemo::MaxLines + 1, '\n')); }));
        QVERIFY(refused([&] { memo.SetText("a\r\n" + std::string(longest + 1, 'x')); }));
        QCOMPARE(memo.Text(), "bleibt\r\n"s);

        memo.SetSelStart(0);
        memo.SetSelLength(1); // "b" is replaced, "leibt" stays after the caret
        SetClipboardBytes(std::string(TMemo::Capacity - 8, 'x'), "");
        QVERIFY(refused([&] { memo.PasteFromClipboard(); }));
        // Pasted text joins the line it lands in.
        SetClipboardBytes(std::string(longest - 4, 'x'), "");
        QVERIFY(refused([&] { memo.PasteFromClipboard(); }));
        SetClipboardBytes(std::string(longest - 6, 'x') + "\r\n" + std::string(longest, 'y'), "");
        QVERIFY(refused([&] { memo.PasteFromClipboard(); }));
        QCOMPARE(memo.Text(), "bleibt\r\n"s);
        QVERIFY(refused([&] { memo.Lines()->Put(0, std::string(longest + 1, 'x')); }));
        QVERIFY(refused([&] { memo.Lines()->Put(0, "a\r\n" + std::string(longest + 1, 'x')); }));
        QCOMPARE(memo.Text(), "bleibt\r\n"s);

        // Exactly at the limit is still taken.
        SetClipboardBytes(std::string(longest, 'x') + "\r\n" + std::string(longest - 5, 'y'), "");
        memo.PasteFromClipboard();
        QCOMPARE(memo.Lines()->Get(0).size(), longest);
        QCOMPARE(memo.Lines()->Get(1), std::string(longest - 5, 'y') + "leibt");
        memo.undo();
        QCOMPARE(memo.Text(), "bleibt\r\n"s);

        // Ctrl+V runs inside Qt's event handling: the refusal is reported, nothing escapes.
        SetClipboardBytes(std::string(longest, 'x'), "");
        QTest::ignoreMessage(QtCriticalMsg, "Text \u00FCberschreitet Memo-Kapazit\u00E4t");
        QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(memo.Text(), "bleibt\r\n"s);
        QVERIFY(!memo.document()->isUndoAvailable());
    }

    // The form reader sets these by name, enum values by their identifiers.
    void propertiesAsTheFormReaderWritesThem() {
        TMemo memo;
        QVERIFY(memo.property("WordWrap").toBool());
        QCOMPARE(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(memo.property("WantReturns").toBool());

        const QMetaProperty scrollBars =
            memo.metaObject()->property(memo.metaObject()->indexOfProperty("ScrollBars"));
        const QMetaEnum styles = scrollBars.enumerator();
        QVERIFY(scrollBars.write(&memo, styles.keyToValue("ssBoth")));
        QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(scrollBars.write(&memo, styles.keyToValue("ssVertical")));
        QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo.ScrollBars(), TMemo::ssVertical);

        QVERIFY(memo.setProperty("WordWrap", false));
        QCOMPARE(memo.lineWrapMode(), QPlainTextEdit::NoWrap);
    }

    void tabMovesFocusAndEnterFollowsWantReturns() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* memo = new TMemo;
        auto* button = new QPushButton("OK");
        layout->addWidget(memo);
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_Tab);
        QVERIFY(button->hasFocus());
        QCOMPARE(memo->Text(), ""s);

        memo->setFocus();
        memo->SetWantReturns(false);
        QTest::keyClick(memo, Qt::Key_Return);
        QCOMPARE(memo->Text(), ""s);
        QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(memo->Text(), "\r\n"s);
        window.close();
    }
};

QTEST_MAIN(MemoTest)
#include "Memo_test.moc"
