#include "ByteView.h"

#include "ByteViewInternal.h"
#include "CodepageText.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

using namespace byte_view;

// ---------------------------------------------------------------------------------------------
// Layout

void ByteView::MeasureFont() {
    QFont shown = font();
    shown.setKerning(false);
    rawFont_ = QRawFont::fromFont(shown);
    QString characters;
    for (int byte = 0; byte < 256; ++byte)
        characters += QChar(Win1252ToUnicodeChar(static_cast<unsigned char>(byte)));
    const QList<quint32> glyphs = rawFont_.glyphIndexesForString(characters);
    const QList<QPointF> advances = rawFont_.advancesForGlyphIndexes(glyphs);
    for (int byte = 0; byte < 256; ++byte) {
        const bool known = byte < glyphs.size();
        glyphs_[static_cast<std::size_t>(byte)] = known ? glyphs[byte] : 0;
        advances_[static_cast<std::size_t>(byte)] = known ? advances[byte].x() : 0;
    }
    widestAdvance_ = *std::max_element(advances_.begin(), advances_.end());
    const QFontMetricsF metrics(shown);
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    ascent_ = metrics.ascent();
    tabStop_ = 80;
    rows_.clear();
    widest_ = 0;
    scanLine_ = 0;
    scanOffset_ = 0;
    scanWidth_ = 0;
    if (!wordWrap_) scanTimer_.start(0, this);
    ResetRowCounts();
}

qreal ByteView::Advance(unsigned char byte, qreal x) const {
    if (byte == '\t') return tabStop_ - std::fmod(x, tabStop_);
    return advances_[byte];
}

// Wraps at spaces: a row takes words while they fit and ends after the last space that fits;
// a word wider than the pane breaks at its edge; spaces at the end of a row may hang over it.
// One pass over the line's bytes.
std::vector<std::size_t> ByteView::RowStarts(std::size_t line) const {
    std::vector<std::size_t> starts{document_.LineStart(line)};
    if (wordWrap_) WrapRows(line, starts, nullptr);
    return starts;
}

