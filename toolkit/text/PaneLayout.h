#pragma once

#include "ByteDocument.h"
#include "RowCounts.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// How wide each byte is drawn in the pane's font: one width from a table of 256, so laying out a
// line is a sum over its bytes. A tab reaches the next tab stop.
struct GlyphAdvances {
    std::array<double, 256> widths{};
    double tabStop = 80;

    double Of(unsigned char byte, double x) const {
        if (byte == '\t') return tabStop - std::fmod(x, tabStop);
        return widths[byte];
    }
    double Widest() const;
};

// The screen rows of a document's lines: where each line wraps, the rows counted so far and
// estimated for the rest, and the idle work that counts them (with wrap) or measures the widest
// line (without). Only lines that are shown or asked for are wrapped; their rows are kept for a
// bounded number of lines. It follows the document's changes as it is told of them, and asks its
// screen for the little it needs of the view: the width, the rows shown, where they are.
class PaneLayout {
public:
    // What the layout needs of the view it lays out for, asked when it needs it.
    class Screen {
    public:
        // The width rows wrap at, at least 1.
        virtual double WrapWidth() const = 0;
        virtual std::size_t ShownRows() const = 0;
        // The lines kept wrapped when the cache is trimmed: the screen's and the caret's.
        virtual std::size_t ShownFromLine() const = 0;
        virtual std::size_t CaretLine() const = 0;
        // There is idle work to do: rows to count or widths to measure.
        virtual void WantIdleTime() = 0;

    protected:
        ~Screen() = default;
    };

    // A screen row: the line, and which of its rows.
    struct Row {
        std::size_t line = 0;
        std::size_t index = 0;
        bool operator<(const Row& other) const {
            return line != other.line ? line < other.line : index < other.index;
        }
        bool operator==(const Row& other) const = default;
    };
    // The row starts of a line wrapped so far: a line of millions of rows is wrapped as far as it
    // is shown, and the rest in idle time.
    struct WrappedRows {
        std::vector<std::size_t> starts;
        bool complete = false; // wrapped to the line's end
    };
    // Tells whether an idle slice has done enough, given the bytes it went through so far.
    using SliceOver = std::function<bool(std::size_t measured)>;

    PaneLayout(const ByteDocument& document, Screen& screen);
    PaneLayout(const PaneLayout&) = delete;
    PaneLayout& operator=(const PaneLayout&) = delete;

    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wrap);
    const GlyphAdvances& Advances() const { return advances_; }
    double Advance(unsigned char byte, double x) const { return advances_.Of(byte, x); }
    // A new font: everything is laid out and measured afresh.
    void SetAdvances(const GlyphAdvances& advances);
    // The screen's size changed.
    void Resized();

    // The line's rows wrapped at least beyond row index and beyond position, or whole.
    const WrappedRows& RowsThrough(std::size_t line, std::size_t index,
                                   std::size_t position = std::string::npos) const;
    // All rows of the line.
    const std::vector<std::size_t>& Rows(std::size_t line) const;
    // The rows the line wraps into, wrapped afresh, as the positions where they start.
    std::vector<std::size_t> RowStarts(std::size_t line) const;
    bool RowsCached(std::size_t line) const;
    bool IsLastRow(Row row) const;
    std::size_t RowStart(Row row) const;
    std::size_t RowEnd(Row row) const;
    // The row of a position that is not inside a line break.
    Row RowOf(std::size_t position) const;
    bool NextRow(Row& row) const;
    bool PreviousRow(Row& row) const;
    // The highest top row that still fills the screen: the last row at the bottom.
    Row LastTop() const;
    // From the start of its row, for a position not inside a line break.
    double XOf(std::size_t position) const;
    std::size_t PositionInRow(Row row, double x) const;
    double LineWidth(std::size_t line) const;

    // Screen rows with wrap on: exact for lines wrapped so far, estimated for the others from the
    // bytes per row measured so far, so a text of millions of lines is scrollable at once.
    double RowsBefore(std::size_t line) const;
    // The row a scroll bar value stands for: the line whose rows hold it, wrapped exactly.
    Row RowAtValue(double value) const;
    // Whether the rows of the last screen of the text are known or quickly wrapped.
    bool EndRowsAtHand() const;
    // The rows above the highest top row (LastTop), for the scroll bar's range: exact where the
    // last screen's rows are at hand, else estimated like the rows of any line not counted yet.
    double LastTopRows() const;
    // The widest line seen, for the horizontal scroll bar without wrap: the lines shown (as
    // noted) and those measured in idle time so far.
    double Widest() const { return widest_; }
    void NoteShownWidth(double width) { widest_ = std::max(widest_, width); }

    // Follows one change of the document.
    void Follow(const ByteDocument::Change& change);
    // The outermost document step ended.
    void StepEnded() { changesInStep_ = 0; }
    // Lines of substitutions not yet counted are wrapped anew.
    void FlushPendingSubstitutions();
    // Out of memory midway, the rows may be counted for a text that is no more: they are counted
    // afresh in idle time, or, without memory for that, none are kept until there is.
    void RecountAfterFailure();

    // One slice of idle work: counting rows with wrap on, measuring widths without. Each
    // returns the bytes it went through.
    std::size_t CountRows(const SliceOver& sliceOver);
    std::size_t MeasureWidths(const SliceOver& sliceOver);
    // Whether every line's rows are counted, or every line measured.
    bool RowsCounted() const {
        return scanLine_ >= lineRows_.Lines() && unfinishedLine_ == std::string::npos;
    }
    bool WidthsMeasured() const { return scanLine_ >= document_.LineCount(); }
    // Counts given up for want of memory.
    bool CountsForgotten() const { return lineRows_.Forgotten(); }
    void ResetRowCounts();

