#include "ByteView.h"

#include "ByteViewInternal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <new>

using namespace byte_view;

// ---------------------------------------------------------------------------------------------
// Rows with wrap on

std::size_t ByteView::LineBytes(std::size_t line) const {
    return LineBytes(line, line + 1);
}

std::size_t ByteView::LineBytes(std::size_t first, std::size_t end) const {
    const std::size_t after =
        end < document_.LineCount() ? document_.LineStart(end) : document_.Size();
    return after - document_.LineStart(first);
}

void ByteView::ResetRowCounts() {
    rows_.clear();
    unfinishedLine_ = std::string::npos;
    substitutedFrom_ = std::string::npos;
    if (!wordWrap_) {
        lineRows_.Reset(0);
        return;
    }
    lineRows_.Reset(document_.LineCount());
    wrapWidth_ = viewport()->width();
    scanLine_ = 0;
    scanOffset_ = 0;
    scanWidth_ = 0;
    scanTimer_.start(0, this);
}

void ByteView::NoteLineRows(std::size_t line, std::size_t rows) const {
    if (!wordWrap_ || line >= lineRows_.Lines()) return;
    lineRows_.Set(line, static_cast<std::uint32_t>(std::min<std::size_t>(rows, UINT32_MAX)));
}

void ByteView::MarkLinesUnwrapped(std::size_t first, std::size_t last) {
    if (!wordWrap_ || lineRows_.Lines() == 0) return;
    last = std::min(last, lineRows_.Lines() - 1);
    if (first > last) return;
    lineRows_.Clear(first, last);
    scanLine_ = std::min(scanLine_, first);
    scanTimer_.start(0, this);
}

// What the lines wrapped so far hold per row; before any, what a row of letters holds.
double ByteView::BytesPerRow() const {
    const RowCounts::Sums known = lineRows_.Known();
    if (known.rows > 0 && known.bytes > 0)
        return static_cast<double>(known.bytes) / static_cast<double>(known.rows);
    const qreal width = std::max(1, viewport()->width() - 2 * Margin);
    return std::max<double>(1, width / std::max<qreal>(1, advances_['n']));
}

