#include "ByteView.h"

#include "ByteViewInternal.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

using namespace byte_view;

// ---------------------------------------------------------------------------------------------
// Rows with wrap on

std::size_t ByteView::LineBytes(std::size_t line) const {
    const std::size_t end =
        line + 1 < document_.LineCount() ? document_.LineStart(line + 1) : document_.Size();
    return end - document_.LineStart(line);
}

void ByteView::ResetRowCounts() {
    rows_.clear();
    substitutedFrom_ = std::string::npos;
    if (!wordWrap_) {
        lineRows_ = {};
        rowBlocks_ = {};
        return;
    }
    // Room for new lines, so that Enter does not move every count to fresh memory.
    lineRows_.clear();
    lineRows_.reserve(document_.LineCount() + document_.LineCount() / 64 + 1024);
    lineRows_.resize(document_.LineCount(), 0);
    rowBlocks_.assign((lineRows_.size() + kBlockLines - 1) / kBlockLines, RowBlock{});
    staleFrom_ = staleTo_ = 0;
    substitutedFrom_ = std::string::npos;
    wrapWidth_ = viewport()->width();
    scanLine_ = 0;
    if (wordWrap_) scanTimer_.start(0, this);
}

void ByteView::NoteLineRows(std::size_t line, std::size_t rows) const {
    if (!wordWrap_ || line >= lineRows_.size()) return;
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(rows, UINT32_MAX));
    std::uint32_t& known = lineRows_[line];
    if (known == count) return;
    const std::size_t block = line / kBlockLines;
    if (block < staleFrom_ || block >= staleTo_) {
        RowBlock& sums = rowBlocks_[block];
        if (known == 0) {
            ++sums.knownLines;
            sums.knownBytes += LineBytes(line);
        } else {
            sums.knownRows -= known;
        }
        sums.knownRows += count;
    }
    known = count;
}

void ByteView::MarkLinesUnwrapped(std::size_t first, std::size_t last) {
    if (!wordWrap_ || lineRows_.empty()) return;
    last = std::min(last, lineRows_.size() - 1);
    if (first > last) return;
    std::fill(lineRows_.begin() + static_cast<std::ptrdiff_t>(first),
              lineRows_.begin() + static_cast<std::ptrdiff_t>(last) + 1, 0);
    const std::size_t from = first / kBlockLines;
    const std::size_t to = last / kBlockLines + 1;
    if (staleFrom_ >= staleTo_) {
        staleFrom_ = from;
        staleTo_ = to;
    } else {
        staleFrom_ = std::min(staleFrom_, from);
        staleTo_ = std::max(staleTo_, to);
    }
    scanLine_ = std::min(scanLine_, first);
    if (wordWrap_) scanTimer_.start(0, this);
}

void ByteView::RefreshRowBlocks() const {
    for (std::size_t block = staleFrom_; block < staleTo_; ++block) {
        RowBlock sums;
        const std::size_t first = block * kBlockLines;
        const std::size_t end = std::min(first + kBlockLines, lineRows_.size());
        // Without a branch, so that the sweep over millions of lines after a new line runs
        // at memory speed.
        for (std::size_t line = first; line < end; ++line) {
            sums.knownLines += lineRows_[line] != 0 ? 1 : 0;
            sums.knownRows += lineRows_[line];
        }
        if (sums.knownLines == end - first) {
            const std::size_t after =
                end < lineRows_.size() ? document_.LineStart(end) : document_.Size();
            sums.knownBytes = after - document_.LineStart(first);
        } else {
            for (std::size_t line = first; line < end; ++line)
                if (lineRows_[line] != 0) sums.knownBytes += LineBytes(line);
        }
        rowBlocks_[block] = sums;
    }
    staleFrom_ = staleTo_ = 0;
}

// What the lines wrapped so far hold per row; before any, what a row of letters holds.
double ByteView::BytesPerRow() const {
    RefreshRowBlocks();
    std::uint64_t rows = 0;
    std::uint64_t bytes = 0;
    for (const RowBlock& sums : rowBlocks_) {
        rows += sums.knownRows;
        bytes += sums.knownBytes;
    }
    if (rows > 0 && bytes > 0) return static_cast<double>(bytes) / static_cast<double>(rows);
    const qreal width = std::max(1, viewport()->width() - 2 * kMargin);
    return std::max<double>(1, width / std::max<qreal>(1, advances_['n']));
}

double ByteView::EstimatedRows(std::size_t line) const {
    if (lineRows_[line] != 0) return lineRows_[line];
    return static_cast<double>(LineBytes(line)) / BytesPerRow();
}

double ByteView::RowsBefore(std::size_t line) const {
    RefreshRowBlocks();
    const double perRow = BytesPerRow();
    const std::size_t block = line / kBlockLines;
    double rows = 0;
    for (std::size_t i = 0; i < block; ++i) {
        const RowBlock& sums = rowBlocks_[i];
        const std::size_t first = i * kBlockLines;
        const std::size_t bytes =
            document_.LineStart(first + kBlockLines) - document_.LineStart(first);
        rows += static_cast<double>(sums.knownRows) +
                static_cast<double>(bytes - sums.knownBytes) / perRow;
    }
    for (std::size_t i = block * kBlockLines; i < line; ++i)
        rows += lineRows_[i] != 0 ? lineRows_[i] : static_cast<double>(LineBytes(i)) / perRow;
    return rows;
}