private:
    struct Rewrap {
        const WrappedRows& old; // the rows before the edit
        std::size_t editEnd;    // where the inserted bytes end
        std::size_t delta;      // added to positions behind the edit, modulo 2^64
    };
    bool WrapRows(std::size_t line, std::vector<std::size_t>& starts, const Rewrap* rewrap,
                  std::size_t rowLimit = std::string::npos,
                  std::size_t positionLimit = std::string::npos) const;
    void TrimRows() const;
    WrappedRows RowsAfterEdit(std::size_t line, const WrappedRows& old,
                              const ByteDocument::Change& change) const;
    void KeepRowsAcross(const ByteDocument::Change& change, std::size_t first, std::size_t last);
    void FollowWholeText();
    std::uint32_t RecountEditedLines(const ByteDocument::Change& change);
    void NoteSubstituted(const ByteDocument::Change& change);
    void FollowEditedLines(std::size_t first, std::size_t last, std::uint32_t countBefore);
    bool FinishLine();
    bool FitsOneRow(std::size_t line, double width) const;
    void RestartScan();

    void NoteLineRows(std::size_t line, std::size_t rows) const;
    void MarkLinesUnwrapped(std::size_t first, std::size_t last);
    std::size_t LineBytes(std::size_t line) const;
    // The bytes of lines first..end-1, breaks included.
    std::size_t LineBytes(std::size_t first, std::size_t end) const;
    double BytesPerRow() const;
    double EstimatedRows(std::size_t line) const;

    const ByteDocument& document_;
    Screen& screen_;
    GlyphAdvances advances_;
    double widestAdvance_ = 0;
    bool wordWrap_ = true;

    mutable std::unordered_map<std::size_t, WrappedRows> rows_;
    // A line wrapped only partly whose rows are counted in idle time, a slice at a time.
    mutable std::size_t unfinishedLine_ = std::string::npos;
    // Rows of each line once wrapped (0: not yet), with their sums for the scroll bar.
    mutable RowCounts lineRows_;
    double wrapWidth_ = -1;
    // Substituted bytes (a conversion's) not yet counted: their lines are wrapped anew at once.
    std::size_t substitutedFrom_ = std::string::npos;
    std::size_t substitutedTo_ = 0;
    // Changes inside a document step: a few (a paste over a selection) keep the rows.
    std::size_t changesInStep_ = 0;

    // The idle work's place: the line, and without wrap how far into a line too long for one
    // slice, with the width measured so far.
    std::size_t scanLine_ = 0;
    std::size_t scanOffset_ = 0;
    double scanWidth_ = 0;
    double widest_ = 0;
};
