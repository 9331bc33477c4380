#include "ByteView.h"
#include "Memo.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// A view on screen with a fixed-width font, `columns` characters a row and `rows` rows.
void Show(ByteView& view, int columns, int rows) {
    view.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.SetWordWrap(true);
    const QFontMetricsF metrics(view.font());
    const int width = static_cast<int>((columns + 0.5) * metrics.horizontalAdvance(u'x')) + 8;
    const int height = static_cast<int>(rows * std::ceil(metrics.height())) + 6;
    view.resize(width + 2 * view.frameWidth(), height + 2 * view.frameWidth());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
}

bool InsideABreak(const ByteDocument& document, std::size_t position) {
    return position > 0 && position < document.Size() && document.At(position - 1) == '\r' &&
           document.At(position) == '\n';
}

// What a view shows is what it shows of the text as it now is: the rows on screen those of a
// fresh wrap of every line, caret and selection within the text and outside a break, and the
// scroll bar that of all rows.
void ExpectInStep(ByteView& view, int rows, const char* what) {
    const ByteDocument& document = view.Document();
    QVERIFY2(view.Caret() <= document.Size() && view.Anchor() <= document.Size(), what);
    QVERIFY2(!InsideABreak(document, view.Caret()) && !InsideABreak(document, view.Anchor()), what);
    std::vector<std::size_t> fresh;
    for (std::size_t line = 0; line < document.LineCount(); ++line) {
        const std::vector<std::size_t> starts = view.RowStarts(line);
        fresh.insert(fresh.end(), starts.begin(), starts.end());
    }
    const int lineHeight = view.CaretRect().height();
    const auto top = std::find(fresh.begin(), fresh.end(), view.PositionAt(QPoint(6, 6)));
    QVERIFY2(top != fresh.end(), what);
    for (int row = 1; row < rows && top + row < fresh.end(); ++row)
        QVERIFY2(view.PositionAt(QPoint(6, 6 + row * lineHeight)) == top[row], what);
    // Counted, the scroll bar stands at the top row among all rows, and its range reaches the
    // last screen, or the top row where the text shrank below it.
    QTRY_VERIFY2(!view.Counting(), what);
    const auto topIndex = static_cast<int>(top - fresh.begin());
    QVERIFY2(view.verticalScrollBar()->value() == topIndex, what);
    QVERIFY2(view.verticalScrollBar()->maximum() ==
                 std::max(topIndex, static_cast<int>(fresh.size()) - rows),
             what);
}

} // namespace

class SharedDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setCursorFlashTime(0); }

    // A memo and a second view of its text, of other widths: each follows typing in the other,
    // an undo there, a conversion and the whole text replaced, with its own caret and rows.
    void twoViewsFollowOneDocument() {
        TMemo memo;
        Show(memo, 20, 5);
        ByteView second(memo.Document());
        Show(second, 31, 4);
        std::string text;
        for (int i = 0; i < 60; ++i)
            text += i % 4 == 0 ? "Gr\x81\xE1"
                                 "e aus der Stra\xE1"
                                 "e mit vielen W\x94rtern\r\n"
                               : "kurz\r\n";
        memo.SetText(text);
        memo.Document().ClearHistory();
        memo.SetSelection(30, 30);
        second.SetSelection(10, 200);
        ExpectInStep(memo, 5, "loaded, in the memo");
        ExpectInStep(second, 4, "loaded, in the second view");

        second.setFocus();
        QTest::keyClicks(&second, "neu ");
        // Typed over the second view's selection: the memo's caret, inside it, goes to its start.
        QCOMPARE(second.Caret(), 14u);
        QCOMPARE(memo.Caret(), 10u);
        ExpectInStep(memo, 5, "typed in the other");
        ExpectInStep(second, 4, "typed");

        memo.SetSelection(memo.TextLength(), memo.TextLength());
        while (memo.Document().CanUndo())
            memo.undo();
        QCOMPARE(memo.Text(), text);
        QCOMPARE(second.Caret(), 10u); // where the typed bytes went and the old came back
        ExpectInStep(memo, 5, "undone");
        ExpectInStep(second, 4, "undone in the other");

        // Umlauts to spaces and back move every word break.
        std::string swapped = memo.Document().Text();
        for (char& byte : swapped)
            byte = byte == ' ' ? '\x81' : byte == '\x81' ? ' ' : byte;
        memo.Document().Overwrite(0, swapped);
        ExpectInStep(memo, 5, "converted");
        ExpectInStep(second, 4, "converted in the other");

        second.SetSelection(second.Document().Size(), second.Document().Size() - 3);
        memo.SetText("ganz\r\nneu");
        QCOMPARE(second.Caret(), 0u);
        QCOMPARE(second.Anchor(), 0u);
        ExpectInStep(memo, 5, "replaced");
        ExpectInStep(second, 4, "replaced in the other");
    }

    // A view that goes while the document and another view of it live leaves them unharmed.
    void aViewMayGoFirst() {
        TMemo memo;
        Show(memo, 20, 5);
        memo.SetText("eins zwei drei vier fuenf sechs sieben\r\nacht");
        auto passing = std::make_unique<ByteView>(memo.Document());
        Show(*passing, 10, 3);
        passing->SetSelection(5, 5);
        passing.reset();
        memo.setFocus();
        QTest::keyClicks(&memo, "neu ");
        memo.undo();
        ExpectInStep(memo, 5, "after the other view went");
    }
};

QTEST_MAIN(SharedDocumentTest)
#include "SharedDocument_test.moc"
