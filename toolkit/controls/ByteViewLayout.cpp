#include "ByteView.h"

#include "ByteViewInternal.h"
#include "Codepage.h"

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
void ByteView::WrapRows(std::size_t line, std::vector<std::size_t>& starts,
                        const Rewrap* rewrap) const {
    const std::size_t start = starts.back();
    const std::size_t end = document_.LineEnd(line);
    const qreal width = std::max<qreal>(1, viewport()->width() - 2 * kMargin);
    const std::string bytes = document_.Bytes(start, end - start);
    auto old = rewrap != nullptr ? rewrap->old.begin() : starts.end();
    qreal x = 0;
    std::size_t rowStart = 0;
    std::size_t afterSpace = std::string::npos; // the row's last break opportunity
    qreal xAfterSpace = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        qreal advance = Advance(byte, x);
        if (x + advance > width && i > rowStart && byte != ' ') {
            if (afterSpace != std::string::npos && afterSpace > rowStart) {
                rowStart = afterSpace;
                x -= xAfterSpace;
            } else {
                rowStart = i;
                x = 0;
            }
            starts.push_back(start + rowStart);
            afterSpace = std::string::npos;
            advance = Advance(byte, x);
            if (rewrap != nullptr && start + rowStart >= rewrap->editEnd) {
                const std::size_t was = start + rowStart - rewrap->delta; // modulo 2^64
                old = std::lower_bound(old, rewrap->old.end(), was);
                if (old != rewrap->old.end() && *old == was) {
                    for (++old; old != rewrap->old.end(); ++old)
                        starts.push_back(*old + rewrap->delta);
                    return;
                }
            }
        }
        x += advance;
        if (IsSpaceByte(bytes[i])) {
            afterSpace = i + 1;
            xAfterSpace = x;
        }
    }
}

// The line's rows after an edit inside it, from its rows before: the rows ahead of the edit's
// row stand, and the row before that is wrapped again too, since a word shortened at the start
// of a row may move up into it.
std::vector<std::size_t> ByteView::RowsAfterEdit(std::size_t line,
                                                 const std::vector<std::size_t>& old,
                                                 const ByteDocument::Change& change) const {
    const auto holding = std::upper_bound(old.begin(), old.end(), change.position);
    std::size_t row = static_cast<std::size_t>(holding - old.begin());
    row = row >= 2 ? row - 2 : 0;
    std::vector<std::size_t> starts(old.begin(),
                                    old.begin() + static_cast<std::ptrdiff_t>(row) + 1);
    const Rewrap rewrap{old, change.position + change.inserted, change.inserted - change.removed};
    WrapRows(line, starts, &rewrap);
    return starts;
}

const std::vector<std::size_t>& ByteView::Rows(std::size_t line) const {
    auto found = rows_.find(line);
    if (found != rows_.end()) return found->second;
    // Only what is on screen and around the caret is kept.
    if (rows_.size() > 4096) rows_.clear();
    const std::vector<std::size_t>& rows = rows_.emplace(line, RowStarts(line)).first->second;
    NoteLineRows(line, rows.size());
    return rows;
}

std::size_t ByteView::RowStart(Row row) const {
    return Rows(row.line)[row.index];
}

std::size_t ByteView::RowEnd(Row row) const {
    const std::vector<std::size_t>& rows = Rows(row.line);
    return row.index + 1 < rows.size() ? rows[row.index + 1] : document_.LineEnd(row.line);
}

ByteView::Row ByteView::RowOf(std::size_t position) const {
    position = Snap(position);
    const std::size_t line = document_.LineOf(position);
    const std::vector<std::size_t>& rows = Rows(line);
    const auto after = std::upper_bound(rows.begin(), rows.end(), position);
    return Row{line, static_cast<std::size_t>(after - rows.begin()) - 1};
}

bool ByteView::NextRow(Row& row) const {
    if (row.index + 1 < Rows(row.line).size()) {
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
    return std::max(1, (viewport()->height() - kMargin) / lineHeight_);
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
    const bool lastRow = row.index + 1 >= Rows(row.line).size();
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

// Measures the lines' widths a slice at a time while the window has nothing else to do.
void ByteView::ScanWidths() {
    std::size_t measured = 0;
    const std::size_t lines = document_.LineCount();
    while (scanLine_ < lines && measured < kScanBytes) {
        const std::size_t start = document_.LineStart(scanLine_);
        const std::size_t end = document_.LineEnd(scanLine_);
        widest_ = std::max(widest_, LineWidth(scanLine_));
        measured += end - start + 2;
        ++scanLine_;
    }
    if (scanLine_ >= lines) scanTimer_.stop();
    SyncScrollBars();
}
