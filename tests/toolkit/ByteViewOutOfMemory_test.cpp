// Running out of memory while the pane follows an edit must not leave it counting rows for a
// text that is no more: every allocation an edit makes is failed in turn, and afterwards the
// rows counted must be those of a fresh wrap, and the pane must paint and take keys.
#include "ByteView.h"
#include "FailingAllocations.h"
#include "UmlautPairs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFontDatabase>
#include <QScrollBar>
#include <QTest>

#include <chrono>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

// Short and long lines, over a few chunks of counts.
std::string Lines() {
    std::string text;
    for (int i = 0; i < 2500; ++i)
        text += std::string(static_cast<std::size_t>(3 + i % 50), i % 4 == 0 ? 'w' : 'x') +
                (i % 3 == 0 ? " ende" : "") + (i % 5 == 0 ? " gr\x81\xE1" : "") +
                (i % 700 == 3 ? " \xE4" : "") + "\r\n";
    return text + "schluss";
}

// A pane as the tests show it: wrap on, a fixed-width font, room for a few words a row.
void Show(ByteView& view) {
    view.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
}

// Whether the pane has counted every row within a few seconds. It counts a slice at a time from
// a zero timer, a slice each pass of the event loop, so the loop runs pass after pass with no
// sleep between: QTRY_VERIFY sleeps in steps of 50 ms, which over the hundreds of rounds here
// made up nearly all of the test's time.
bool Counted(const ByteView& view) {
    const QDeadlineTimer deadline(std::chrono::seconds(5));
    while (view.Counting() && !deadline.hasExpired())
        QCoreApplication::processEvents();
    return !view.Counting();
}

// The scroll range a pane counts for the text when it wraps it all afresh.
int FreshRange(const std::string& text) {
    ByteDocument document;
    ByteView fresh(document);
    Show(fresh);
    fresh.Document().SetText(text);
    if (!Counted(fresh)) return -1;
    return fresh.verticalScrollBar()->maximum();
}

} // namespace

class ByteViewOutOfMemoryTest : public QObject {
    Q_OBJECT

private slots:
    void rowsMatchTheTextAfterAFailedEdit_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QByteArray>("inserted");
        QTest::addColumn<bool>("inStep");
        // Made first without failing, then undone, or undone and redone, under failure.
        QTest::addColumn<QByteArray>("replay");
        // Whether the edit is the conversion of the seven letters instead.
        QTest::addColumn<bool>("convert");
        QTest::newRow("typed into a line")
            << 40 << 0 << QByteArray("a") << false << QByteArray() << false;
        QTest::newRow("lines removed")
            << 100 << 3000 << QByteArray() << false << QByteArray() << false;
        std::string many;
        for (int i = 0; i < 2100; ++i)
            many += "neue zeile mit worten\r\n";
        QTest::newRow("thousands of lines inserted")
            << 500 << 0 << QByteArray::fromStdString(many) << false << QByteArray() << false;
        QTest::newRow("a break inside a conversion's step")
            << 700 << 1 << QByteArray("\r\n") << true << QByteArray() << false;
        QTest::newRow("substituted in a step")
            << 900 << 2 << QByteArray("yy") << true << QByteArray() << false;
        // The text comes back into memory kept for fewer bytes and lines: both grow.
        const int whole = static_cast<int>(Lines().size());
        QTest::newRow("whole text replaced, undone")
            << 0 << whole << QByteArray::fromStdString(many) << false << QByteArray("undo")
            << false;
        QTest::newRow("whole text replaced, redone")
            << 0 << whole << QByteArray::fromStdString(many) << false << QByteArray("redo")
            << false;
        // The DOS letters converted, some Windows letters there before, and undone and redone.
        for (const char* replay : {"", "undo", "redo"})
            QTest::addRow("letters converted%s%s", *replay ? ", " : "", replay)
                << 0 << 0 << QByteArray() << false << QByteArray(replay) << true;
        // Lines across blocks of the text taken out and put back when the replay fails.
        QTest::newRow("lines across blocks replaced, undone")
            << 100 << 70000 << QByteArray::fromStdString(many) << false << QByteArray("undo")
            << false;
        QTest::newRow("lines across blocks replaced, redone")
            << 100 << 70000 << QByteArray("kurz\r\n") << false << QByteArray("redo") << false;
    }
    void rowsMatchTheTextAfterAFailedEdit() {
        QFETCH(int, position);
        QFETCH(int, removed);
        QFETCH(QByteArray, inserted);
        QFETCH(bool, inStep);
        QFETCH(QByteArray, replay);
        QFETCH(bool, convert);
        ByteDocument document;
        ByteView view(document);
        Show(view);
        view.setFocus();
        int failures = 0;
        std::map<std::string, int> fresh;
        for (long allowed = 0;; ++allowed) {
            view.Document().SetText(Lines());
            view.Document().ClearHistory();
            view.SetSelection(0, 0);
            QVERIFY(Counted(view));
            // Every line counted, and those shown wrapped, as the pane keeps them between edits.
            view.viewport()->repaint();
            bool failed = false; // the edit failed, not only the pane's part
            const auto edit = [&] {
                if (convert) {
                    view.Document().Translate(DosToWinPairs);
                    return;
                }
                if (inStep) view.Document().BeginStep();
                view.Document().Replace(static_cast<std::size_t>(position),
                                        static_cast<std::size_t>(removed), inserted.toStdString());
                if (inStep) view.Document().EndStep();
            };
            if (!replay.isEmpty()) {
                edit();
                if (replay == "redo") view.Document().Undo();
                QVERIFY(Counted(view));
                view.viewport()->repaint();
            }
            const std::string before = view.Document().Text();
            FailingAllocations::Left = allowed;
            try {
                if (replay.isEmpty())
                    edit();
                else if (replay == "undo")
                    view.Document().Undo();
                else
                    view.Document().Redo();
            } catch (const std::bad_alloc&) {
                failed = true;
                if (inStep) view.Document().EndStep();
            }
            // An allocation failed once the budget ran out, whoever caught it.
            const bool allocationFailed = FailingAllocations::Left < 0;
            FailingAllocations::Left = -1;
            const QByteArray what = "allocation " + QByteArray::number(allowed);
            if (allocationFailed) ++failures;
            if (failed) QVERIFY2(view.Document().Text() == before, what);
            QVERIFY2(Counted(view), what);
            // Most rounds end with the text before or after the edit: each is counted once.
            const std::string text = view.Document().Text();
            if (fresh.find(text) == fresh.end()) fresh.emplace(text, FreshRange(text));
            QVERIFY2(view.verticalScrollBar()->maximum() == fresh.at(text), what);
            view.viewport()->repaint();
            const std::size_t size = view.Document().Size();
            QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(&view, "!");
            QVERIFY2(view.Document().Size() == size + 1 && view.Document().Text().back() == '!',
                     what);
            view.viewport()->repaint();
            if (!allocationFailed) break;
        }
        QVERIFY(failures > 0);
    }
};

QTEST_MAIN(ByteViewOutOfMemoryTest)
#include "ByteViewOutOfMemory_test.moc"
