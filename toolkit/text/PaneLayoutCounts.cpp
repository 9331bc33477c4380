#include "PaneLayout.h"

#include "LayoutLimits.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

using namespace pane_layout;

// ---------------------------------------------------------------------------------------------
// Rows with wrap on, counted and estimated

std::size_t PaneLayout::LineBytes(std::size_t line) const {
    return LineBytes(line, line + 1);
}

std::size_t PaneLayout::LineBytes(std::size_t first, std::size_t end) const {
    const std::size_t after =
        end < document_.LineCount() ? document_.LineStart(end) : document_.Size();
    return after - document_.LineStart(first);
}

void PaneLayout::ResetRowCounts() {
    rows_.clear();
    unfinishedLine_ = std::string::npos;
    substitutedFrom_ = std::string::npos;
    if (!wordWrap_) {
        lineRows_.Reset(0);
        return;
    }
    lineRows_.Reset(document_.LineCount());
    wrapWidth_ = screen_.WrapWidth();
    RestartScan();
    screen_.WantIdleTime();
}

void PaneLayout::NoteLineRows(std::size_t line, std::size_t rows) const {
    if (!wordWrap_ || line >= lineRows_.Lines()) return;
    lineRows_.Set(line, static_cast<std::uint32_t>(std::min<std::size_t>(rows, UINT32_MAX)));
}

void PaneLayout::MarkLinesUnwrapped(std::size_t first, std::size_t last) {
    if (!wordWrap_ || lineRows_.Lines() == 0) return;
    last = std::min(last, lineRows_.Lines() - 1);
    if (first > last) return;
    lineRows_.Clear(first, last);
    scanLine_ = std::min(scanLine_, first);
    screen_.WantIdleTime();
}

// What the lines wrapped so far hold per row; before any, what a row of letters holds.
double PaneLayout::BytesPerRow() const {
    const RowCounts::Sums known = lineRows_.Known();
    if (known.rows > 0 && known.bytes > 0)
        return static_cast<double>(known.bytes) / static_cast<double>(known.rows);
    return std::max<double>(1, screen_.WrapWidth() / std::max<double>(1, advances_.widths['n']));
}

double PaneLayout::EstimatedRows(std::size_t line) const {
    const std::uint32_t rows = lineRows_.Rows(line);
    if (rows != 0) return rows;
    return static_cast<double>(LineBytes(line)) / BytesPerRow();
}

namespace {

// A chunk's rows: those counted, and for the others what their bytes would fill.
double ChunkRows(const RowCounts::Chunk& chunk, std::uint64_t bytes, double perRow) {
    return static_cast<double>(chunk.known.rows) +
           static_cast<double>(bytes - chunk.known.bytes) / perRow;
}

} // namespace

double PaneLayout::RowsBefore(std::size_t line) const {
    const double perRow = BytesPerRow();
    double rows = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < lineRows_.ChunkCount(); ++i) {
        const RowCounts::Chunk chunk = lineRows_.ChunkAt(i);
        if (chunk.first + chunk.lines > line) break;
        rows += ChunkRows(chunk, LineBytes(chunk.first, chunk.first + chunk.lines), perRow);
        first = chunk.first + chunk.lines;
    }
    for (std::size_t i = first; i < line; ++i) {
        const std::uint32_t known = lineRows_.Rows(i);
        rows += known != 0 ? known : static_cast<double>(LineBytes(i)) / perRow;
    }
    return rows;
}

PaneLayout::Row PaneLayout::RowAtValue(double value) const {
    const double perRow = BytesPerRow();
    const std::size_t lines = lineRows_.Lines();
    double rows = 0;
    std::size_t line = 0;
    for (std::size_t i = 0; i < lineRows_.ChunkCount(); ++i) {
        const RowCounts::Chunk chunk = lineRows_.ChunkAt(i);
        // The last line is never passed over: the value ends there at the latest.
        if (chunk.first + chunk.lines >= lines) break;
        const double chunkRows =
            ChunkRows(chunk, LineBytes(chunk.first, chunk.first + chunk.lines), perRow);
        if (rows + chunkRows > value) break;
        rows += chunkRows;
        line = chunk.first + chunk.lines;
    }
    for (; line + 1 < lines; ++line) {
        const std::uint32_t known = lineRows_.Rows(line);
        const double here = known != 0 ? known : static_cast<double>(LineBytes(line)) / perRow;
        if (rows + here > value) break;
        rows += here;
    }
    const double index = std::floor(std::max(0.0, value - rows));
    const std::size_t count =
        RowsThrough(line, static_cast<std::size_t>(std::min(index, 1e18))).starts.size();
    return Row{line, std::min(count - 1, static_cast<std::size_t>(index))};
}

// No line among the last screen's is long and still unwrapped.
bool PaneLayout::EndRowsAtHand() const {
    if (!wordWrap_) return true;
    const auto screen = static_cast<double>(screen_.ShownRows());
    double rows = 0;
    for (std::size_t line = document_.LineCount(); line-- > 0 && rows < screen;) {
        const auto wrapped = rows_.find(line);
        if (wrapped != rows_.end() && wrapped->second.complete) {
            rows += static_cast<double>(wrapped->second.starts.size());
            continue;
        }
        if (LineBytes(line) > WrapSliceBytes) return false;
        rows += std::max(1.0, EstimatedRows(line));
    }
    return true;
}

