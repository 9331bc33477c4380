// The pane's idle work: the rows (or, without wrap, the widths) of a large text are counted in
// short slices, and the scroll bars follow the count only where they would look different, a few
// times a second, with the exact figures at its end.

#include "ByteView.h"
#include "ByteViewIdleClock.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

// The idle count's clock, standing still but where the test moves it on, for as long as it
// lives: the count then decides as it would on a machine exactly as fast as the test says.
class SteppedIdleClock {
public:
    SteppedIdleClock() : saved_(detail::ByteViewIdleClock()) {
        Now() = 0;
        detail::ByteViewIdleClock().milliseconds = [] { return Now(); };
    }
    ~SteppedIdleClock() { detail::ByteViewIdleClock() = saved_; }
    SteppedIdleClock(const SteppedIdleClock&) = delete;
    SteppedIdleClock& operator=(const SteppedIdleClock&) = delete;

    static void Advance(qint64 milliseconds) { Now() += milliseconds; }
    static qint64 Elapsed() { return Now(); }

private:
    static qint64& Now() {
        static qint64 now = 0;
        return now;
    }
    detail::IdleClock saved_;
};

// Paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// A view on screen with a fixed-width font and both scroll bars, 40 characters a row.
struct ShownView {
    ShownView() {
        view.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        const QFontMetricsF metrics(view.font());
        const int width = static_cast<int>(40.5 * metrics.horizontalAdvance(QLatin1Char('x')));
        const int height = static_cast<int>(20 * std::ceil(metrics.height()));
        view.resize(width + 40, height + 40);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
    }
    ByteDocument document;
    ByteView view{document};
};

// Lines whose rows the count cannot guess from the first ones: short lines first, then ever
// longer wrapped ones, so the estimate of the rows moves all through the count.
std::string ShiftingText(std::size_t size) {
    std::string text;
    text.reserve(size + 1024);
    for (std::size_t line = 0; text.size() < size; ++line) {
        const std::size_t words = 1 + (text.size() * 60 / size) + line % 3;
        for (std::size_t word = 0; word < words; ++word)
            text += "Wörter ";
        text += "\r\n";
    }
    return text;
}

std::string WordsLines(std::size_t lineBytes, std::size_t size) {
    std::string line;
    while (line.size() < lineBytes)
        line += "Gr\xf6\xdf"
                "e ";
    line += "\r\n";
    std::string text;
    while (text.size() < size)
        text += line;
    return text;
}

} // namespace

class ByteViewIdleTest : public QObject {
    Q_OBJECT

private slots:
    // A blinking caret would repaint the pane while it counts.
    void initTestCase() { QApplication::setCursorFlashTime(0); }