double ByteView::EstimatedRows(std::size_t line) const {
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

double ByteView::RowsBefore(std::size_t line) const {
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

double ByteView::TotalRows() const {
    const std::size_t last = lineRows_.Lines() - 1;
    return RowsBefore(last) + EstimatedRows(last);
}

// The row a scroll bar value stands for: the line whose rows hold it, wrapped exactly.
ByteView::Row ByteView::RowAtValue(double value) const {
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

// The wrapped lines stay wrapped across an edit: those before it as they are, those behind it
// shifted, and the lines it touched rewrapped from the edit on.
void ByteView::KeepRowsAcross(const ByteDocument::Change& change, std::size_t first,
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
void ByteView::FlushPendingSubstitutions() {
    if (substitutedFrom_ == std::string::npos) return;
    const std::size_t from = std::min(substitutedFrom_, document_.Size());
    const std::size_t to = std::min(substitutedTo_, document_.Size());
    substitutedFrom_ = std::string::npos;
    MarkLinesUnwrapped(document_.LineOf(from), document_.LineOf(to));
}

// Whether a line is one row without wrapping it: no tab, and its bytes together no wider than
// the pane (then no byte can cross the edge). A short line is sure to be, whatever its bytes.
bool ByteView::FitsOneRow(std::size_t line) const {
    const std::size_t start = document_.LineStart(line);
    const std::size_t end = document_.LineEnd(line);
    const qreal width = std::max<qreal>(1, viewport()->width() - 2 * Margin);
    if (static_cast<qreal>(end - start) * widestAdvance_ <= width)
        return EachPiece(document_, start, end, [](std::string_view piece, std::size_t) {
            return piece.find('\t') == std::string_view::npos;
        });
    qreal x = 0;
    return EachPiece(document_, start, end, [&](std::string_view piece, std::size_t) {
        for (const char c : piece) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte == '\t') return false;
            // Summed as the wrap sums it, so that the two agree to the last bit.
            x += advances_[byte];
            if (x > width) return false;
        }
        return true;
    });
}

// Wraps the lines a slice at a time while the window has nothing else to do, so the scroll bar
// comes to count the rows exactly. A slice ends after a few milliseconds by the clock, looked
// at every few lines or every piece of a long line, so input waits at most that long.
void ByteView::ScanRows() {
    // Counts given up for want of memory are tried again.
    if (lineRows_.Forgotten()) {
        try {
            ResetRowCounts();
        } catch (const std::bad_alloc&) {
            scanTimer_.stop();
            return;
        }
    }
    // Bringing the scroll bars up to the count sums the rows of the whole text, which at tens of
    // millions of lines costs as much as a slice of counting: when it is due, it is a slice of
    // its own, so that no slice holds the window up for both; so are the exact figures at the
    // end.
    const bool syncDue = countSyncAt_ < 0 || IdleNow() - countSyncAt_ >= CountSyncMilliseconds;
    const bool counted = scanLine_ >= lineRows_.Lines() && unfinishedLine_ == std::string::npos;
    if ((syncDue && !syncedAlone_) || counted) {
        syncedAlone_ = true;
        if (counted) scanTimer_.stop();
        EndIdleSlice(StartIdleSlice(), 0);
        return;
    }
    syncedAlone_ = false;
    const SliceClock clock = StartIdleSlice();
    std::size_t measured = 0;
    const auto sliceOver = [&] {
        return measured >= ScanBytes || IdleNow() - clock.started >= ScanMilliseconds;
    };
    // An overlong line is wrapped a piece at a time, over as many slices as it takes.
    while (unfinishedLine_ != std::string::npos && !FinishLine()) {
        measured += WrapSliceBytes;
        if (sliceOver()) {
            EndIdleSlice(clock, measured);
            return;
        }
    }
    const std::size_t lines = lineRows_.Lines();
    std::size_t lookedAt = 0; // bytes since the clock was last looked at
    while (scanLine_ < lines) {
        if (((scanLine_ & 31) == 0 || lookedAt >= WrapSliceBytes)) {
            if (sliceOver()) break;
            lookedAt = 0;
        }
        const std::size_t before = measured;
        const std::size_t bytes = LineBytes(scanLine_);
        const bool counted = lineRows_.Rows(scanLine_) != 0;
        if (!counted && FitsOneRow(scanLine_)) {
            NoteLineRows(scanLine_, 1);
            measured += bytes;
        } else if (!counted) {
            const auto cached = rows_.find(scanLine_);
            if (cached != rows_.end() && cached->second.complete) {
                NoteLineRows(scanLine_, cached->second.starts.size());
            } else if (bytes > WrapSliceBytes) {
                // Taken up by the next slice, a piece at a time.
                unfinishedLine_ = scanLine_++;
                break;
            } else {
                NoteLineRows(scanLine_, RowStarts(scanLine_).size());
            }
            measured += bytes + 16;
        } else {
            measured += 1;
        }
        lookedAt += measured - before;
        ++scanLine_;
    }
    EndIdleSlice(clock, measured);
}

namespace {

qint64 ThreadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

} // namespace

namespace detail {

IdleClock& ByteViewIdleClock() {
    static IdleClock clock{[] {
        return static_cast<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count());
    }};
    return clock;
}

} // namespace detail

ByteView::SliceClock ByteView::StartIdleSlice() {
    SliceClock clock;
    clock.started = IdleNow();
    clock.wall.start();
    clock.cpuStart = ThreadCpuNanoseconds();
    return clock;
}

void ByteView::EndIdleSlice(const SliceClock& clock, std::size_t bytes) {
    SyncScrollBarsWhileCounting();
    if (sliceObserver_)
        sliceObserver_(
            IdleSlice{clock.wall.nsecsElapsed(), ThreadCpuNanoseconds() - clock.cpuStart, bytes});
}

bool ByteView::FinishLine() {
    const std::size_t line = unfinishedLine_;
    if (line >= document_.LineCount()) {
        unfinishedLine_ = std::string::npos;
        return true;
    }
    auto found = rows_.find(line);
    if (found == rows_.end())
        found = rows_.emplace(line, WrappedRows{{document_.LineStart(line)}, false}).first;
    WrappedRows& rows = found->second;
    if (!rows.complete)
        rows.complete =
            WrapRows(line, rows.starts, nullptr, 0, rows.starts.back() + WrapSliceBytes);
    if (!rows.complete) return false;
    NoteLineRows(line, rows.starts.size());
    unfinishedLine_ = std::string::npos;
    // Counted, its rows are kept only where they may be shown: on screen, at the caret, or on
    // the last screen, where the scroll bars' range ends.
    const auto screen = static_cast<std::size_t>(VisibleRows());
    const bool shown = (line >= top_.line && line <= top_.line + screen) ||
                       line + screen >= document_.LineCount() || line == document_.LineOf(caret_);
    if (!shown) rows_.erase(found);
    return true;
}