// An overlong line on the last screen, not wrapped yet, would be wrapped whole to find the last
// top row: hundreds of milliseconds for a text that is one line. The range takes the screen off
// the rows estimated instead, and the count, which wraps the line a piece at a time, makes it
// exact.
double PaneLayout::LastTopRows() const {
    if (EndRowsAtHand()) {
        const Row last = LastTop();
        return RowsBefore(last.line) + static_cast<double>(last.index);
    }
    const std::size_t line = document_.LineCount() - 1;
    double lastRows = EstimatedRows(line);
    if (const auto wrapped = rows_.find(line); wrapped != rows_.end())
        lastRows = std::max(lastRows, static_cast<double>(wrapped->second.starts.size()));
    const double rows = RowsBefore(line) + std::max(1.0, lastRows);
    return std::max(0.0, rows - static_cast<double>(screen_.ShownRows()));
}

// ---------------------------------------------------------------------------------------------
// Following the document's changes

void PaneLayout::Follow(const ByteDocument::Change& change) {
    // Typing into a long wrapped line rewraps it from the edit on, not whole. A step of a few
    // edits (a paste over a selection) keeps the rows too; a conversion's million edits drop
    // them and wrap what is shown once, at its end, without looking up a line per edit.
    if (document_.InStep()) ++changesInStep_;
    const bool whole = change.position == 0 &&
                       change.removed >= document_.Size() + change.removed - change.inserted;
    if (whole) return FollowWholeText();
    if (!wordWrap_) return rows_.clear();
    // A substitution across lines (a conversion's one pass, or its undo) keeps no rows either:
    // the lines it spans are looked up once, when the view settles.
    const bool substitution = change.removed == change.inserted;
    const auto acrossLines = [&] {
        return change.inserted > 0 && document_.LineOf(change.position) !=
                                          document_.LineOf(change.position + change.inserted - 1);
    };
    // Nor does a long one inside a line: its rows would be wrapped through all it spans.
    const bool keepRows = changesInStep_ <= 4 && !rows_.empty() &&
                          !(substitution && (change.inserted > BytesAhead || acrossLines()));
    std::size_t first = 0;
    std::size_t last = 0;
    if (keepRows) {
        first = document_.LineOf(change.position);
        last = document_.LineOf(change.position + change.inserted);
        KeepRowsAcross(change, first, last);
    } else {
        rows_.clear();
    }
    std::uint32_t countBefore = 0;
    if (substitution)
        NoteSubstituted(change);
    else
        countBefore = RecountEditedLines(change);
    if (keepRows) FollowEditedLines(first, last, countBefore);
}

// The whole text went or came: measured afresh.
void PaneLayout::FollowWholeText() {
    rows_.clear();
    widest_ = 0;
    RestartScan();
    if (!wordWrap_) screen_.WantIdleTime();
    if (wordWrap_) ResetRowCounts();
}

// A conversion substitutes in a million lines: they are looked up once, at its end.
void PaneLayout::NoteSubstituted(const ByteDocument::Change& change) {
    if (substitutedFrom_ == std::string::npos) {
        substitutedFrom_ = change.position;
        substitutedTo_ = change.position + change.inserted;
    } else {
        substitutedFrom_ = std::min(substitutedFrom_, change.position);
        substitutedTo_ = std::max(substitutedTo_, change.position + change.inserted);
    }
}

// The lines the edit spans take the place of those it replaced; all are wrapped anew. A line
// typed into keeps its count (returned) until its rows are whole again, which may take a while
// in a line of millions of rows: the scroll bar stays where it was meanwhile.
std::uint32_t PaneLayout::RecountEditedLines(const ByteDocument::Change& change) {
    const std::size_t first = document_.LineOf(change.position);
    const std::size_t span = document_.LineOf(change.position + change.inserted) - first + 1;
    const std::size_t oldCount = lineRows_.Lines();
    const std::size_t newCount = document_.LineCount();
    const std::size_t oldSpan = std::min(span + oldCount - newCount, oldCount - first);
    const std::uint32_t countBefore = span == 1 && oldSpan == 1 ? lineRows_.Rows(first) : 0;
    if (unfinishedLine_ != std::string::npos && unfinishedLine_ >= first) {
        if (unfinishedLine_ >= first + oldSpan)
            unfinishedLine_ = unfinishedLine_ - oldSpan + span;
        else if (!(span == 1 && oldSpan == 1))
            unfinishedLine_ = std::string::npos; // among the lines wrapped anew below
    }
    if (oldSpan != span) lineRows_.Replace(first, oldSpan, span);
    MarkLinesUnwrapped(first, first + span - 1);
    // Substitutions waiting to be counted sit behind the edit or before it.
    if (substitutedFrom_ != std::string::npos) {
        const auto follow = [&](std::size_t position) {
            if (position <= change.position) return position;
            if (position < change.position + change.removed)
                return change.position + change.inserted;
            return position - change.removed + change.inserted;
        };
        substitutedFrom_ = follow(substitutedFrom_);
        substitutedTo_ = follow(substitutedTo_);
        FlushPendingSubstitutions();
    }
    return countBefore;
}

