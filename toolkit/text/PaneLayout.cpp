#include "PaneLayout.h"

#include "LayoutLimits.h"

#include <algorithm>

using namespace pane_layout;

double GlyphAdvances::Widest() const {
    return *std::max_element(widths.begin(), widths.end());
}

PaneLayout::PaneLayout(const ByteDocument& document, Screen& screen)
    : document_(document), screen_(screen),
      lineRows_([this](std::size_t first, std::size_t end) { return LineBytes(first, end); }) {}

void PaneLayout::SetWordWrap(bool wrap) {
    if (wordWrap_ == wrap) return;
    wordWrap_ = wrap;
    rows_.clear();
    RestartScan();
    screen_.WantIdleTime();
    if (wrap) ResetRowCounts();
}

void PaneLayout::SetAdvances(const GlyphAdvances& advances) {
    advances_ = advances;
    widestAdvance_ = advances_.Widest();
    rows_.clear();
    widest_ = 0;
    RestartScan();
    if (!wordWrap_) screen_.WantIdleTime();
    ResetRowCounts();
}

void PaneLayout::Resized() {
    rows_.clear();
    if (wordWrap_ && screen_.WrapWidth() != wrapWidth_) ResetRowCounts();
}

void PaneLayout::RestartScan() {
    scanLine_ = 0;
    scanOffset_ = 0;
    scanWidth_ = 0;
}

// Wraps at spaces: a row takes words while they fit and ends after the last space that fits;
// a word wider than the pane breaks at its edge; spaces at the end of a row may hang over it.
// One pass over the line's bytes.
std::vector<std::size_t> PaneLayout::RowStarts(std::size_t line) const {
    std::vector<std::size_t> starts{document_.LineStart(line)};
    if (wordWrap_) WrapRows(line, starts, nullptr);
    return starts;
}

// Wraps on from the last of starts, adding the rows after it, until the line ends (true) or the
// starts reach both beyond rowLimit rows and beyond positionLimit. Where it rewraps after an
// edit, a row starting behind the edit where a shifted old row started ends the work: from a row
// start on, the wrap depends only on the bytes that follow, so the old rows from there are taken.
bool PaneLayout::WrapRows(std::size_t line, std::vector<std::size_t>& starts, const Rewrap* rewrap,
                          std::size_t rowLimit, std::size_t positionLimit) const {
    const std::size_t end = document_.LineEnd(line);
    const double width = screen_.WrapWidth();
    auto old = rewrap != nullptr ? rewrap->old.starts.begin() : starts.end();
    const auto oldEnd = rewrap != nullptr ? rewrap->old.starts.end() : starts.end();
    double x = 0;
    std::size_t rowStart = starts.back();
    std::size_t afterSpace = std::string::npos; // the row's last break opportunity
    double xAfterSpace = 0;
    // Read where the bytes lie, a piece of memory at a time: a line may be as long as the text.
    std::string_view bytes;
    for (std::size_t sliceStart = rowStart; sliceStart < end; sliceStart += bytes.size()) {
        bytes = document_.PieceFrom(sliceStart).substr(0, end - sliceStart);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::size_t at = sliceStart + i;
            const auto byte = static_cast<unsigned char>(bytes[i]);
            double advance = Advance(byte, x);
            if (x + advance > width && at > rowStart && byte != ' ') {
                if (afterSpace != std::string::npos && afterSpace > rowStart) {
                    rowStart = afterSpace;
                    x -= xAfterSpace;
                } else {
                    rowStart = at;
                    x = 0;
                }
                starts.push_back(rowStart);
                afterSpace = std::string::npos;
                advance = Advance(byte, x);
                if (rewrap != nullptr && rowStart >= rewrap->editEnd) {
                    const std::size_t was = rowStart - rewrap->delta; // modulo 2^64
                    old = std::lower_bound(old, oldEnd, was);
                    if (old != oldEnd && *old == was) {
                        for (++old; old != oldEnd; ++old)
                            starts.push_back(*old + rewrap->delta);
                        return rewrap->old.complete;
                    }
                }
                if (starts.size() > rowLimit && rowStart > positionLimit) return false;
            }
            x += advance;
            if (BreaksAfter(bytes[i])) {
                afterSpace = at + 1;
                xAfterSpace = x;
            }
        }
    }
    return true;
}

// The line's rows after an edit inside it, from its rows before: the rows ahead of the edit's
// row stand, and the row before that is wrapped again too, since a word shortened at the start
// of a row may move up into it. Behind the edit it wraps a few screens' worth; where it has not
// met the old rows by then, the rest is wrapped when shown or in idle time.
PaneLayout::WrappedRows PaneLayout::RowsAfterEdit(std::size_t line, const WrappedRows& old,
                                                  const ByteDocument::Change& change) const {
    const auto holding = std::upper_bound(old.starts.begin(), old.starts.end(), change.position);
    std::size_t row = static_cast<std::size_t>(holding - old.starts.begin());
    row = row >= 2 ? row - 2 : 0;
    WrappedRows rows;
    rows.starts.assign(old.starts.begin(),
                       old.starts.begin() + static_cast<std::ptrdiff_t>(row) + 1);
    const std::size_t editEnd = change.position + change.inserted;
    const Rewrap rewrap{old, editEnd, change.inserted - change.removed};
    rows.complete = WrapRows(line, rows.starts, &rewrap, 0, editEnd + BytesAhead);
    return rows;
}

