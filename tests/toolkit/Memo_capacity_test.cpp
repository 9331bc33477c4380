// The pane's capacity: text beyond it refused with the pane kept, exactly at it taken, lines
// without a limit of their own below it, and a load that runs out of memory.

#include "Exception.h"
#include "FailingAllocations.h"
#include "LineBreaks.h"
#include "Memo.h"
#include "MemoFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <new>
#include <span>
#include <string>
#include <vector>

using namespace std::string_literals;
using namespace memo_fixture;

namespace {

// A text of `lines` lines "z" with CR LF breaks, with or without a final break.
std::string LinesOfZ(std::size_t lines, bool finalBreak) {
    std::string text;
    text.reserve(lines * 3);
    for (std::size_t i = 0; i < lines; ++i)
        text += "z\r\n";
    if (!finalBreak && !text.empty()) text.resize(text.size() - 2);
    return text;
}

// A text of exactly `bytes` bytes in lines of `line` bytes with their break, the last one
// shorter.
std::string BytesInLines(std::size_t bytes, std::size_t line) {
    std::string text;
    text.reserve(bytes);
    while (bytes - text.size() > line) {
        text.append(line - 2, 'x');
        text += "\r\n";
    }
    text.append(bytes - text.size(), 'y');
    return text;
}

} // namespace

class MemoCapacityTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QApplication::clipboard()->clear(); }

    void textBeyondCapacityIsRefusedAndThePaneKept() {
        QVERIFY(TMemo::Capacity >= std::size_t{1} << 30);
        const std::size_t capacity = std::size_t{1} << 16; // its boundary without a gigabyte
        TMemo memo;
        memo.SetMaxBytes(capacity);
        memo.SetText("bleibt\r\n");
        memo.ClearUndo(); // the history starts with this text
        const auto refused = [&](const auto& command) {
            try {
                command();
            } catch (const Exception& error) {
                return QString::fromUtf8(error.what()) ==
                       QStringLiteral("Text \u00FCberschreitet Memo-Kapazit\u00E4t");
            }
            return false;
        };
        QVERIFY(refused([&] { memo.SetText(std::string(capacity + 1, 'x')); }));
        // Within the capacity until its lone LF grows into CR LF.
        QVERIFY(refused([&] { memo.SetText(std::string(capacity - 1, 'x') + "\n"); }));
        QCOMPARE(memo.Text(), "bleibt\r\n"s);

        memo.SetSelStart(0);
        memo.SetSelLength(1); // "b" is replaced, "leibt" and the break stay
        SetClipboardBytes(std::string(capacity - 6, 'x'), "");
        QVERIFY(refused([&] { memo.PasteFromClipboard(); }));
        QCOMPARE(memo.Text(), "bleibt\r\n"s);
        QVERIFY(refused([&] { memo.Lines()->Put(0, std::string(capacity - 1, 'x')); }));
        QVERIFY(refused([&] { memo.Lines()->Put(0, "a\n" + std::string(capacity - 4, 'x')); }));
        QCOMPARE(memo.Text(), "bleibt\r\n"s);

        // Exactly at the limit is still taken.
        SetClipboardBytes(std::string(capacity - 7, 'x'), "");
        memo.PasteFromClipboard();
        QCOMPARE(memo.TextLength(), capacity);
        memo.undo();
        QCOMPARE(memo.Text(), "bleibt\r\n"s);

        // Ctrl+V runs inside Qt's event handling: the refusal is reported, nothing escapes.
        SetClipboardBytes(std::string(capacity, 'x'), "");
        QTest::ignoreMessage(QtCriticalMsg, "Text \u00FCberschreitet Memo-Kapazit\u00E4t");
        QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(memo.Text(), "bleibt\r\n"s);
        QVERIFY(!memo.IsUndoAvailable());
    }

    // Lines cost no more than their bytes: more lines than a million, and lines longer than a
    // mebibyte, are taken, read, written and typed into.
    void linesHaveNoLimitBelowTheCapacity() {
        const std::size_t many = (std::size_t{1} << 20) + 1;
        const std::size_t longest = (std::size_t{1} << 21) + 1;
        TMemo memo;
        memo.SetText(LinesOfZ(many, false));
        QCOMPARE(memo.Lines()->Count(), static_cast<int>(many));
        QCOMPARE(memo.Lines()->Get(static_cast<int>(many) - 1), "z"s);
        memo.Lines()->Put(static_cast<int>(many) - 1, std::string(longest, '\x84'));
        QCOMPARE(memo.Lines()->Get(static_cast<int>(many) - 1).size(), longest);
        memo.SetSelStart(static_cast<int>(memo.TextLength()));
        QTest::keyClick(&memo, Qt::Key_X);
        QCOMPARE(memo.TextLength(), (many - 1) * 3 + longest + 1);
        memo.undo();
        memo.undo();
        QCOMPARE(memo.Text(), LinesOfZ(many, false));
    }

    void takenOverTextBeyondCapacityIsRefused() {
        TMemo memo;
        memo.SetMaxBytes(16);
        memo.SetText("bleibt");
        memo.ClearUndo();
        const auto taken = [](const std::string& bytes) {
            return NormalizeLineBreaks(
                GapBuffer<char>(std::span<const char>(bytes.data(), bytes.size()), 0));
        };
        // 16 bytes until the lone LF grows into CR LF.
        QVERIFY_THROWS_EXCEPTION(Exception, memo.SetText(taken(std::string(15, 'x') + "\n")));
        QCOMPARE(memo.Text(), "bleibt"s);
        QVERIFY(!memo.IsUndoAvailable());
        memo.SetText(taken(std::string(14, 'x') + "\r\n"));
        QCOMPARE(memo.TextLength(), std::size_t{16});
        // An empty file into an empty pane leaves no step behind.
        TMemo empty;
        empty.SetText(taken(""));
        QVERIFY(!empty.IsUndoAvailable());
    }

    // A file too large for the memory left, found while the old text is kept for undo, leaves
    // the pane as it was: its text, and a history that typing and undo go on with.
    void loadOutOfMemoryLeavesThePane() {
        TMemo memo;
        const std::string old(16 << 20, 'a');
        memo.SetText(old);
        Type(memo, "b");
        const std::string file = "neu\r\n";
        NormalizedText loaded = NormalizeLineBreaks(
            GapBuffer<char>(std::span<const char>(file.data(), file.size()), 0));
        FailingAllocations::FromSize = 8 << 20;
        bool failed = false;
        try {
            memo.SetText(std::move(loaded));
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        FailingAllocations::FromSize = 0;
        QVERIFY(failed);
        QCOMPARE(memo.TextLength(), old.size() + 1);
        memo.SetSelStart(0);
        Type(memo, "c");
        QCOMPARE(memo.Text().substr(0, 3), "cba"s);
        memo.undo();
        QCOMPARE(memo.Text().substr(0, 3), "baa"s);
        memo.undo();
        QCOMPARE(memo.Text(), old);
    }

    // The capacity at its exact boundary, through every way text enters the pane: the whole
    // text set, pasted or typed at the caret ("\r\n" is Enter), or written as the last line. A
    // command that fits is one undo step, a refused one leaves the pane and its history as they
    // were.
    void limitsHoldAtTheirExactBoundary() {
        struct Step {
            const char* name;
            const char* command;
            std::function<std::string()> argument;
            bool fits;
        };
        struct Pane {
            std::function<std::string()> text;
            bool caretAtEnd;
            std::vector<Step> steps;
        };
        const std::size_t bytes = 4096;
        const std::size_t line = 64;
        const auto text = [](std::string value) { return [value] { return value; }; };
        const auto filled = [=](std::size_t count) {
            return [=] { return BytesInLines(count, line); };
        };
        const auto run = [](std::size_t count, char c) {
            return [=] { return std::string(count, c); };
        };
        // The last line of filled(count), a byte longer.
        const auto longerLastLine = [=](std::size_t count) {
            return [=] {
                const std::string filledText = BytesInLines(count, line);
                return std::string(filledText.size() - filledText.rfind('\n'), 'y');
            };
        };
        const std::vector<Pane> panes = {
            {text("bleibt"),
             false,
             {
                 {"set Capacity bytes", "SetText", filled(bytes), true},
                 {"set a byte more", "SetText", filled(bytes + 1), false},
                 {"set one line of Capacity bytes", "SetText", run(bytes, 'x'), true},
                 {"Put a line that fills the pane", "Put", run(bytes, 'x'), true},
                 {"Put a line a byte longer", "Put", run(bytes + 1, 'x'), false},
             }},
            {text(""), true, {{"paste Capacity bytes", "paste", filled(bytes), true}}},
            {filled(bytes - 1),
             false,
             {
                 {"paste the last byte", "paste", text("x"), true},
                 {"type the last byte", "type", text("x"), true},
                 {"Enter needs two bytes", "type", text("\r\n"), false},
                 {"Put the last byte", "Put", longerLastLine(bytes - 1), true},
             }},
            {filled(bytes - 2),
             true,
             {
                 {"Enter as the last two bytes", "type", text("\r\n"), true},
                 {"paste a break as the last two bytes", "paste", text("\r\n"), true},
             }},
            {filled(bytes),
             false,
             {
                 {"paste a byte more", "paste", text("x"), false},
                 {"type a byte more", "type", text("x"), false},
                 {"Put a byte more", "Put", longerLastLine(bytes), false},
             }},
        };

        for (const Pane& pane : panes) {
            const std::string before = pane.text();
            TMemo memo;
            memo.SetMaxBytes(bytes);
            memo.SetText(before);
            memo.ClearUndo();
            for (const Step& step : pane.steps) {
                const std::string argument = step.argument();
                const std::string command = step.command;
                memo.SetSelStart(pane.caretAtEnd ? static_cast<int>(memo.TextLength()) : 0);
                std::size_t expected = before.size() + argument.size();
                bool threw = false;
                try {
                    if (command == "SetText") {
                        expected = argument.size();
                        memo.SetText(argument);
                    } else if (command == "paste") {
                        SetClipboardBytes(argument, "");
                        memo.PasteFromClipboard();
                    } else if (command == "type") {
                        QTest::keyClick(&memo, argument == "\r\n" ? Qt::Key_Return : Qt::Key_X);
                    } else {
                        const int last = memo.Lines()->Count() - 1;
                        expected -= memo.Lines()->Get(last).size();
                        memo.Lines()->Put(last, argument);
                    }
                } catch (const Exception& error) {
                    threw = true;
                    QVERIFY2(QString::fromUtf8(error.what()) ==
                                 QStringLiteral("Text \u00FCberschreitet Memo-Kapazit\u00E4t"),
                             step.name);
                }
                if (step.fits) {
                    QVERIFY2(!threw, step.name);
                    QVERIFY2(memo.TextLength() == expected, step.name);
                    memo.undo();
                } else {
                    QVERIFY2(threw || command == "type", step.name); // a refused key only beeps
                }
                QVERIFY2(memo.TextLength() == before.size() && memo.Text() == before, step.name);
                QVERIFY2(!memo.IsUndoAvailable(), step.name);
            }
        }
    }
};

QTEST_MAIN(MemoCapacityTest)
#include "Memo_capacity_test.moc"
