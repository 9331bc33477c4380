#include "ByteDocument.h"
#include "PaneLayout.h"
#include "RecordingObserver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {

// An edit a case makes, and what it is called in a failure message.
struct Edit {
    const char* what;
    std::size_t position;
    std::size_t removed;
    std::string inserted;
};

// The screen a layout lays out for, set by hand: every byte one unit wide, as a fixed-width
// font is, so `columns` bytes fill a row.
struct TestScreen final : PaneLayout::Screen {
    double width = 20;
    std::size_t rows = 5;
    std::size_t topLine = 0;
    std::size_t caretLine = 0;
    int idleWanted = 0;

    double WrapWidth() const override { return width; }
    std::size_t ShownRows() const override { return rows; }
    std::size_t ShownFromLine() const override { return topLine; }
    std::size_t CaretLine() const override { return caretLine; }
    void WantIdleTime() override { ++idleWanted; }
};

// A document and a layout of it for a screen `columns` wide, fed its every change as a view
// feeds it.
struct Laidout {
    explicit Laidout(double columns = 20) {
        screen.width = columns;
        GlyphAdvances advances;
        advances.widths.fill(1);
        advances.tabStop = 8;
        layout.SetAdvances(advances);
        follower.changed = [this](const ByteDocument::Change& change) { layout.Follow(change); };
        follower.stepEnded = [this] { layout.StepEnded(); };
    }
    void Set(const std::string& text) {
        document.SetText(text);
        document.ClearHistory();
    }
    // Counts every row in idle slices of at most `bytes`; returns how many slices it took.
    int CountAll(std::size_t bytes = std::size_t{1} << 20) {
        // As the view settles after a change, before it looks at the rows again.
        layout.FlushPendingSubstitutions();
        int slices = 0;
        while (!layout.RowsCounted() && slices < 100000) {
            layout.CountRows([bytes](std::size_t measured) { return measured >= bytes; });
            ++slices;
        }
        return slices;
    }
    // The rows of every line, each wrapped afresh.
    std::size_t FreshRows() const {
        std::size_t rows = 0;
        for (std::size_t line = 0; line < document.LineCount(); ++line)
            rows += layout.RowStarts(line).size();
        return rows;
    }
    // The rows of the whole text as the counts give them.
    double CountedRows() const {
        const std::size_t last = document.LineCount() - 1;
        return layout.RowsBefore(last) + static_cast<double>(layout.Rows(last).size());
    }

    ByteDocument document;
    TestScreen screen;
    PaneLayout layout{document, screen};
    RecordingObserver follower;
    ByteDocument::Subscription subscription = document.Subscribe(follower);
};

} // namespace

// A wrapped line is rewrapped from the edit on after each change; the rows kept must be those a
// fresh wrap of the whole text gives.
TEST(PaneLayout, EditsRewrapLikeAFreshWrap) {
    Laidout pane(20);
    pane.Set("eins zwei drei vier fuenf sechs sieben acht neun zehn elf zwoelf\r\n"
             "ab cdefghijklmnopqrstu vw\r\n"
             "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz ende\r\nkurz");
    const Edit edits[] = {
        {"word moves up into the row before", 69, 3, ""},
        {"space splits a word", 7, 0, " "},
        {"shortened word moves up", 20, 4, ""},
        {"long word pushes down", 2, 0, "xxxxxxxxxxxxxxxxxxxxxxxx"},
        {"break inside a line", 30, 0, "\r\n"},
        {"break removed joins lines", 30, 2, ""},
        {"edit inside an overlong word", 90, 0, "12345"},
        {"typed at the end", 120, 0, "!"},
        {"across two lines", 60, 40, "neu "},
    };
    for (const auto& edit : edits) {
        ByteDocument& document = pane.document;
        for (std::size_t line = 0; line < document.LineCount(); ++line)
            (void)pane.layout.Rows(line); // wrapped before the edit, as on screen
        const std::size_t position = std::min(edit.position, document.Size());
        document.Replace(position, std::min(edit.removed, document.Size() - position),
                         edit.inserted);
        for (std::size_t line = 0; line < document.LineCount(); ++line)
            ASSERT_EQ(pane.layout.Rows(line), pane.layout.RowStarts(line))
                << edit.what << ", line " << line;
    }
}