// The wrapped rows are kept for a bounded number of lines. Past it, those far from the screen and
// the caret go (lines looked at elsewhere, by a screen reader or a jump), and the lines that
// may be shown next stay wrapped, so no paint has to wrap the screen anew.
void PaneLayout::TrimRows() const {
    if (rows_.size() < MostCachedLines) return;
    const std::size_t around = screen_.ShownRows() + RowsAhead;
    const std::size_t top = screen_.ShownFromLine();
    const std::size_t from = top > around ? top - around : 0;
    const std::size_t to = top + 2 * around;
    const std::size_t caretLine = screen_.CaretLine();
    std::erase_if(rows_, [&](const auto& entry) {
        return entry.first != caretLine && (entry.first < from || entry.first > to);
    });
    // A screen of thousands of lines keeps no more than the bound either.
    if (rows_.size() >= MostCachedLines) rows_.clear();
}

bool PaneLayout::RowsCached(std::size_t line) const {
    return rows_.find(line) != rows_.end();
}

const PaneLayout::WrappedRows& PaneLayout::RowsThrough(std::size_t line, std::size_t index,
                                                       std::size_t position) const {
    auto found = rows_.find(line);
    if (found == rows_.end()) {
        TrimRows();
        found = rows_.emplace(line, WrappedRows{{document_.LineStart(line)}, !wordWrap_}).first;
    }
    WrappedRows& rows = found->second;
    const bool wantsMore = rows.starts.size() <= index ||
                           (position != std::string::npos && rows.starts.back() <= position);
    if (!rows.complete && wantsMore) {
        // Both reached, and a little beyond, so that the rows around are wrapped too.
        const bool whole = index == std::string::npos;
        const std::size_t rowLimit = whole ? index : index + RowsAhead;
        const std::size_t positionLimit = position != std::string::npos ? position + BytesAhead
                                          : whole                       ? position
                                                                        : 0;
        rows.complete = WrapRows(line, rows.starts, nullptr, rowLimit, positionLimit);
        if (rows.complete) NoteLineRows(line, rows.starts.size());
    }
    return rows;
}

const std::vector<std::size_t>& PaneLayout::Rows(std::size_t line) const {
    return RowsThrough(line, std::string::npos).starts;
}

bool PaneLayout::IsLastRow(Row row) const {
    return row.index + 1 >= RowsThrough(row.line, row.index + 1).starts.size();
}

std::size_t PaneLayout::RowStart(Row row) const {
    return RowsThrough(row.line, row.index).starts[row.index];
}

std::size_t PaneLayout::RowEnd(Row row) const {
    const std::vector<std::size_t>& rows = RowsThrough(row.line, row.index + 1).starts;
    return row.index + 1 < rows.size() ? rows[row.index + 1] : document_.LineEnd(row.line);
}

PaneLayout::Row PaneLayout::RowOf(std::size_t position) const {
    const std::size_t line = document_.LineOf(position);
    const std::vector<std::size_t>& rows = RowsThrough(line, 0, position).starts;
    const auto after = std::upper_bound(rows.begin(), rows.end(), position);
    return Row{line, static_cast<std::size_t>(after - rows.begin()) - 1};
}

bool PaneLayout::NextRow(Row& row) const {
    if (!IsLastRow(row)) {
        ++row.index;
        return true;
    }
    if (row.line + 1 >= document_.LineCount()) return false;
    row = Row{row.line + 1, 0};
    return true;
}

bool PaneLayout::PreviousRow(Row& row) const {
    if (row.index > 0) {
        --row.index;
        return true;
    }
    if (row.line == 0) return false;
    row.line -= 1;
    row.index = Rows(row.line).size() - 1;
    return true;
}

PaneLayout::Row PaneLayout::LastTop() const {
    const std::size_t last = document_.LineCount() - 1;
    Row row{last, Rows(last).size() - 1};
    for (std::size_t i = 1; i < screen_.ShownRows() && PreviousRow(row); ++i) {
    }
    return row;
}

double PaneLayout::XOf(std::size_t position) const {
    const Row row = RowOf(position);
    const std::size_t start = RowStart(row);
    const std::string bytes = document_.Bytes(start, position - start);
    double x = 0;
    for (const char byte : bytes)
        x += Advance(static_cast<unsigned char>(byte), x);
    return x;
}

std::size_t PaneLayout::PositionInRow(Row row, double x) const {
    const std::size_t start = RowStart(row);
    const std::size_t end = RowEnd(row);
    const bool lastRow = IsLastRow(row);
    const std::string bytes = document_.Bytes(start, end - start);
    double at = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const double advance = Advance(static_cast<unsigned char>(bytes[i]), at);
        if (x < at + advance / 2) return start + i;
        at += advance;
    }
    // A wrapped row's end is the next row's start: the caret stays on this row before it.
    if (!lastRow && end > start) return end - 1;
    return end;
}

double PaneLayout::LineWidth(std::size_t line) const {
    const std::size_t start = document_.LineStart(line);
    const std::string bytes = document_.Bytes(start, document_.LineEnd(line) - start);
    double x = 0;
    for (const char byte : bytes)
        x += Advance(static_cast<unsigned char>(byte), x);
    return x;
}

// Whether a line is one row without wrapping it at width: no tab, and its bytes together no
// wider than that (then no byte can cross the edge). A short line is sure to be, whatever its
// bytes.
bool PaneLayout::FitsOneRow(std::size_t line, double width) const {
    const std::size_t start = document_.LineStart(line);
    const std::size_t end = document_.LineEnd(line);
    if (static_cast<double>(end - start) * widestAdvance_ <= width)
        return EachPiece(document_, start, end, [](std::string_view piece, std::size_t) {
            return piece.find('\t') == std::string_view::npos;
        });
    double x = 0;
    return EachPiece(document_, start, end, [&](std::string_view piece, std::size_t) {
        for (const char c : piece) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte == '\t') return false;
            // Summed as the wrap sums it, so that the two agree to the last bit.
            x += advances_.widths[byte];
            if (x > width) return false;
        }
        return true;
    });
}