// Wraps on from the last of starts, adding the rows after it. Where it rewraps after an edit,
// a row starting behind the edit where a shifted old row started ends the work: from a row start
// on, the wrap depends only on the bytes that follow, so the old rows from there are taken.
bool ByteView::WrapRows(std::size_t line, std::vector<std::size_t>& starts, const Rewrap* rewrap,
                        std::size_t rowLimit, std::size_t positionLimit) const {
    const std::size_t end = document_.LineEnd(line);
    const qreal width = std::max<qreal>(1, viewport()->width() - 2 * Margin);
    auto old = rewrap != nullptr ? rewrap->old.starts.begin() : starts.end();
    const auto oldEnd = rewrap != nullptr ? rewrap->old.starts.end() : starts.end();
    qreal x = 0;
    std::size_t rowStart = starts.back();
    std::size_t afterSpace = std::string::npos; // the row's last break opportunity
    qreal xAfterSpace = 0;
    // Read where the bytes lie, a piece of memory at a time: a line may be as long as the text.
    std::string_view bytes;
    for (std::size_t sliceStart = rowStart; sliceStart < end; sliceStart += bytes.size()) {
        bytes = document_.PieceFrom(sliceStart).substr(0, end - sliceStart);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::size_t at = sliceStart + i;
            const auto byte = static_cast<unsigned char>(bytes[i]);
            qreal advance = Advance(byte, x);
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
            if (IsSpaceByte(bytes[i])) {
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
ByteView::WrappedRows ByteView::RowsAfterEdit(std::size_t line, const WrappedRows& old,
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
void ByteView::TrimRows() const {
    constexpr std::size_t MostCachedLines = 4096;
    if (rows_.size() < MostCachedLines) return;
    const std::size_t around = static_cast<std::size_t>(VisibleRows()) + RowsAhead;
    const std::size_t from = top_.line > around ? top_.line - around : 0;
    const std::size_t to = top_.line + 2 * around;
    const std::size_t caretLine = document_.LineOf(caret_);
    std::erase_if(rows_, [&](const auto& entry) {
        return entry.first != caretLine && (entry.first < from || entry.first > to);
    });
    // A screen of thousands of lines keeps no more than the bound either.
    if (rows_.size() >= MostCachedLines) rows_.clear();
}

bool ByteView::RowsCached(std::size_t line) const {
    return rows_.find(line) != rows_.end();
}

const ByteView::WrappedRows& ByteView::RowsThrough(std::size_t line, std::size_t index,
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

const std::vector<std::size_t>& ByteView::Rows(std::size_t line) const {
    return RowsThrough(line, std::string::npos).starts;
}

bool ByteView::IsLastRow(Row row) const {
    return row.index + 1 >= RowsThrough(row.line, row.index + 1).starts.size();
}

std::size_t ByteView::RowStart(Row row) const {
    return RowsThrough(row.line, row.index).starts[row.index];
}

std::size_t ByteView::RowEnd(Row row) const {
    const std::vector<std::size_t>& rows = RowsThrough(row.line, row.index + 1).starts;
    return row.index + 1 < rows.size() ? rows[row.index + 1] : document_.LineEnd(row.line);
}

ByteView::Row ByteView::RowOf(std::size_t position) const {
    position = Snap(position);
    const std::size_t line = document_.LineOf(position);
    const std::vector<std::size_t>& rows = RowsThrough(line, 0, position).starts;
    const auto after = std::upper_bound(rows.begin(), rows.end(), position);
    return Row{line, static_cast<std::size_t>(after - rows.begin()) - 1};
}

bool ByteView::NextRow(Row& row) const {
    if (!IsLastRow(row)) {
        ++row.index;
        return true;
    }
    if (row.line + 1 >= document_.LineCount()) return false;
    row = Row{row.line + 1, 0};
    return true;
}

bool ByteView::PreviousRow(Row& row) const {
    if (row.index > 0) {
        --row.index;
        return true;
    }
    if (row.line == 0) return false;
    row.line -= 1;
    row.index = Rows(row.line).size() - 1;
    return true;
}

int ByteView::VisibleRows() const {
    return std::max(1, (viewport()->height() - Margin) / lineHeight_);
}

// The highest top row that still fills the viewport: the last row at the bottom.
ByteView::Row ByteView::LastTop() const {
    const std::size_t last = document_.LineCount() - 1;
    Row row{last, Rows(last).size() - 1};
    for (int i = 1; i < VisibleRows() && PreviousRow(row); ++i) {
    }
    return row;
}

qreal ByteView::XOf(std::size_t position) const {
    const Row row = RowOf(position);
    const std::size_t start = RowStart(row);
    const std::string bytes = document_.Bytes(start, Snap(position) - start);
    qreal x = 0;
    for (const char byte : bytes)
        x += Advance(static_cast<unsigned char>(byte), x);
    return x;
}

std::size_t ByteView::PositionInRow(Row row, qreal x) const {
    const std::size_t start = RowStart(row);
    const std::size_t end = RowEnd(row);
    const bool lastRow = IsLastRow(row);
    const std::string bytes = document_.Bytes(start, end - start);
    qreal at = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const qreal advance = Advance(static_cast<unsigned char>(bytes[i]), at);
        if (x < at + advance / 2) return start + i;
        at += advance;
    }
    // A wrapped row's end is the next row's start: the caret stays on this row before it.
    if (!lastRow && end > start) return end - 1;
    return end;
}

qreal ByteView::LineWidth(std::size_t line) const {
    const std::size_t start = document_.LineStart(line);
    const std::string bytes = document_.Bytes(start, document_.LineEnd(line) - start);
    qreal x = 0;
    for (const char byte : bytes)
        x += Advance(static_cast<unsigned char>(byte), x);
    return x;
}

// Measures the lines' widths a slice at a time while the window has nothing else to do; a line
// too long for one slice is measured a piece at a time.
void ByteView::ScanWidths() {
    const SliceClock clock = StartIdleSlice();
    std::size_t measured = 0;
    std::size_t lookedAt = 0; // bytes since the clock was last looked at
    const std::size_t lines = document_.LineCount();
    while (scanLine_ < lines) {
        if ((scanLine_ & 31) == 0 || lookedAt >= WrapSliceBytes) {
            if (measured >= ScanBytes || IdleNow() - clock.started >= ScanMilliseconds) break;
            lookedAt = 0;
        }
        const std::size_t end = document_.LineEnd(scanLine_);
        // An edit may have shortened the line measured so far.
        const std::size_t start = std::min(document_.LineStart(scanLine_) + scanOffset_, end);
        const std::size_t piece = std::min(end - start, WrapSliceBytes);
        EachPiece(document_, start, start + piece, [this](std::string_view bytes, std::size_t) {
            for (const char byte : bytes)
                scanWidth_ += Advance(static_cast<unsigned char>(byte), scanWidth_);
            return true;
        });
        measured += piece + 2;
        lookedAt += piece + 2;
        if (start + piece < end) {
            scanOffset_ += piece;
            continue;
        }
        widest_ = std::max(widest_, scanWidth_);
        scanOffset_ = 0;
        scanWidth_ = 0;
        ++scanLine_;
    }
    if (scanLine_ >= lines) scanTimer_.stop();
    EndIdleSlice(clock, measured);
}