// Looking at thousands of lines far away (as a screen reader asks for character places) fills
// the row cache past its bound: the lines on screen and the caret's stay wrapped.
TEST(PaneLayout, TheRowCacheKeepsWhatIsShown) {
    Laidout pane(40);
    pane.screen.rows = 10;
    std::string text;
    for (int line = 0; line < 20000; ++line)
        text += "eine Zeile, die umbricht, weil sie lang genug ist\r\n";
    pane.Set(text);
    pane.screen.caretLine = 3;
    for (std::size_t line = 0; line < 10; ++line)
        (void)pane.layout.Rows(line);
    // The lines just below the screen, wrapped as the next page down needs them.
    const std::size_t below = 20;
    for (std::size_t line = below; line < below + 10; ++line)
        (void)pane.layout.Rows(line);
    for (std::size_t line = 9000; line < 19000; ++line)
        (void)pane.layout.Rows(line);
    for (std::size_t line = below; line < below + 10; ++line)
        EXPECT_TRUE(pane.layout.RowsCached(line)) << line;
    EXPECT_TRUE(pane.layout.RowsCached(0));
    EXPECT_TRUE(pane.layout.RowsCached(3));
    EXPECT_FALSE(pane.layout.RowsCached(9000));
}

// Lines about as wide as the pane, where one byte more makes a second row, are counted in idle
// time as their wrap counts them; so are tabs, which a line's length alone does not tell.
TEST(PaneLayout, LinesAtThePaneEdgeAreCountedAsTheyWrap) {
    Laidout pane(20);
    std::string text;
    for (std::size_t length = 15; length <= 25; ++length)
        text += std::string(length, 'x') + "\r\n" + std::string(length - 2, 'x') + " \r\n" +
                std::string(length - 14, 'x') + "\t\tx\r\n";
    pane.Set(text);
    pane.CountAll();
    const std::size_t exact = pane.FreshRows();
    EXPECT_GT(exact, pane.document.LineCount());
    EXPECT_EQ(pane.CountedRows(), static_cast<double>(exact));
}

// Before any line is counted the rows are estimated from the bytes, so a text of millions of
// lines is scrollable at once; counted, they are exact, and a scroll bar value leads to the row
// it counts to.
TEST(PaneLayout, EstimatesGiveWayToTheCount) {
    Laidout pane(20);
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        for (int word = 0; word < 3 + i % 17; ++word)
            text += i % 5 == 0 ? "langeswortohneende" : "ein wort ";
        text += "\r\n";
    }
    pane.Set(text);
    const std::size_t last = pane.document.LineCount() - 1;
    // Nothing counted yet: a row of letters per 20 bytes.
    EXPECT_NEAR(pane.layout.RowsBefore(last), static_cast<double>(text.size()) / 20, 1e-6);
    EXPECT_FALSE(pane.layout.RowsCounted());
    EXPECT_GT(pane.CountAll(64 * 1024), 1);
    const std::size_t exact = pane.FreshRows();
    EXPECT_EQ(pane.CountedRows(), static_cast<double>(exact));
    std::size_t rows = 0;
    for (std::size_t line = 0; line < last; line += 997) {
        const std::size_t count = pane.layout.RowStarts(line).size();
        const PaneLayout::Row row = pane.layout.RowAtValue(pane.layout.RowsBefore(line));
        EXPECT_EQ(row, (PaneLayout::Row{line, 0}));
        const PaneLayout::Row inside =
            pane.layout.RowAtValue(pane.layout.RowsBefore(line) + static_cast<double>(count - 1));
        EXPECT_EQ(inside, (PaneLayout::Row{line, count - 1}));
        rows += count;
    }
    EXPECT_GT(rows, 0u);
}

// An overlong line is counted a slice at a time, over as many slices as it takes; edits before,
// in and behind it meanwhile, and undo, leave the count exact once it ends.
TEST(PaneLayout, TheIdleCountStepsThroughAnOverlongLine) {
    Laidout pane(20);
    std::string overlong;
    for (int i = 0; overlong.size() < 300000; ++i)
        overlong += i % 7 == 0 ? "ohneleerzeichenbisweitueberdierandkante " : "wort ";
    pane.Set("anfang\r\n" + overlong + "\r\nende");
    pane.layout.CountRows([](std::size_t) { return false; }); // up to the overlong line
    EXPECT_FALSE(pane.layout.RowsCounted());
    pane.layout.CountRows([](std::size_t measured) { return measured >= 1; });
    EXPECT_FALSE(pane.layout.RowsCounted());
    EXPECT_GT(pane.CountAll(64 * 1024), 3);
    EXPECT_EQ(pane.CountedRows(), static_cast<double>(pane.FreshRows()));
    const Edit edits[] = {
        {"typed deep in the line", 150000, 0, "x"},
        {"a break deep in the line", 150000, 0, "\r\n"},
        {"a break before it", 2, 0, "\r\n"},
        {"removed behind it", 300010, 3, ""},
    };
    for (const auto& edit : edits) {
        pane.document.Replace(edit.position, edit.removed, edit.inserted);
        (void)pane.layout.RowsThrough(pane.document.LineOf(edit.position), 3, edit.position);
        pane.CountAll(64 * 1024);
        EXPECT_EQ(pane.CountedRows(), static_cast<double>(pane.FreshRows())) << edit.what;
    }
    while (pane.document.CanUndo())
        pane.document.Undo();
    pane.CountAll();
    EXPECT_EQ(pane.CountedRows(), static_cast<double>(pane.FreshRows()));
}