double ByteView::TotalRows() const {
    const std::size_t last = lineRows_.size() - 1;
    return RowsBefore(last) + EstimatedRows(last);
}

// The row a scroll bar value stands for: the line whose rows hold it, wrapped exactly.
ByteView::Row ByteView::RowAtValue(double value) const {
    RefreshRowBlocks();
    const double perRow = BytesPerRow();
    const std::size_t lines = lineRows_.size();
    double rows = 0;
    std::size_t line = 0;
    for (std::size_t i = 0; (i + 1) * kBlockLines < lines; ++i) {
        const RowBlock& sums = rowBlocks_[i];
        const std::size_t first = i * kBlockLines;
        const std::size_t bytes =
            document_.LineStart(first + kBlockLines) - document_.LineStart(first);
        const double blockRows = static_cast<double>(sums.knownRows) +
                                 static_cast<double>(bytes - sums.knownBytes) / perRow;
        if (rows + blockRows > value) break;
        rows += blockRows;
        line = first + kBlockLines;
    }
    for (; line + 1 < lines; ++line) {
        const double here =
            lineRows_[line] != 0 ? lineRows_[line] : static_cast<double>(LineBytes(line)) / perRow;
        if (rows + here > value) break;
        rows += here;
    }
    const std::size_t count = Rows(line).size();
    const double index = std::floor(std::max(0.0, value - rows));
    return Row{line, std::min(count - 1, static_cast<std::size_t>(index))};
}

// The wrapped lines stay wrapped across an edit: those before it as they are, those behind it
// shifted, and the lines it touched rewrapped from the edit on.
void ByteView::KeepRowsAcross(const ByteDocument::Change& change, std::size_t first,
                              std::size_t last) {
    const std::size_t span = last - first + 1;
    if (lineRows_.size() + span <= document_.LineCount()) {
        rows_.clear();
        return;
    }
    const std::size_t oldSpan = span + lineRows_.size() - document_.LineCount();
    const std::size_t oldLast = first + oldSpan - 1;
    const std::size_t delta = change.inserted - change.removed; // modulo 2^64
    std::unordered_map<std::size_t, std::vector<std::size_t>> kept;
    const auto firstRows = rows_.find(first);
    const auto lastRows = rows_.find(oldLast);
    if (firstRows != rows_.end()) {
        std::vector<std::size_t> old = firstRows->second;
        if (span == 1 && oldLast != first && lastRows != rows_.end())
            old.insert(old.end(), lastRows->second.begin(), lastRows->second.end());
        kept.emplace(first, RowsAfterEdit(first, old, change));
    }
    if (span > 1 && lastRows != rows_.end()) {
        // The last line begins inside what was inserted; behind it, it may meet the old rows.
        std::vector<std::size_t> starts{document_.LineStart(last)};
        const Rewrap rewrap{lastRows->second, change.position + change.inserted, delta};
        WrapRows(last, starts, &rewrap);
        kept.emplace(last, std::move(starts));
    }
    for (auto& [line, starts] : rows_) {
        if (line < first) {
            kept.emplace(line, std::move(starts));
        } else if (line > oldLast) {
            for (std::size_t& start : starts)
                start += delta;
            kept.emplace(line - oldSpan + span, std::move(starts));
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

// Whether a line is surely one row without wrapping it: short, no tab, each byte at most as wide
// as the widest character.
bool ByteView::FitsOneRow(std::size_t line) const {
    const std::size_t start = document_.LineStart(line);
    const std::size_t end = document_.LineEnd(line);
    const qreal width = std::max<qreal>(1, viewport()->width() - 2 * kMargin);
    if (static_cast<qreal>(end - start) * widestAdvance_ > width) return false;
    for (std::size_t at = start; at < end; ++at)
        if (document_.At(at) == '\t') return false;
    return true;
}

// Wraps the lines a slice at a time while the window has nothing else to do, so the scroll bar
// comes to count the rows exactly.
void ByteView::ScanRows() {
    std::size_t measured = 0;
    const std::size_t lines = lineRows_.size();
    QElapsedTimer clock;
    clock.start();
    while (scanLine_ < lines && measured < kScanBytes &&
           ((scanLine_ & 31) != 0 || clock.elapsed() < kScanMilliseconds)) {
        const std::size_t bytes = LineBytes(scanLine_);
        if (lineRows_[scanLine_] == 0 && FitsOneRow(scanLine_)) {
            NoteLineRows(scanLine_, 1);
            measured += bytes;
        } else if (lineRows_[scanLine_] == 0) {
            const auto cached = rows_.find(scanLine_);
            NoteLineRows(scanLine_, cached != rows_.end() ? cached->second.size()
                                                          : RowStarts(scanLine_).size());
            measured += bytes + 16;
        } else {
            measured += 1;
        }
        ++scanLine_;
    }
    if (scanLine_ >= lines) scanTimer_.stop();
    SyncScrollBars();
}