    // The count refines the range hundreds of times a second; the scroll bars change (and repaint)
    // at most ten times a second, the pane not at all, and at the end the range is exact. The
    // count's clock goes on by a fixed step with each slice, so that the count takes over a second
    // by that clock however fast the machine does the work.
    void scrollBarsFollowTheCountSparingly() {
        const SteppedIdleClock clock;
        constexpr qint64 SliceMilliseconds = 25;
        ShownView shown;
        ByteView& view = shown.view;
        QScrollBar& bar = *view.verticalScrollBar();
        const std::string text = ShiftingText(48 * MiB);
        view.Document().SetText(text);
        // The top row in the middle of the text, so the thumb's place moves with the estimate.
        view.SetSelection(text.size() / 2, text.size() / 2);
        QApplication::processEvents(); // the pane's own repaint for the new text
        QVERIFY(view.Counting());

        int changes = 0;
        bool changedInSlice = false;
        const auto changed = [&] {
            ++changes;
            changedInSlice = true;
        };
        connect(&bar, &QScrollBar::rangeChanged, this, changed);
        connect(&bar, &QScrollBar::valueChanged, this, changed);
        const PaintCounter barPaints(&bar);
        const PaintCounter panePaints(view.viewport());
        int slices = 0;
        // Following the count sums the rows of the whole text: a slice that does it counts no
        // rows besides, so that no slice holds the window up for both.
        int countedAndFollowed = 0;
        view.SetIdleSliceObserver([&](const ByteView::IdleSlice& slice) {
            ++slices;
            if (changedInSlice && slice.bytes > 0 && view.Counting()) ++countedAndFollowed;
            changedInSlice = false;
            SteppedIdleClock::Advance(SliceMilliseconds);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!view.Counting(), 120000);
        const double seconds = static_cast<double>(SteppedIdleClock::Elapsed()) / 1000;
        QApplication::processEvents();

        // A range and a value change may come from one update; ten updates a second, the first
        // and the last.
        const int allowed = static_cast<int>(seconds * 10) + 2;
        qInfo("count %.2f s in %d slices: %d scroll bar changes, %d paints, %d pane paints",
              seconds, slices, changes, barPaints.paints, panePaints.paints);
        QVERIFY2(slices >= 20, "the count should take many slices for the test to say anything");
        QVERIFY(changes <= 2 * allowed);
        QVERIFY(barPaints.paints <= allowed);
        QCOMPARE(panePaints.paints, 0);
        QVERIFY(changes > 2); // the bars followed the count on its way, not only at its end
        QCOMPARE(countedAndFollowed, 0);

        // The last update is exact: the rows of every line, wrapped afresh.
        std::size_t rows = 0;
        for (std::size_t line = 0; line < view.Document().LineCount(); ++line)
            rows += view.RowStarts(line).size();
        QCOMPARE(static_cast<std::size_t>(bar.maximum() + bar.pageStep()), rows);
        // And the thumb stands where the top row is.
        const std::size_t topLine = view.TopLine();
        const std::vector<std::size_t> topRows = view.RowStarts(topLine);
        const std::size_t topPosition = view.PositionAt(QPoint(6, 2));
        std::size_t before = static_cast<std::size_t>(
            std::upper_bound(topRows.begin(), topRows.end(), topPosition) - topRows.begin() - 1);
        for (std::size_t line = 0; line < topLine; ++line)
            before += view.RowStarts(line).size();
        QCOMPARE(static_cast<std::size_t>(bar.value()), before);
    }

    // The count takes a short line for one row without wrapping it unless a tab may widen it;
    // lines read across the gaps that edits leave in the text count as those wrapped one by one.
    void countAgreesWithWrappingEachLine() {
        ShownView shown;
        ByteView& view = shown.view;
        QScrollBar& bar = *view.verticalScrollBar();
        std::string text;
        for (std::size_t line = 0; text.size() < 2 * MiB; ++line) {
            if (line % 3 == 0)
                text += "x\t\t\t\t\t\t\tx"; // short, but seven tab stops wide
            else if (line % 3 == 1)
                text += "kurz";
            else
                text += std::string(30 + line % 70, 'w') + " Gr\xf6\xdf" + "e";
            text += "\r\n";
        }
        view.Document().SetText(text);
        // Typed here and there, so that lines lie partly before and partly after a gap.
        for (std::size_t at = 100'000; at < text.size(); at += 250'000)
            view.Document().Insert(view.Document().LineStart(view.Document().LineOf(at)) + 2,
                                   "\tab");
        QTRY_VERIFY_WITH_TIMEOUT(!view.Counting(), 120000);

        std::size_t rows = 0;
        for (std::size_t line = 0; line < view.Document().LineCount(); ++line)
            rows += view.RowStarts(line).size();
        QVERIFY(rows > view.Document().LineCount() + view.Document().LineCount() / 4);
        QCOMPARE(static_cast<std::size_t>(bar.maximum() + bar.pageStep()), rows);
    }

    // A click on the scroll bar while the count runs steps from the top row's true place, not
    // from a value the count has left behind.
    void clickDuringTheCountStepsFromTheTopRow() {
        ShownView shown;
        ByteView& view = shown.view;
        QScrollBar& bar = *view.verticalScrollBar();
        const std::string text = ShiftingText(48 * MiB);
        // Let the count run a while, so the estimates have moved under the thumb: 25 slices, of
        // the 48 at least that a slice's bound on the bytes it reads makes of this text.
        int slices = 0;
        QEventLoop countRunning;
        view.SetIdleSliceObserver([&](const ByteView::IdleSlice&) {
            if (++slices == 25) countRunning.quit();
        });
        view.Document().SetText(text);
        view.SetSelection(text.size() / 2, text.size() / 2);
        // Only a hang ends the wait otherwise.
        QTimer::singleShot(120000, &countRunning, &QEventLoop::quit);
        countRunning.exec();
        view.SetIdleSliceObserver(nullptr);
        QCOMPARE_GE(slices, 25);
        QVERIFY(view.Counting());
        const std::size_t topBefore = view.TopLine();
        // The arrow at the bottom end moves one row down.
        const QPoint arrow(bar.width() / 2, bar.height() - 3);
        QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, arrow);
        const std::size_t lines = view.TopLine() - topBefore;
        QVERIFY2(
            lines <= 1,
            qPrintable(QStringLiteral("moved %1 lines from line %2").arg(lines).arg(topBefore)));
    }