// The edited lines whose rows were kept: counted where they are whole, and otherwise finished
// in idle time.
void PaneLayout::FollowEditedLines(std::size_t first, std::size_t last, std::uint32_t countBefore) {
    for (std::size_t line = first; line <= last; ++line) {
        const auto edited = rows_.find(line);
        if (edited == rows_.end()) continue;
        const WrappedRows& rows = edited->second;
        if (rows.complete) {
            if (unfinishedLine_ == line) unfinishedLine_ = std::string::npos;
            NoteLineRows(line, rows.starts.size());
            continue;
        }
        if (first == last && countBefore != 0)
            NoteLineRows(line, std::max<std::size_t>(countBefore, rows.starts.size()));
        // Only one line is finished in idle time; another one waits for the scan.
        if (unfinishedLine_ != std::string::npos && unfinishedLine_ != line)
            MarkLinesUnwrapped(unfinishedLine_, unfinishedLine_);
        unfinishedLine_ = line;
        screen_.WantIdleTime();
    }
}

// The wrapped lines stay wrapped across an edit: those before it as they are, those behind it
// shifted, and the lines it touched rewrapped from the edit on.
void PaneLayout::KeepRowsAcross(const ByteDocument::Change& change, std::size_t first,
                                std::size_t last) {
    const std::size_t span = last - first + 1;
    if (lineRows_.Lines() + span <= document_.LineCount()) {
        rows_.clear();
        return;
    }
    const std::size_t oldSpan = span + lineRows_.Lines() - document_.LineCount();
    const std::size_t oldLast = first + oldSpan - 1;
    const std::size_t delta = change.inserted - change.removed; // modulo 2^64
    std::unordered_map<std::size_t, WrappedRows> kept;
    const auto firstRows = rows_.find(first);
    const auto lastRows = rows_.find(oldLast);
    const std::size_t editEnd = change.position + change.inserted;
    if (firstRows != rows_.end()) {
        WrappedRows old = firstRows->second;
        // Lines joined: the old rows of the second follow those of the first, if it was whole.
        if (span == 1 && oldLast != first && lastRows != rows_.end() && old.complete) {
            old.starts.insert(old.starts.end(), lastRows->second.starts.begin(),
                              lastRows->second.starts.end());
            old.complete = lastRows->second.complete;
        }
        kept.emplace(first, RowsAfterEdit(first, old, change));
    }
    if (span > 1 && lastRows != rows_.end()) {
        // The last line begins inside what was inserted; behind it, it may meet the old rows.
        WrappedRows rows{{document_.LineStart(last)}, false};
        const Rewrap rewrap{lastRows->second, editEnd, delta};
        rows.complete = WrapRows(last, rows.starts, &rewrap, 0, editEnd + BytesAhead);
        kept.emplace(last, std::move(rows));
    }
    for (auto& [line, rows] : rows_) {
        if (line < first) {
            kept.emplace(line, std::move(rows));
        } else if (line > oldLast) {
            for (std::size_t& start : rows.starts)
                start += delta;
            kept.emplace(line - oldSpan + span, std::move(rows));
        }
    }
    rows_ = std::move(kept);
}

// Substitutions keep the lines but may change their widths: those lines are wrapped anew.
void PaneLayout::FlushPendingSubstitutions() {
    if (substitutedFrom_ == std::string::npos) return;
    const std::size_t from = std::min(substitutedFrom_, document_.Size());
    const std::size_t to = std::min(substitutedTo_, document_.Size());
    substitutedFrom_ = std::string::npos;
    const std::size_t first = document_.LineOf(from);
    const std::size_t last = document_.LineOf(to);
    // Within one overlong line counted before, the count stands, as after typing into it, until
    // the idle work has wrapped the line anew a piece at a time: the scroll bar stays where it
    // was, and no paint waits for the whole line.
    if (wordWrap_ && first == last && first < lineRows_.Lines() && lineRows_.Rows(first) != 0 &&
        LineBytes(first) > WrapSliceBytes) {
        if (unfinishedLine_ != std::string::npos && unfinishedLine_ != first)
            MarkLinesUnwrapped(unfinishedLine_, unfinishedLine_);
        unfinishedLine_ = first;
        screen_.WantIdleTime();
        return;
    }
    MarkLinesUnwrapped(first, last);
}

void PaneLayout::RecountAfterFailure() {
    rows_.clear();
    unfinishedLine_ = std::string::npos;
    substitutedFrom_ = std::string::npos;
    try {
        if (wordWrap_ && lineRows_.Lines() == document_.LineCount() && !lineRows_.Forgotten()) {
            MarkLinesUnwrapped(0, lineRows_.Lines() - 1);
            RestartScan();
        } else {
            ResetRowCounts();
        }
    } catch (const std::bad_alloc&) {
        lineRows_.Forget(wordWrap_ ? document_.LineCount() : 0);
    }
}
