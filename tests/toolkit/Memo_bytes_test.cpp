// The pane's bytes: every byte kept through lines and the clipboard, foreign and unmappable
// text through the code page, every line break as CR LF, copy and paste of exact bytes.

#include "CodepageText.h"
#include "Memo.h"
#include "MemoFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>

#include <string>
#include <vector>

using namespace std::string_literals;
using namespace memo_fixture;

namespace {

// Every byte but CR and LF, in lines that start and end with the awkward ones: NUL first, the
// no-break space last (Qt's plain-text views turn it into a space), an empty line, and no final
// break.
std::string AllBytes() {
    // The s suffix keeps the NUL. As a plain C string the literal would end at once and the text
    // would start with 0x01.
    std::string text = "\0"s;
    for (int byte = 1; byte < 128; ++byte)
        if (byte != '\r' && byte != '\n') text += static_cast<char>(byte);
    // The first break ends the line of low bytes, the second makes the empty line. With the break
    // further down that gives four lines of 126, 0, 128 and 3 bytes.
    text += "\r\n\r\n";
    for (int byte = 128; byte < 256; ++byte)
        text += static_cast<char>(byte);
    text += "\r\n\x1A\xA0\xA0";
    return text;
}

} // namespace

// Each test builds its own TMemo, but the clipboard belongs to the whole application and outlives
// them. Expected texts that hold a NUL are std::string literals, so the comparison runs past it.
class MemoBytesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, so no test can pass on bytes that an earlier
    // one left on the clipboard.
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
        // The loop gives every line a break, but the original has none after its last line, so the
        // final two bytes go.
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

        // Emptied so that the bytes found after Ctrl+X can only come from the cut itself.
        QApplication::clipboard()->clear();
        QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&memo, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(memo.Text(), ""s);
        QCOMPARE(ClipboardBytes(), bytes);
        QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
        // The first paste leaves the caret behind its text, so the second one appends and the pane
        // holds the bytes twice.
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
        // NUL and U+0081 are appended as single QChars. Windows-1252 assigns no character to 0x81,
        // yet U+0081 has to arrive as that byte.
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
        // The drop lands ahead of the earlier bytes, and its lone LF has grown into CR LF.
        QCOMPARE(memo.Text(), "x\r\ny\xA0\x80\xE4\0\x81"s);
        // The drag and drop events only point to the mime data, so it is freed here, after both
        // have been delivered.
        delete drop;
    }

    void unmappableInputBecomesQuestionMarks() {
        TMemo memo;
        // One question mark stands for one character, not one UTF-16 unit: the emoji is a
        // surrogate pair but gives a single "?". The other "?" beside it is U+2028, which must not
        // turn into a line break.
        SetClipboardText(QStringLiteral("Gr\u00FC\u00DFe \u2192 \u65E5\u672C \U0001F600\u2028."));
        memo.PasteFromClipboard();
        // The literal is split because "\xDFe" would be read as one hex escape, the e being a hex
        // digit.
        QCOMPARE(memo.Text(), "Gr\xFC\xDF"
                              "e ? ?? ??."s);
        QCOMPARE(Shown(memo), QStringLiteral("Gr\u00FC\u00DFe ? ?? ??."));

        memo.Clear();
        Type(memo, QStringLiteral("\u00E4\u2192\u20AC"));
        // Text committed by an input method arrives without key presses, so it needs its own
        // check: U+0153 maps to 0x9C, U+0101 has no byte and becomes "?".
        QInputMethodEvent compose;
        compose.setCommitString(QStringLiteral("\u0153\u0101"));
        QApplication::sendEvent(&memo, &compose);
        QCOMPARE(memo.Text(), "\xE4?\x80\x9C?"s);
        QCOMPARE(Shown(memo), QStringLiteral("\u00E4?\u20AC\u0153?"));
    }

    void everyLineBreakBecomesCrLf() {
        TMemo memo;
        // LF CR counts as two breaks, which leaves an empty line between d and e. The lone CR at
        // the end becomes a full break too.
        memo.SetText("a\nb\rc\r\nd\n\re\r");
        QCOMPARE(memo.Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n"s);

        memo.Clear();
        SetClipboardText("1\n2\r3\r\n");
        memo.PasteFromClipboard();
        QCOMPARE(memo.Text(), "1\r\n2\r\n3\r\n"s);
        QCOMPARE(ClipboardBytes(), ""s); // plain text only on the clipboard
        // The bytes win over the plain text offered beside them, and their lone LF is normalised
        // as well.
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

    void copyOffersUnicodeAndExactBytes() {
        TMemo memo;
        memo.SetText("\x84\xA0x\r\n\x81y");
        memo.SetSelStart(1);
        // Offsets count bytes and a break counts as two: from offset 1, four bytes are 0xA0, x, CR
        // and LF.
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
        // The caret ends up behind the pasted bytes: start 7 plus 2 bytes.
        QCOMPARE(memo.SelStart(), 9);
        QCOMPARE(memo.SelLength(), 0);

        QApplication::clipboard()->clear(); // an empty clipboard changes nothing
        memo.PasteFromClipboard();
        QCOMPARE(memo.Text(), "Anfang \x94\x81 Ende"s);
        // A single undo reaches the first text, so the paste from the empty clipboard left no step
        // of its own.
        memo.undo(); // a paste is an ordinary edit
        QCOMPARE(memo.Text(), "Anfang Mitte Ende"s);
    }
};

// Widgets and the clipboard need the QApplication that this macro creates.
QTEST_MAIN(MemoBytesTest)
#include "Memo_bytes_test.moc"
