// The pane as lines: counting, reading and writing them, an update of many lines as one undo
// step, and the selection and caret over CR LF breaks.

#include "CodepageText.h"
#include "Exception.h"
#include "Memo.h"
#include "MemoFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <string>

using namespace std::string_literals;
using namespace memo_fixture;

class MemoLinesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QApplication::clipboard()->clear(); }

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
        const std::size_t longest = std::size_t{1} << 20;
        const std::string longLine(longest, '\x84');
        memo.SetText("start\r\n" + longLine + "\r\nend");
        QCOMPARE(lines.Get(1), longLine);
        lines.Put(1, std::string(longest, '\xE4'));
        QCOMPARE(memo.Text(), "start\r\n" + std::string(longest, '\xE4') + "\r\nend");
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
        memo.ClearUndo();     // the history starts with the loaded text
        memo.SetSelStart(20); // where the user's caret stands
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
        QVERIFY(!memo.IsUndoAvailable());
        memo.redo();
        QCOMPARE(memo.Text(), expected);

        // The second conversion finds nothing to change and leaves no undo step behind.
        memo.SetText(expected);
        memo.ClearUndo();
        lines.BeginUpdate();
        for (int i = 0; i < lines.Count(); ++i)
            lines.Put(i, convert(lines.Get(i)));
        lines.EndUpdate();
        QVERIFY(!memo.IsUndoAvailable());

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
        QCOMPARE(ShownPosition(memo), 3); // before 'c'
        memo.SetSelLength(2);
        QCOMPARE(Win1252ToUnicode(memo.SelectedBytes()), QStringLiteral("cd"));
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
        memo.SetSelStart(static_cast<int>(memo.TextLength()));
        memo.SetSelStart(memo.SelStart() - 2);
        QVERIFY(memo.verticalScrollBar()->value() > 0);
        QVERIFY(memo.horizontalScrollBar()->value() > 0);
        memo.SetSelStart(0);
        memo.SetSelLength(0);
        QCOMPARE(memo.verticalScrollBar()->value(), 0);
        QCOMPARE(memo.horizontalScrollBar()->value(), 0);
        QCOMPARE(ShownPosition(memo), 0);
        QVERIFY(!memo.HasSelection());
        memo.close();
    }
};

QTEST_MAIN(MemoLinesTest)
#include "Memo_lines_test.moc"