    // Each slice keeps the window busy a few milliseconds at most, and goes through at most a
    // bounded piece of the text, whatever its lines are like.
    void idleSlicesStayShort_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("wrap");
        QTest::newRow("short lines") << QByteArray::fromStdString(WordsLines(30, 24 * MiB)) << true;
        QTest::newRow("long wrapped lines")
            << QByteArray::fromStdString(WordsLines(300 * 1024, 16 * MiB)) << true;
        QTest::newRow("one line without a space")
            << QByteArray(static_cast<qsizetype>(12 * MiB), 'x') << true;
        QTest::newRow("one long line, no wrap")
            << QByteArray::fromStdString(WordsLines(12 * MiB, 12 * MiB)) << false;
        QTest::newRow("short lines, no wrap")
            << QByteArray::fromStdString(WordsLines(30, 24 * MiB)) << false;
    }

    void idleSlicesStayShort() {
        QFETCH(QByteArray, text);
        QFETCH(bool, wrap);
        ShownView shown;
        ByteView& view = shown.view;
        view.SetWordWrap(wrap);
        std::vector<ByteView::IdleSlice> slices;
        view.SetIdleSliceObserver(
            [&slices](const ByteView::IdleSlice& slice) { slices.push_back(slice); });
        view.Document().SetText(text.toStdString());
        QTRY_VERIFY_WITH_TIMEOUT(!view.Counting(), 120000);

        QVERIFY(slices.size() >= 4);
        const auto most = [&](auto member) {
            auto largest = slices.front().*member;
            for (const ByteView::IdleSlice& slice : slices)
                largest = std::max(largest, slice.*member);
            return largest;
        };
        qInfo("%zu slices, at most %zu bytes, %.2f ms of work, %.2f ms on the clock", slices.size(),
              most(&ByteView::IdleSlice::bytes),
              static_cast<double>(most(&ByteView::IdleSlice::cpuNanoseconds)) / 1e6,
              static_cast<double>(most(&ByteView::IdleSlice::nanoseconds)) / 1e6);
        // The work of a slice: a bounded piece of the text, and a frame's time even under the
        // sanitizers (the thread's own time, so another program's load does not count).
        QVERIFY(most(&ByteView::IdleSlice::bytes) <= 2 * MiB);
        QVERIFY(most(&ByteView::IdleSlice::cpuNanoseconds) <= 16'000'000);
    }
};

QTEST_MAIN(ByteViewIdleTest)
#include "ByteViewIdle_test.moc"