// A conversion's step substitutes bytes in thousands of lines: no rows are kept across it, its
// lines are counted anew once it is flushed, and the counts are those of a fresh wrap, also
// after undo. Letters that become spaces, and back, move every word break.
TEST(PaneLayout, SubstitutionsAcrossLinesAreCountedAnew) {
    Laidout pane(20);
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += i % 3 == 0 ? "elfbuchstabxelfbuchstabxelfbuchstab\r\n" : "kurz\r\n";
    pane.Set(text);
    pane.CountAll();
    const double before = pane.CountedRows();
    (void)pane.layout.Rows(0);
    for (char& byte : text)
        byte = byte == ' ' ? 'x' : byte == 'x' ? ' ' : byte;
    pane.document.Overwrite(0, text);
    EXPECT_FALSE(pane.layout.RowsCached(0));
    pane.layout.FlushPendingSubstitutions();
    EXPECT_FALSE(pane.layout.RowsCounted());
    pane.CountAll();
    EXPECT_EQ(pane.CountedRows(), static_cast<double>(pane.FreshRows()));
    EXPECT_NE(pane.CountedRows(), before);
    pane.document.Undo();
    pane.CountAll();
    EXPECT_EQ(pane.CountedRows(), before);
}

// A text that is one overlong line, converted whole, and its undo: the scroll bar's range comes
// from the estimate while the line is not wrapped (wrapping it would cost as much as the whole
// text), and is exact once the count has gone through it.
TEST(PaneLayout, TheRangeLeavesAnOverlongLastLineToTheCount) {
    Laidout pane(20);
    std::string text;
    while (text.size() < 300000)
        text += "wort ohneleerzeichenbisweit ";
    pane.Set(text);
    std::string upper = text;
    std::replace(upper.begin(), upper.end(), 'w', 'W');
    const auto exact = [&pane] { return static_cast<double>(pane.FreshRows() - pane.screen.rows); };
    pane.CountAll();
    EXPECT_EQ(pane.layout.LastTopRows(), exact());
    for (const bool undo : {false, true}) {
        if (undo)
            pane.document.Undo();
        else
            pane.document.Overwrite(0, upper);
        pane.layout.FlushPendingSubstitutions();
        const double estimated = pane.layout.LastTopRows();
        EXPECT_FALSE(pane.layout.RowsCached(0) && pane.layout.RowsThrough(0, 0).complete);
        EXPECT_NEAR(estimated, exact(), exact() / 10);
        pane.CountAll(64 * 1024);
        EXPECT_EQ(pane.layout.LastTopRows(), exact());
    }
}

// Without wrap, the idle work measures the widest line, a long one a piece at a time, and
// measures afresh when the whole text is replaced.
TEST(PaneLayout, WithoutWrapTheWidestLineIsMeasured) {
    Laidout pane(20);
    pane.layout.SetWordWrap(false);
    pane.Set("kurz\r\n" + std::string(200000, 'w') + "\r\n\tx\r\nende");
    int slices = 0;
    while (!pane.layout.WidthsMeasured() && slices < 1000) {
        pane.layout.MeasureWidths([](std::size_t measured) { return measured >= 1; });
        ++slices;
    }
    EXPECT_GT(slices, 2);
    EXPECT_EQ(pane.layout.Widest(), 200000.0);
    EXPECT_EQ(pane.layout.RowStarts(1).size(), 1u);
    pane.Set("ab\r\n\tx");
    EXPECT_EQ(pane.layout.Widest(), 0.0);
    pane.layout.MeasureWidths([](std::size_t) { return false; });
    EXPECT_EQ(pane.layout.Widest(), 9.0);
}
