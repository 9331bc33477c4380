// The pane's undo steps around commands that write it whole: replacements, a text taken over
// from a file, and typing right after a command.

#include "LineBreaks.h"
#include "Memo.h"
#include "MemoFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <functional>
#include <span>
#include <string>

using namespace std::string_literals;
using namespace memo_fixture;

class MemoUndoTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QApplication::clipboard()->clear(); }

    void wholeTextReplacementsAreOneUndoStepEach() {
        TMemo memo;
        Type(memo, "getippt");
        memo.SetText("neu\nText\n");
        QCOMPARE(ShownPosition(memo), 0);
        memo.undo();
        QCOMPARE(memo.Text(), "getippt"s);
        memo.redo();
        QCOMPARE(memo.Text(), "neu\r\nText\r\n"s);
        memo.Clear();
        QCOMPARE(memo.Text(), ""s);
        memo.undo();
        QCOMPARE(memo.Text(), "neu\r\nText\r\n"s);

        // Emptying an empty pane leaves no step behind that would undo nothing.
        memo.Clear();
        memo.ClearUndo();
        memo.Clear();
        QVERIFY(!memo.IsUndoAvailable());

        // Inside an update, the replacement drops the lines written so far and is a step of its
        // own; the update goes on on the new text.
        memo.SetText("a\r\nb");
        TStrings& lines = *memo.Lines();
        lines.BeginUpdate();
        lines.Put(0, "verworfen");
        memo.SetText("c\r\nd");
        lines.Put(1, "D");
        lines.EndUpdate();
        QCOMPARE(memo.Text(), "c\r\nD"s);
        memo.undo();
        QCOMPARE(memo.Text(), "c\r\nd"s);
        memo.undo();
        QCOMPARE(memo.Text(), "a\r\nb"s);
    }

    // A text read from a file is taken over with the index built while its breaks were
    // checked: the pane holds the same bytes and lines as after SetText, the load is one undo
    // step, and typing into it afterwards keeps the index right.
    void takenOverTextIsLikeSetText_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("CR LF, taken as it is") << QByteArray("Stra\x94"
                                                             "e\r\n\0\x1A\r\n",
                                                             12)
                                                          .repeated(40) +
                                                      "Ende";
        QTest::newRow("LF and CR, normalised") << QByteArray("a\nb\rc\r\n\n").repeated(40);
        QTest::newRow("one break") << QByteArray("\r\n");
    }

    void takenOverTextIsLikeSetText() {
        QFETCH(QByteArray, file);
        const std::string bytes = file.toStdString();
        TMemo expected;
        expected.SetText(bytes);
        TMemo memo;
        Type(memo, "vorher");
        memo.SetText(NormalizeLineBreaks(
            GapBuffer<char>(std::span<const char>(bytes.data(), bytes.size()), 0)));
        QCOMPARE(memo.Text(), expected.Text());
        QCOMPARE(memo.Lines()->Count(), expected.Lines()->Count());
        for (int line = 0; line < memo.Lines()->Count(); ++line)
            QCOMPARE(memo.Lines()->Get(line), expected.Lines()->Get(line));
        QCOMPARE(memo.SelStart(), 0);

        memo.undo();
        QCOMPARE(memo.Text(), "vorher"s);
        memo.redo();
        QCOMPARE(memo.Text(), expected.Text());

        // Into the middle and at the end, with a new line each time.
        for (TMemo* pane : {&memo, &expected}) {
            pane->SetSelStart(static_cast<int>(pane->TextLength() / 2));
            Type(*pane, "x");
            QTest::keyClick(pane, Qt::Key_Return);
            Type(*pane, "y");
            pane->SetSelStart(static_cast<int>(pane->TextLength()));
            QTest::keyClick(pane, Qt::Key_Return);
            Type(*pane, "z");
        }
        QCOMPARE(memo.Text(), expected.Text());
        QCOMPARE(memo.Lines()->Count(), expected.Lines()->Count());
        for (int line = 0; line < memo.Lines()->Count(); ++line)
            QCOMPARE(memo.Lines()->Get(line), expected.Lines()->Get(line));
    }

    // Typing right after a command that writes the pane is a step of its own: the first Ctrl+Z
    // takes back the typing alone, the second the command, and redo brings both back in turn.
    // Characters typed one after another still go as one step. The caret stands where the
    // command left it, or at the end of the last text it wrote, where Qt would join the typing
    // to it.
    void typingAfterACommandIsAStepOfItsOwn_data() {
        QTest::addColumn<std::function<void(TMemo&)>>("command");
        QTest::addColumn<std::string>("after");
        const auto convert = [](TMemo& memo, int caret) {
            TStrings& lines = *memo.Lines();
            lines.BeginUpdate();
            lines.Put(0, "Zeile \xE4");
            lines.Put(1, "\xF6");
            lines.EndUpdate();
            if (caret >= 0) memo.SetSelStart(caret);
        };
        QTest::newRow("conversion, caret left at the end")
            << std::function<void(TMemo&)>([=](TMemo& memo) { convert(memo, -1); })
            << "Zeile \xE4\r\n\xF6"s;
        QTest::newRow("conversion, caret at the start")
            << std::function<void(TMemo&)>([=](TMemo& memo) { convert(memo, 0); })
            << "Zeile \xE4\r\n\xF6"s;
        QTest::newRow("conversion with a written break")
            << std::function<void(TMemo&)>([](TMemo& memo) {
                   TStrings& lines = *memo.Lines();
                   lines.BeginUpdate();
                   lines.Put(1, "x\r\ny");
                   lines.EndUpdate();
                   memo.SetSelStart(static_cast<int>(memo.TextLength()));
               })
            << "Zeile \x84\r\nx\r\ny"s;
        QTest::newRow("line written outside an update")
            << std::function<void(TMemo&)>([](TMemo& memo) {
                   memo.Lines()->Put(1, "neu");
                   memo.SetSelStart(static_cast<int>(memo.TextLength()));
               })
            << "Zeile \x84\r\nneu"s;
        QTest::newRow("SetText") << std::function<void(TMemo&)>([](TMemo& memo) {
            memo.SetText("neuer Text");
        }) << "neuer Text"s;
        QTest::newRow("SetText, caret at the end") << std::function<void(TMemo&)>([](TMemo& memo) {
            memo.SetText("neuer Text");
            memo.SetSelStart(10);
        }) << "neuer Text"s;
        QTest::newRow("Clear") << std::function<void(TMemo&)>([](TMemo& memo) { memo.Clear(); })
                               << ""s;
        QTest::newRow("paste over everything") << std::function<void(TMemo&)>([](TMemo& memo) {
            SetClipboardText("eingef\u00FCgt");
            memo.SelectAll();
            QVERIFY(memo.PasteFromClipboard());
        }) << "eingef\xFCgt"s;
        QTest::newRow("paste at the end with Ctrl+V")
            << std::function<void(TMemo&)>([](TMemo& memo) {
                   SetClipboardText("+dazu");
                   memo.SetSelStart(static_cast<int>(memo.TextLength()));
                   QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
               })
            << "Zeile \x84\r\n\x94+dazu"s;
    }

    void typingAfterACommandIsAStepOfItsOwn() {
        QFETCH(std::function<void(TMemo&)>, command);
        QFETCH(std::string, after);
        const std::string before = "Zeile \x84\r\n\x94";
        TMemo memo;
        memo.SetText(before);
        memo.SetSelStart(static_cast<int>(before.size()));
        command(memo);
        QCOMPARE(memo.Text(), after);
        QTest::keyClicks(&memo, "ab");
        const std::string typed = memo.Text();
        QCOMPARE(typed.size(), after.size() + 2);

        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo.Text(), after);
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo.Text(), before);
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(memo.Text(), after);
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(memo.Text(), typed);
    }
};

QTEST_MAIN(MemoUndoTest)
#include "Memo_undo_test.moc"
