/*
 * Shows and edits a text of single Windows-1252 bytes held in document_, drawing the rows on
 * screen glyph by glyph. Keys, mouse, clipboard and drops change document_, whose observer calls
 * OnDocumentChanged to move caret, anchor and row data along with the edit; Settle then makes them
 * valid again, once per step. Row starts are computed on demand and cached in rows_, while
 * lineRows_ and rowBlocks_ count rows so that the scroll bar can estimate lines not wrapped yet.
 * An idle timer replaces those estimates, or the known widest line with wrap off, slice by slice.
 */
#include "ByteView.h"

#include "ByteViewAccessible.h"
#include "Codepage.h"
#include "LineBreaks.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDrag>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Room between the frame and the text, as a plain text field leaves it.
constexpr int kMargin = 4;
// Bytes the idle scan measures at a time, a few milliseconds' work.
constexpr std::size_t kScanBytes = std::size_t{4} << 20;
// Lines whose rows are summed together, so that finding a line's row is a few thousand sums.
constexpr std::size_t kBlockLines = 1024;
// How long the idle wrapping may keep the window busy at a time.
constexpr qint64 kScanMilliseconds = 2;

// Judged by the byte's Unicode character, so umlauts and other letters above 0x7F belong to words,
// as do digits and the underscore.
bool IsWordByte(char byte) {
    const QChar c(Win1252ToUnicodeChar(static_cast<unsigned char>(byte)));
    return c.isLetterOrNumber() || c == u'_';
}

// Line breaks are not counted here: word moves and wrapping work within one line and stop at its
// end before they reach a break.
bool IsSpaceByte(char byte) {
    return byte == ' ' || byte == '\t';
}

} // namespace

// The observers and scroll bar handlers are set up before MeasureFont, which fills the width
// tables that layout needs and starts the idle scan.
ByteView::ByteView(QWidget* owner) : QAbstractScrollArea(owner) {
    // Screen readers reach every view through this one factory, registered with the first view.
    static const bool accessible = (QAccessible::installFactory(&ByteViewAccessible::Create), true);
    (void)accessible;
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    document_.SetObserver(
        [this](const ByteDocument::Change& change) { OnDocumentChanged(change); });
    // Runs when a step of several edits has ended. OnDocumentChanged held back the repaint and the
    // signal during the step, so listeners get a single textChanged for it; with changedInStep_
    // already cleared by Settle there is nothing left to report.
    document_.SetStepObserver([this] {
        changesInStep_ = 0;
        if (!changedInStep_) return;
        Settle();
        viewport()->update();
        emit textChanged();
    });
    // Reacts to the user's scrolling alone: while SyncScrollBars writes to the bar, syncing_ is
    // set and the value must not flow back into top_. With wrap on, the value is an estimated row,
    // so the result is held at LastTop; with wrap off it is simply the line number.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (syncing_) return;
        if (wordWrap_) {
            Settle();
            const Row last = LastTop();
            top_ = RowAtValue(value);
            if (last < top_) top_ = last;
        } else {
            top_ = Row{static_cast<std::size_t>(value), 0};
        }
        topLine_ = top_.line;
        viewport()->update();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (syncing_) return;
        xOffset_ = value;
        viewport()->update();
    });
    MeasureFont();
}

// Both observers capture this. document_ is still alive after this body has run, so they are taken
// out first and cannot call into a view that is half gone.
ByteView::~ByteView() {
    document_.SetObserver({});
    document_.SetStepObserver({});
}

// ---------------------------------------------------------------------------------------------
// Layout

void ByteView::MeasureFont() {
    // Kerning is switched off so that a byte's width does not depend on its neighbours. That is
    // what lets a table of 256 advances replace text shaping everywhere in the layout.
    QFont shown = font();
    shown.setKerning(false);
    rawFont_ = QRawFont::fromFont(shown);
    QString characters;
    for (int byte = 0; byte < 256; ++byte)
        characters += QChar(Win1252ToUnicodeChar(static_cast<unsigned char>(byte)));
    const QList<quint32> glyphs = rawFont_.glyphIndexesForString(characters);
    const QList<QPointF> advances = rawFont_.advancesForGlyphIndexes(glyphs);
    for (int byte = 0; byte < 256; ++byte) {
        // A byte without an entry in the returned lists gets glyph 0 and no width, which keeps
        // both tables filled for all 256 values.
        const bool known = byte < glyphs.size();
        glyphs_[static_cast<std::size_t>(byte)] = known ? glyphs[byte] : 0;
        advances_[static_cast<std::size_t>(byte)] = known ? advances[byte].x() : 0;
    }
    // FitsOneRow multiplies a line's length by this to tell cheaply that it cannot need a second
    // row.
    widestAdvance_ = *std::max_element(advances_.begin(), advances_.end());
    const QFontMetricsF metrics(shown);
    // Rounded up so that rows do not overlap, and at least 1 because VisibleRows and wheelEvent
    // divide by it.
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    ascent_ = metrics.ascent();
    tabStop_ = 80;
    rows_.clear();
    widest_ = 0;
    scanLine_ = 0;
    if (!wordWrap_) scanTimer_.start(0, this);
    ResetRowCounts();
}

// x is the distance from the row's start and matters for tabs alone, which reach to the next
// multiple of tabStop_. With stops every 80 pixels, a tab at x = 100 is 60 wide and ends at 160;
// one at exactly 80 takes a full 80.
qreal ByteView::Advance(unsigned char byte, qreal x) const {
    if (byte == '\t') return tabStop_ - std::fmod(x, tabStop_);
    return advances_[byte];
}

// Wraps at spaces: a row takes words while they fit and ends after the last space that fits;
// a word wider than the pane breaks at its edge; spaces at the end of a row may hang over it.
// One pass over the line's bytes.
std::vector<std::size_t> ByteView::RowStarts(std::size_t line) const {
    // The first row starts where the line does, so there is at least one row even for an empty
    // line or with wrap off, and callers may subtract 1 from the size.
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
    // Held at 1 or more, so a pane narrower than its margins still gives a width to wrap to.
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
        // A row keeps at least one byte (i > rowStart), so wrapping advances even where a single
        // character is wider than the pane. Spaces are exempt and may hang over the edge, but a
        // tab is not.
        if (x + advance > width && i > rowStart && byte != ' ') {
            if (afterSpace != std::string::npos && afterSpace > rowStart) {
                // The word moves down as a whole. With 10 pixels a byte and a width of 50, "aaa
                // bbb" overflows at index 5, where x is 50 and xAfterSpace 40: the new row starts
                // at index 4 and x becomes 10. Subtracting is exact, since a tab would have set a
                // new break opportunity and so cannot be in the part that moves.
                rowStart = afterSpace;
                x -= xAfterSpace;
            } else {
                rowStart = i;
                x = 0;
            }
            starts.push_back(start + rowStart);
            afterSpace = std::string::npos;
            // Measured again because x has changed, and a tab's width depends on x.
            advance = Advance(byte, x);
            // Bytes ahead of editEnd are new or changed, so an old row start can be trusted to
            // match only from there on.
            if (rewrap != nullptr && start + rowStart >= rewrap->editEnd) {
                // Translates the new position to where it was before the edit. After 3 inserted
                // bytes, a row starting at 40 started at 37; after 3 removed ones delta wraps
                // around and the same subtraction gives 43.
                const std::size_t was = start + rowStart - rewrap->delta; // modulo 2^64
                // The search goes on from the last hit instead of the beginning, since row starts
                // only grow.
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
    // Finds the first old row behind the edit; two back from it is the row before the one holding
    // the edit. With rows at 0, 20, 40 and 60 and an edit at 45 this gives index 3, then 1: the
    // starts 0 and 20 are kept and wrapping goes on from 20.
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
    // The reference returned here stays good until the cache is cleared or replaced, which a later
    // call for another line may do. Callers use it up before asking for a further line.
    if (found != rows_.end()) return found->second;
    // Only what is on screen and around the caret is kept.
    if (rows_.size() > 4096) rows_.clear();
    const std::vector<std::size_t>& rows = rows_.emplace(line, RowStarts(line)).first->second;
    // Each line wrapped for display also enters the row counts, so what the user has looked at is
    // exact in the scroll bar before the idle scan gets there.
    NoteLineRows(line, rows.size());
    return rows;
}

std::size_t ByteView::RowStart(Row row) const {
    return Rows(row.line)[row.index];
}

// The end of a wrapped row is the start of the next one; the line's last row ends before the line
// break, which belongs to no row.
std::size_t ByteView::RowEnd(Row row) const {
    const std::vector<std::size_t>& rows = Rows(row.line);
    return row.index + 1 < rows.size() ? rows[row.index + 1] : document_.LineEnd(row.line);
}

// A position on the border of two rows belongs to the lower one: with rows at 0 and 20, position
// 20 is in row 1. PositionInRow and the End key stay one byte short of such a border for this
// reason.
ByteView::Row ByteView::RowOf(std::size_t position) const {
    position = Snap(position);
    const std::size_t line = document_.LineOf(position);
    const std::vector<std::size_t>& rows = Rows(line);
    const auto after = std::upper_bound(rows.begin(), rows.end(), position);
    return Row{line, static_cast<std::size_t>(after - rows.begin()) - 1};
}

// Steps over line borders, and leaves row as it is when it returns false at the end of the text.
// The scrolling and painting loops depend on that to stop on the last valid row.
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
    // Going up into a line means wrapping it first, as its last row is known only then.
    row.index = Rows(row.line).size() - 1;
    return true;
}

// Counts whole rows and ignores one cut off at the bottom, but gives at least 1 so that paging
// moves even in a tiny pane.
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

// Adds up the advances from the start of the position's own row, not the line, because tabs and
// the screen position are both measured from there.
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
        // A point in the left half of a character gives the place before it, one in the right half
        // the place after it.
        if (x < at + advance / 2) return start + i;
        at += advance;
    }
    // A wrapped row's end is the next row's start: the caret stays on this row before it.
    if (!lastRow && end > start) return end - 1;
    return end;
}

// Measures the line as a single row, so it serves the horizontal scroll bar with wrap off.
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
        // The 2 stands for the line break and makes empty lines cost something; a text of nothing
        // but blank lines would otherwise be gone through in one slice. A line is measured whole,
        // however long it is.
        measured += end - start + 2;
        ++scanLine_;
    }
    if (scanLine_ >= lines) scanTimer_.stop();
    // Synced after every slice, so the horizontal range grows while the scan is still under way.
    SyncScrollBars();
}

// ---------------------------------------------------------------------------------------------
// Rows with wrap on

std::size_t ByteView::LineBytes(std::size_t line) const {
    // The line break is included, so the bytes of neighbouring lines add up to the distance
    // between their starts, which the block sums rely on.
    const std::size_t end =
        line + 1 < document_.LineCount() ? document_.LineStart(line + 1) : document_.Size();
    return end - document_.LineStart(line);
}

// Forgets all that is known about rows. It must run after wordWrap_ has its new value, since with
// wrap off it leaves the counts empty.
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
    // A count of 0 means "not wrapped yet"; a wrapped line has at least one row, so the two cannot
    // be confused.
    lineRows_.resize(document_.LineCount(), 0);
    // Rounded up to whole blocks: 1024 lines need one block, 1025 need two.
    rowBlocks_.assign((lineRows_.size() + kBlockLines - 1) / kBlockLines, RowBlock{});
    staleFrom_ = staleTo_ = 0;
    substitutedFrom_ = std::string::npos;
    wrapWidth_ = viewport()->width();
    scanLine_ = 0;
    if (wordWrap_) scanTimer_.start(0, this);
}

// Const because Rows calls it while it only reads; the counts are a cache. A line's count and its
// block's sums are changed together, so the sums stay right without a new sweep.
void ByteView::NoteLineRows(std::size_t line, std::size_t rows) const {
    if (!wordWrap_ || line >= lineRows_.size()) return;
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(rows, UINT32_MAX));
    std::uint32_t& known = lineRows_[line];
    if (known == count) return;
    const std::size_t block = line / kBlockLines;
    // A block in the stale range will be summed from the counts by RefreshRowBlocks, so adding to
    // its old sums would be lost work; the count itself is still stored below.
    if (block < staleFrom_ || block >= staleTo_) {
        RowBlock& sums = rowBlocks_[block];
        // A first count brings in the line and its bytes; a later one just swaps the number of
        // rows.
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

// Sets the lines back to "not wrapped yet" and leaves the blocks' sums for later. The cached
// starts in rows_ are not touched here; callers see to those.
void ByteView::MarkLinesUnwrapped(std::size_t first, std::size_t last) {
    if (!wordWrap_ || lineRows_.empty()) return;
    last = std::min(last, lineRows_.size() - 1);
    if (first > last) return;
    std::fill(lineRows_.begin() + static_cast<std::ptrdiff_t>(first),
              lineRows_.begin() + static_cast<std::ptrdiff_t>(last) + 1, 0);
    const std::size_t from = first / kBlockLines;
    const std::size_t to = last / kBlockLines + 1;
    // One range stands for all stale blocks. Marking blocks 2 to 3 and then 9 to 10 makes
    // everything from 2 to 10 stale, which costs extra summing but cannot leave a wrong sum.
    if (staleFrom_ >= staleTo_) {
        staleFrom_ = from;
        staleTo_ = to;
    } else {
        staleFrom_ = std::min(staleFrom_, from);
        staleTo_ = std::max(staleTo_, to);
    }
    // The idle scan goes back to the first of these lines; on its way down again it passes lines
    // already counted at little cost.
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
        // With every line of the block counted, its bytes are the distance between two line
        // starts, and asking for each line's length can be spared.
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
    // Emptying the range makes the next call return at once, which is why the methods that use the
    // sums can call this freely.
    staleFrom_ = staleTo_ = 0;
}

// What the lines wrapped so far hold per row; before any, what a row of letters holds.
double ByteView::BytesPerRow() const {
    // Brought up to date first, as the sums of stale blocks do not match their counts.
    RefreshRowBlocks();
    std::uint64_t rows = 0;
    std::uint64_t bytes = 0;
    for (const RowBlock& sums : rowBlocks_) {
        rows += sums.knownRows;
        bytes += sums.knownBytes;
    }
    if (rows > 0 && bytes > 0) return static_cast<double>(bytes) / static_cast<double>(rows);
    // The guess for a text with nothing wrapped yet: a viewport 608 pixels wide leaves 600 for
    // text, and with an "n" of 8 pixels that makes 75 bytes a row.
    const qreal width = std::max(1, viewport()->width() - 2 * kMargin);
    return std::max<double>(1, width / std::max<qreal>(1, advances_['n']));
}

double ByteView::EstimatedRows(std::size_t line) const {
    if (lineRows_[line] != 0) return lineRows_[line];
    return static_cast<double>(LineBytes(line)) / BytesPerRow();
}

// Exact where the lines have been counted and estimated elsewhere. Whole blocks come from their
// sums, then the lines of the last, partial block are added one by one.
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
        // For example, a block of 50000 bytes with 20000 of them known to fill 520 rows, at 50
        // bytes a row, counts as 520 + 30000 / 50 = 1120 rows.
        rows += static_cast<double>(sums.knownRows) +
                static_cast<double>(bytes - sums.knownBytes) / perRow;
    }
    for (std::size_t i = block * kBlockLines; i < line; ++i)
        rows += lineRows_[i] != 0 ? lineRows_[i] : static_cast<double>(LineBytes(i)) / perRow;
    return rows;
}

// Needs at least one line in lineRows_, and so makes sense with wrap on alone.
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
    // Skips whole blocks as long as the value lies behind them. The condition leaves at least one
    // line after the last block skipped, so the line start read at its end exists.
    for (std::size_t i = 0; (i + 1) * kBlockLines < lines; ++i) {
        const RowBlock& sums = rowBlocks_[i];
        const std::size_t first = i * kBlockLines;
        const std::size_t bytes =
            document_.LineStart(first + kBlockLines) - document_.LineStart(first);
        const double blockRows = static_cast<double>(sums.knownRows) +
                                 static_cast<double>(bytes - sums.knownBytes) / perRow;
        // The sum is the same one RowsBefore forms. The two have to agree, or a value written by
        // SyncScrollBars would come back as a different row.
        if (rows + blockRows > value) break;
        rows += blockRows;
        line = first + kBlockLines;
    }
    // Stops at the last line at the latest, which then takes any value beyond the end.
    for (; line + 1 < lines; ++line) {
        const double here =
            lineRows_[line] != 0 ? lineRows_[line] : static_cast<double>(LineBytes(line)) / perRow;
        if (rows + here > value) break;
        rows += here;
    }
    const std::size_t count = Rows(line).size();
    const double index = std::floor(std::max(0.0, value - rows));
    // The line is wrapped exactly here and may have fewer rows than estimated: if 7 rows were
    // expected and it has 4, an index of 6 becomes 3, its last row.
    return Row{line, std::min(count - 1, static_cast<std::size_t>(index))};
}

// The wrapped lines stay wrapped across an edit: those before it as they are, those behind it
// shifted, and the lines it touched rewrapped from the edit on.
void ByteView::KeepRowsAcross(const ByteDocument::Change& change, std::size_t first,
                              std::size_t last) {
    // first and last are lines after the edit, while lineRows_ still has the count from before it.
    // This method therefore has to run before OnDocumentChanged adjusts lineRows_.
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
        // When a removal joins several lines into one, the rows of the last old line are appended:
        // the text behind the edit came from there, and its old row starts can be met again.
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
    // Held to the text's size, since edits later in the step may have made the text shorter than
    // when the range was noted.
    const std::size_t from = std::min(substitutedFrom_, document_.Size());
    const std::size_t to = std::min(substitutedTo_, document_.Size());
    // Reset to "none pending" before the lines are marked, so each range is counted once.
    substitutedFrom_ = std::string::npos;
    MarkLinesUnwrapped(document_.LineOf(from), document_.LineOf(to));
}

// Whether a line is surely one row without wrapping it: short, no tab, each byte at most as wide
// as the widest character.
bool ByteView::FitsOneRow(std::size_t line) const {
    const std::size_t start = document_.LineStart(line);
    const std::size_t end = document_.LineEnd(line);
    const qreal width = std::max<qreal>(1, viewport()->width() - 2 * kMargin);
    // With a widest character of 15 pixels and 600 to fill, 40 bytes surely fit. A "false" for 41
    // means merely that the line has to be wrapped to find out.
    if (static_cast<qreal>(end - start) * widestAdvance_ > width) return false;
    // Tabs are left to real wrapping, as they can be wider than any entry in the width table.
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
    // The clock is read at every 32nd line alone, since reading it for each would cost more than
    // many lines do.
    while (scanLine_ < lines && measured < kScanBytes &&
           ((scanLine_ & 31) != 0 || clock.elapsed() < kScanMilliseconds)) {
        const std::size_t bytes = LineBytes(scanLine_);
        if (lineRows_[scanLine_] == 0 && FitsOneRow(scanLine_)) {
            NoteLineRows(scanLine_, 1);
            measured += bytes;
        } else if (lineRows_[scanLine_] == 0) {
            const auto cached = rows_.find(scanLine_);
            // Takes the count from cached rows if there are any. Otherwise the line is wrapped for
            // its number and the starts are thrown away, so a scan through the whole text does not
            // fill rows_.
            NoteLineRows(scanLine_, cached != rows_.end() ? cached->second.size()
                                                          : RowStarts(scanLine_).size());
            // Wrapping costs more than the short check, so each wrapped line counts for 16 bytes
            // more; a line already counted costs 1.
            measured += bytes + 16;
        } else {
            measured += 1;
        }
        ++scanLine_;
    }
    if (scanLine_ >= lines) scanTimer_.stop();
    // The better counts change the top row's number, not the row itself, so the text on screen
    // stays still while the bar moves.
    SyncScrollBars();
}

// ---------------------------------------------------------------------------------------------
// Positions

std::size_t ByteView::Snap(std::size_t position) const {
    // Moves a position beyond the text to its end and one inside a line break to before it: in
    // "abc\r\n", 4 becomes 3. The caret thus cannot come between the two bytes of a break.
    position = std::min(position, document_.Size());
    const std::size_t line = document_.LineOf(position);
    return std::min(position, document_.LineEnd(line));
}

// A line break is one step, however many bytes it has. At the end of the text the position comes
// back unchanged, and the Delete key reads that as nothing to remove.
std::size_t ByteView::NextPosition(std::size_t position) const {
    const std::size_t line = document_.LineOf(position);
    if (position < document_.LineEnd(line)) return position + 1;
    return line + 1 < document_.LineCount() ? document_.LineStart(line + 1) : position;
}

// From a line's start the step goes to the end of the line above, over the whole break; at the
// start of the text the position is returned as it came.
std::size_t ByteView::PreviousPosition(std::size_t position) const {
    const std::size_t line = document_.LineOf(position);
    if (position > document_.LineStart(line)) return position - 1;
    return line > 0 ? document_.LineEnd(line - 1) : position;
}

// To the start of the next word, over the spaces after this one; a line end is a stop.
std::size_t ByteView::NextWord(std::size_t position) const {
    const std::size_t line = document_.LineOf(position);
    const std::size_t end = document_.LineEnd(line);
    // At a line's end the move is just over the break, so Ctrl+Right does not run on into the next
    // line's first word.
    if (position >= end) return NextPosition(position);
    const bool word = IsWordByte(document_.At(position));
    // Runs over characters of the same kind first and spaces after them. In "foo, bar" the stops
    // are 3, before the comma, and 5, at the "b".
    while (position < end && !IsSpaceByte(document_.At(position)) &&
           IsWordByte(document_.At(position)) == word)
        ++position;
    while (position < end && IsSpaceByte(document_.At(position)))
        ++position;
    return position;
}

// Mirrors NextWord: spaces to the left come first, then one run of the same kind. From the end of
// "foo bar" it goes to 4 and from there to 0.
std::size_t ByteView::PreviousWord(std::size_t position) const {
    const std::size_t line = document_.LineOf(position);
    const std::size_t start = document_.LineStart(line);
    if (position <= start) return PreviousPosition(position);
    while (position > start && IsSpaceByte(document_.At(position - 1)))
        --position;
    if (position == start) return position;
    const bool word = IsWordByte(document_.At(position - 1));
    while (position > start && !IsSpaceByte(document_.At(position - 1)) &&
           IsWordByte(document_.At(position - 1)) == word)
        --position;
    return position;
}

// The word under position, or the run of spaces or of other characters there.
void ByteView::WordAt(std::size_t position, std::size_t& start, std::size_t& end) const {
    const std::size_t line = document_.LineOf(position);
    const std::size_t lineStart = document_.LineStart(line);
    const std::size_t lineEnd = document_.LineEnd(line);
    position = std::min(position, lineEnd);
    // At a line's end the character before it is meant, so a double click to the right of the text
    // takes the last word.
    if (position == lineEnd && position > lineStart) --position;
    start = end = position;
    // Reached with an empty line alone, where start and end stay equal and nothing is selected.
    if (position == lineEnd) return;
    const auto kind = [this](std::size_t at) {
        const char byte = document_.At(at);
        return IsSpaceByte(byte) ? 0 : IsWordByte(byte) ? 1 : 2;
    };
    const int here = kind(position);
    while (start > lineStart && kind(start - 1) == here)
        --start;
    while (end < lineEnd && kind(end) == here)
        ++end;
}

// ---------------------------------------------------------------------------------------------
// Selection and scrolling

std::string ByteView::SelectedBytes() const {
    return document_.Bytes(SelectionStart(), SelectionEnd() - SelectionStart());
}

// Every change of caret or selection ends up here. Both ends are snapped, listeners hear of real
// changes alone, and the view scrolls to the caret.
void ByteView::SetSelection(std::size_t anchor, std::size_t caret) {
    // Comes before the old values are read: after an edit they may still be unsnapped, and the
    // comparison below would report a move that was none.
    Settle();
    const std::size_t oldAnchor = anchor_;
    const std::size_t oldCaret = caret_;
    anchor_ = Snap(anchor);
    caret_ = Snap(caret);
    // Forgets the column that Up and Down aim for. The vertical moves in keyPressEvent put it back
    // after calling this.
    goalX_ = -1;
    if (anchor_ != oldAnchor || caret_ != oldCaret) {
        if (caret_ != oldCaret) emit cursorPositionChanged();
        emit selectionChanged();
        if (QAccessible::isActive()) {
            QAccessibleTextCursorEvent moved(this, static_cast<int>(caret_));
            QAccessible::updateAccessibility(&moved);
            QAccessibleTextSelectionEvent selected(this, static_cast<int>(SelectionStart()),
                                                   static_cast<int>(SelectionEnd()));
            QAccessible::updateAccessibility(&selected);
        }
    }
    EnsureCaretVisible();
    RestartCaretBlink();
    viewport()->update();
}

// For moves by the user, which end the current run of typing. Edits set the caret through
// SetSelection instead, so that typing letter by letter does not end its own run.
void ByteView::MoveCaret(std::size_t position, bool extend) {
    document_.EndTyping();
    SetSelection(extend ? anchor_ : position, position);
    if (extend) OfferSelection();
}

void ByteView::ResetView() {
    // The top goes first, because SetSelection scrolls from wherever top_ stands.
    top_ = Row{};
    topLine_ = 0;
    xOffset_ = 0;
    SetSelection(0, 0);
    SyncScrollBars();
}

// Scrolls as little as needed: a caret above the view becomes the top row and one below it the
// last visible row.
void ByteView::EnsureCaretVisible() {
    Settle();
    const Row caret = RowOf(caret_);
    if (caret < top_) {
        top_ = caret;
    } else {
        // Visible when it is among the rows from the top down; else it becomes the last one.
        Row row = top_;
        bool visible = row == caret;
        for (int i = 1; i < VisibleRows() && !visible && NextRow(row); ++i)
            visible = row == caret;
        if (!visible) {
            top_ = caret;
            // Steps up from the caret's row until it is the lowest of the visible ones, or the
            // text begins.
            for (int i = 1; i < VisibleRows() && PreviousRow(top_); ++i) {
            }
        }
    }
    topLine_ = top_.line;
    // When the caret leaves the view sideways, the view jumps a quarter of its width further, so
    // that typing on does not scroll at every character. With a width of 400 and the caret at 500,
    // the offset becomes 500 - 400 + 2 + 100 = 202.
    if (!wordWrap_) {
        const qreal x = XOf(caret_);
        widest_ = std::max(widest_, LineWidth(caret.line));
        const int width = viewport()->width() - 2 * kMargin;
        if (x < xOffset_)
            xOffset_ = std::max(0, static_cast<int>(x) - width / 4);
        else if (x > xOffset_ + width - 2)
            xOffset_ = static_cast<int>(std::ceil(x)) - width + 2 + width / 4;
    } else {
        xOffset_ = 0;
    }
    SyncScrollBars();
    viewport()->update();
}

// Positive rows move towards the end and stop at LastTop, negative ones stop at the first row. The
// caret is left where it is and may go out of view.
void ByteView::ScrollRows(int rows) {
    Settle();
    const Row last = LastTop();
    for (; rows > 0 && top_ < last && NextRow(top_); --rows) {
    }
    for (; rows < 0 && PreviousRow(top_); ++rows) {
    }
    topLine_ = top_.line;
    SyncScrollBars();
    viewport()->update();
}

void ByteView::SyncScrollBars() {
    // Keeps the bars' handlers from taking the values set below for scrolling by the user.
    syncing_ = true;
    const Row last = LastTop();
    QScrollBar& vertical = *verticalScrollBar();
    if (wordWrap_) {
        // Counted in screen rows; where lines are not wrapped yet, the rows are estimated and
        // the top row keeps its place in the text as the estimate is refined.
        const auto toInt = [](double rows) {
            return static_cast<int>(std::min<double>(std::llround(rows), INT_MAX));
        };
        const int top = toInt(RowsBefore(top_.line) + static_cast<double>(top_.index));
        const int end = toInt(RowsBefore(last.line) + static_cast<double>(last.index));
        // Both numbers rest on estimates. Taking the larger makes sure that setValue is not cut
        // down, which would put the bar somewhere else than top_.
        vertical.setRange(0, std::max(top, end));
        vertical.setValue(top);
    } else {
        vertical.setRange(0, static_cast<int>(std::min<std::size_t>(last.line, INT_MAX)));
        vertical.setValue(static_cast<int>(std::min<std::size_t>(top_.line, INT_MAX)));
    }
    vertical.setPageStep(VisibleRows());
    vertical.setSingleStep(1);
    QScrollBar& horizontal = *horizontalScrollBar();
    const int width = viewport()->width() - 2 * kMargin;
    // The 2 extra pixels leave room for the caret behind the longest line.
    const int range = wordWrap_ ? 0 : std::max(0, static_cast<int>(std::ceil(widest_)) + 2 - width);
    // While the widths are still being measured, xOffset_ may be beyond the known widest line; the
    // range then reaches at least that far.
    horizontal.setRange(0, std::max(range, wordWrap_ ? 0 : xOffset_));
    horizontal.setPageStep(std::max(1, width));
    horizontal.setSingleStep(std::max(1, lineHeight_));
    horizontal.setValue(xOffset_);
    syncing_ = false;
}

// QAbstractScrollArea calls this when a bar has moved. Painting starts from top_ and xOffset_, so
// no pixels are shifted and a repaint does it.
void ByteView::scrollContentsBy(int, int) {
    viewport()->update();
}

void ByteView::SetWordWrap(bool wrap) {
    if (wordWrap_ == wrap) return;
    wordWrap_ = wrap;
    rows_.clear();
    // Row numbers within a line mean nothing across the switch, so the view keeps its top line and
    // starts at that line's first row.
    top_ = Row{top_.line, 0};
    xOffset_ = 0;
    scanLine_ = 0;
    scanTimer_.start(0, this);
    if (wrap) ResetRowCounts();
    EnsureCaretVisible();
}

void ByteView::OnDocumentChanged(const ByteDocument::Change& change) {
    // Size() is already the new size, so the right side works out the size before the edit.
    // Replacing 100 bytes by 30 compares 100 with 30 + 100 - 30 = 100. Text put into an empty
    // document counts as whole as well.
    const bool whole = change.removed >= document_.Size() + change.removed - change.inserted &&
                       change.position == 0;
    // Typing into a long wrapped line rewraps it from the edit on, not whole. A step of a few
    // edits (a paste over a selection) keeps the rows too; a conversion's million edits drop
    // them and wrap what is shown once, at its end, without looking up a line per edit.
    if (document_.InStep()) ++changesInStep_;
    const bool keepRows = wordWrap_ && !whole && changesInStep_ <= 4 && !rows_.empty();
    std::size_t editedFrom = 0;
    std::size_t editedTo = 0;
    if (keepRows) {
        editedFrom = document_.LineOf(change.position);
        editedTo = document_.LineOf(change.position + change.inserted);
        // Has to come before the counts below are moved, as it takes the old number of lines from
        // them.
        KeepRowsAcross(change, editedFrom, editedTo);
    } else if (!rows_.empty()) {
        rows_.clear();
    }
    if (whole) {
        // The whole text went or came: measure afresh.
        widest_ = 0;
        scanLine_ = 0;
        if (!wordWrap_) scanTimer_.start(0, this);
        if (wordWrap_) ResetRowCounts();
    } else if (wordWrap_ && change.removed == change.inserted) {
        // A conversion substitutes in a million lines: they are looked up once, at its end.
        if (substitutedFrom_ == std::string::npos) {
            substitutedFrom_ = change.position;
            substitutedTo_ = change.position + change.inserted;
        } else {
            substitutedFrom_ = std::min(substitutedFrom_, change.position);
            substitutedTo_ = std::max(substitutedTo_, change.position + change.inserted);
        }
    } else if (wordWrap_) {
        // The lines the edit spans take the place of those it replaced; all are wrapped anew.
        const std::size_t first = document_.LineOf(change.position);
        const std::size_t span = document_.LineOf(change.position + change.inserted) - first + 1;
        const std::size_t oldCount = lineRows_.size();
        const std::size_t newCount = document_.LineCount();
        const std::size_t oldSpan = std::min(span + oldCount - newCount, oldCount - first);
        const auto at = lineRows_.begin() + static_cast<std::ptrdiff_t>(first);
        if (oldSpan != span) {
            // One move of the counts behind the edit; the spanned ones are cleared below.
            if (span > oldSpan)
                lineRows_.insert(at, span - oldSpan, 0);
            else
                lineRows_.erase(at, at + static_cast<std::ptrdiff_t>(oldSpan - span));
            rowBlocks_.resize((newCount + kBlockLines - 1) / kBlockLines);
            // The counts behind the edit have moved to other places and partly into other blocks,
            // so every block from the edit's on is summed again.
            staleFrom_ = staleFrom_ < staleTo_ ? std::min(staleFrom_, first / kBlockLines)
                                               : first / kBlockLines;
            staleTo_ = rowBlocks_.size();
        }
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
    }
    // Positions behind the edit move with it.
    const auto follow = [&](std::size_t position) {
        if (position <= change.position) return position;
        if (position < change.position + change.removed) return change.position + change.inserted;
        return position - change.removed + change.inserted;
    };
    // Runs after the edited lines were marked as not wrapped, which would wipe these counts again.
    // The lines whose rows were kept are thereby exact at once, without waiting for the idle scan.
    for (std::size_t line = editedFrom; keepRows && line <= editedTo; ++line) {
        const auto edited = rows_.find(line);
        if (edited != rows_.end()) NoteLineRows(line, edited->second.size());
    }
    anchor_ = follow(anchor_);
    caret_ = follow(caret_);
    // Tells Settle that positions and top row have to be checked before they are used.
    changedInStep_ = true;
    // A screen reader hears of what was typed or pasted; larger changes it reads anew.
    if (QAccessible::isActive() && change.removed == 0 && change.inserted <= 4096) {
        QAccessibleTextInsertEvent inserted(
            this, static_cast<int>(change.position),
            Win1252ToUnicode(document_.Bytes(change.position, change.inserted)));
        QAccessible::updateAccessibility(&inserted);
    }
    // A conversion changes a million lines in one step: the view catches up once, at its end.
    if (document_.InStep()) return;
    Settle();
    viewport()->update();
    emit textChanged();
}

// Catches up after one or many edits and costs next to nothing when there were none. Methods that
// use top_ or the caret after an edit begin with it.
void ByteView::Settle() {
    if (!changedInStep_) return;
    changedInStep_ = false;
    FlushPendingSubstitutions();
    anchor_ = Snap(anchor_);
    caret_ = Snap(caret_);
    // The top row may have gone with removed text: a missing line gives way to the last one, a
    // missing row to the first of its line.
    if (top_.line >= document_.LineCount()) top_ = Row{document_.LineCount() - 1, 0};
    if (top_.index >= Rows(top_.line).size()) top_.index = 0;
    topLine_ = top_.line;
}

// Offers the selection for pasting with the middle button, on platforms that have such a
// clipboard. An empty selection leaves the earlier offer in place.
void ByteView::OfferSelection() {
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard->supportsSelection() || !HasSelection()) return;
    clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
}

// ---------------------------------------------------------------------------------------------
// Editing

bool ByteView::Fits(std::size_t, std::size_t, std::string_view) const {
    return true;
}

// The one way for typing, pasting and deleting a selection to reach document_. The bytes must have
// "\r\n" breaks and have passed Fits already; neither is checked here.
void ByteView::ReplaceSelection(std::string_view bytes, ByteDocument::Entry entry) {
    const std::size_t start = SelectionStart();
    const std::size_t count = SelectionEnd() - start;
    if (count == 0 && bytes.empty()) return;
    if (count > 0 && !bytes.empty())
        document_.Replace(start, count, bytes);
    else if (count > 0)
        document_.Remove(start, count, entry);
    else
        document_.Insert(start, bytes, entry);
    // Set explicitly, as an insertion at the caret leaves the caret in front of the new bytes.
    const std::size_t caret = start + bytes.size();
    SetSelection(caret, caret);
}

// Replaces a range given from outside without selecting it. Bounds are cut to the text, and a to
// ahead of from gives an empty range at from. The result is false just when Fits refuses.
bool ByteView::EditRange(std::size_t from, std::size_t to, std::string_view bytes) {
    from = std::min(from, document_.Size());
    to = std::clamp(to, from, document_.Size());
    const std::string normalized = NormalizeLineBreaks(bytes);
    if (!Fits(from, to, normalized)) return false;
    document_.Replace(from, to - from, normalized);
    return true;
}

void ByteView::RemoveSelection(ByteDocument::Entry entry) {
    if (HasSelection()) ReplaceSelection({}, entry);
}

void ByteView::InsertTyped(const QString& text) {
    const std::string bytes = NormalizeLineBreaks(UnicodeToWin1252(text));
    // A key that yields no bytes must not delete the selection.
    if (bytes.empty()) return;
    if (!Fits(SelectionStart(), SelectionEnd(), bytes)) {
        QApplication::beep();
        return;
    }
    const bool replacing = HasSelection();
    ReplaceSelection(bytes, replacing ? ByteDocument::Entry::Command : ByteDocument::Entry::Typed);
}

void ByteView::undo() {
    // Not while a step is being built: its edits are not a step yet.
    if (!document_.CanUndo() || document_.InStep()) return;
    // The document names the place of the change it took back, and the caret goes there, which
    // also scrolls it into view.
    const std::size_t caret = document_.Undo();
    SetSelection(caret, caret);
}

void ByteView::redo() {
    if (!document_.CanRedo() || document_.InStep()) return;
    const std::size_t caret = document_.Redo();
    SetSelection(caret, caret);
}

void ByteView::copy() {
    if (!HasSelection()) return;
    QApplication::clipboard()->setMimeData(createMimeDataFromSelection());
}

void ByteView::cut() {
    if (!HasSelection()) return;
    // The copy is made first, since removing the selection takes away the bytes it needs.
    copy();
    RemoveSelection(ByteDocument::Entry::Command);
}

void ByteView::paste() {
    const QMimeData* source = QApplication::clipboard()->mimeData();
    if (source != nullptr && canInsertFromMimeData(source)) insertFromMimeData(source);
}

// Ends the run of typing itself, as it sets the selection without going through MoveCaret.
void ByteView::selectAll() {
    document_.EndTyping();
    SetSelection(0, document_.Size());
    OfferSelection();
}

// The document is emptied first, so ResetView lays out and scrolls over the empty text.
void ByteView::clear() {
    if (document_.Size() == 0) return;
    document_.SetText({});
    ResetView();
}

// The new object belongs to whoever receives it; the clipboard and QDrag both take it over. The
// text leaves as Unicode, so other programs need not know the code page.
QMimeData* ByteView::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(Win1252ToUnicode(SelectedBytes()));
    return data;
}

bool ByteView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void ByteView::insertFromMimeData(const QMimeData* source) {
    // Characters go through Windows-1252 and breaks become uniform before Fits is asked, so it
    // judges the bytes that would really go in.
    const std::string bytes = NormalizeLineBreaks(UnicodeToWin1252(source->text()));
    if (!Fits(SelectionStart(), SelectionEnd(), bytes)) {
        QApplication::beep();
        return;
    }
    ReplaceSelection(bytes);
}

// ---------------------------------------------------------------------------------------------
// Keys

bool ByteView::HandleEditKey(QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo) ||
               (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)) {
        redo();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else {
        return false;
    }
    return true;
}

bool ByteView::event(QEvent* event) {
    // The pane's own keys win over the window's shortcuts while it has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool edit = key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
                          key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Copy) ||
                          key->matches(QKeySequence::Paste) ||
                          key->matches(QKeySequence::SelectAll) ||
                          (key->key() == Qt::Key_Y && key->modifiers() == Qt::ControlModifier);
        const bool plain = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (edit || plain) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ByteView::keyPressEvent(QKeyEvent* event) {
    if (HandleEditKey(event)) return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    // Moves the caret by rows and keeps its column: the first of several moves stores the pixel
    // position in goalX_, and the following ones aim for it even across shorter rows.
    const auto vertical = [&](int rows) {
        Row row = RowOf(caret_);
        if (goalX_ < 0) goalX_ = XOf(caret_);
        const qreal goal = goalX_;
        bool moved = false;
        for (int i = 0; i < std::abs(rows); ++i)
            moved = (rows > 0 ? NextRow(row) : PreviousRow(row)) || moved;
        std::size_t position = moved ? PositionInRow(row, goal) : rows > 0 ? document_.Size() : 0;
        // Without a row to go to, Down goes to the end of the last row and Up to the start of the
        // text.
        if (!moved && rows > 0) position = RowEnd(row);
        MoveCaret(position, shift);
        // MoveCaret has reset the goal by way of SetSelection, so it is put back for the next
        // move.
        goalX_ = goal;
    };
    switch (event->key()) {
    case Qt::Key_Left:
        // A plain arrow with a selection just drops the selection, with the caret at the side the
        // arrow points to.
        if (!shift && HasSelection() && !control)
            MoveCaret(SelectionStart(), false);
        else
            MoveCaret(control ? PreviousWord(caret_) : PreviousPosition(caret_), shift);
        return;
    case Qt::Key_Right:
        if (!shift && HasSelection() && !control)
            MoveCaret(SelectionEnd(), false);
        else
            MoveCaret(control ? NextWord(caret_) : NextPosition(caret_), shift);
        return;
    case Qt::Key_Up:
        if (control) {
            ScrollRows(-1);
            return;
        }
        vertical(-1);
        return;
    case Qt::Key_Down:
        if (control) {
            ScrollRows(1);
            return;
        }
        vertical(1);
        return;
    case Qt::Key_PageUp:
        // View and caret move by the same number of rows, so the caret keeps its height on screen
        // where the text is long enough.
        ScrollRows(-VisibleRows());
        vertical(-VisibleRows());
        return;
    case Qt::Key_PageDown:
        ScrollRows(VisibleRows());
        vertical(VisibleRows());
        return;
    case Qt::Key_Home:
        MoveCaret(control ? 0 : RowStart(RowOf(caret_)), shift);
        return;
    case Qt::Key_End: {
        if (control) {
            MoveCaret(document_.Size(), shift);
            return;
        }
        const Row row = RowOf(caret_);
        const bool lastRow = row.index + 1 >= Rows(row.line).size();
        const std::size_t end = RowEnd(row);
        // On a wrapped row the caret stops before its last byte, usually the space it broke at;
        // the position behind it would already show on the next row.
        MoveCaret(lastRow || end == RowStart(row) ? end : end - 1, shift);
        return;
    }
    case Qt::Key_Backspace: {
        if (HasSelection()) {
            RemoveSelection(ByteDocument::Entry::Command);
            return;
        }
        // Over a line's start PreviousPosition goes back a whole break, so Backspace joins two
        // lines and leaves no half of a break behind.
        const std::size_t from = control ? PreviousWord(caret_) : PreviousPosition(caret_);
        if (from == caret_) return;
        // Entered as typing, unlike the removal of a selection, which is a command of its own.
        document_.Remove(from, caret_ - from, ByteDocument::Entry::Typed);
        SetSelection(from, from);
        return;
    }
    case Qt::Key_Delete: {
        if (shift && !control) { // Shift+Delete cuts, as in every text field
            cut();
            return;
        }
        if (HasSelection()) {
            RemoveSelection(ByteDocument::Entry::Command);
            return;
        }
        const std::size_t to = control ? NextWord(caret_) : NextPosition(caret_);
        if (to == caret_) return;
        const std::size_t at = caret_;
        document_.Remove(at, to - at, ByteDocument::Entry::Typed);
        SetSelection(at, at);
        return;
    }
    case Qt::Key_Insert:
        if (shift && !control) {
            paste();
            return;
        }
        if (control && !shift) {
            copy();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        InsertTyped(QStringLiteral("\r\n"));
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        InsertTyped(text);
        return;
    }
    // Passed on to the parent, as with Escape or function keys the pane has no use for.
    event->ignore();
}

void ByteView::inputMethodEvent(QInputMethodEvent* event) {
    // Finished text is inserted like typing. Text still being composed is kept in preedit_ and
    // painted over the pane, and does not reach the document.
    if (!event->commitString().isEmpty()) InsertTyped(event->commitString());
    preedit_ = event->preeditString();
    viewport()->update();
    event->accept();
}

QVariant ByteView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // Input methods expect the coordinates of the whole widget, while CaretRect counts from
        // the viewport's corner.
        return CaretRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        // Positions are given within the caret's line, matching the surrounding text below, which
        // is that line alone. A byte is one character, so byte offsets can be passed on directly.
        return static_cast<int>(caret_ - document_.LineStart(document_.LineOf(caret_)));
    case Qt::ImAnchorPosition: {
        const std::size_t start = document_.LineStart(document_.LineOf(caret_));
        return static_cast<int>(
            std::clamp(anchor_, start, document_.LineEnd(document_.LineOf(caret_))) - start);
    }
    case Qt::ImSurroundingText: {
        const std::size_t line = document_.LineOf(caret_);
        const std::size_t start = document_.LineStart(line);
        return Win1252ToUnicode(document_.Bytes(start, document_.LineEnd(line) - start));
    }
    case Qt::ImCurrentSelection:
        return Win1252ToUnicode(SelectedBytes());
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse

std::size_t ByteView::PositionAt(QPoint point) const {
    // Walks down from the top row. With rows 16 high and the margin of 4, y = 40 passes the
    // borders at 20 and 36 and lands on the third row.
    Row row = top_;
    for (int y = kMargin + lineHeight_; y <= point.y() && NextRow(row); y += lineHeight_) {
    }
    // Above the viewport the walk goes up instead, to rows out of view, which lets a selection be
    // drawn beyond the upper edge.
    if (point.y() < 0) {
        for (int y = 0; y > point.y() && PreviousRow(row); y -= lineHeight_) {
        }
    }
    return PositionInRow(row, point.x() - kMargin + xOffset_);
}

QRect ByteView::CaretRect() const {
    return PositionRect(caret_);
}

QRect ByteView::PositionRect(std::size_t position) const {
    const Row caret = RowOf(position);
    int y = kMargin;
    Row row = top_;
    if (caret < top_) {
        // Outside the view it is enough that the rectangle is off screen: above it sits one row
        // over the edge, and below it the loop ends just past the bottom.
        y = -lineHeight_;
    } else {
        for (int i = 0; i <= VisibleRows() && !(row == caret); ++i) {
            if (!NextRow(row)) break;
            y += lineHeight_;
        }
    }
    const int x = kMargin + static_cast<int>(std::round(XOf(position))) - xOffset_;
    return QRect(x, y, 1, lineHeight_);
}

void ByteView::mousePressEvent(QMouseEvent* event) {
    const std::size_t position = PositionAt(event->position().toPoint());
    lastMousePoint_ = event->position().toPoint();
    // The middle button pastes the selection offered by this or another program at the point
    // clicked, not at the caret.
    if (event->button() == Qt::MiddleButton) {
        QClipboard* clipboard = QApplication::clipboard();
        const QMimeData* source = clipboard->mimeData(QClipboard::Selection);
        if (clipboard->supportsSelection() && source != nullptr && canInsertFromMimeData(source)) {
            MoveCaret(position, false);
            insertFromMimeData(source);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    // Qt reports a third click as an ordinary press. It counts as triple when it follows the
    // double click quickly and close by; clearing the time below keeps a fourth from counting too.
    const bool triple = lastDoubleClick_ >= 0 &&
                        QDateTime::currentMSecsSinceEpoch() - lastDoubleClick_ <
                            QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
                        (event->position().toPoint() - lastDoubleClickPoint_).manhattanLength() <
                            QApplication::startDragDistance();
    lastDoubleClick_ = -1;
    selecting_ = true;
    selectingWords_ = false;
    selectingLines_ = false;
    if (triple) {
        const std::size_t line = document_.LineOf(position);
        gestureStart_ = document_.LineStart(line);
        // The line is taken with its break by going to the next line's start; the last line has no
        // break to take.
        gestureEnd_ = line + 1 < document_.LineCount() ? document_.LineStart(line + 1)
                                                       : document_.LineEnd(line);
        selectingLines_ = true;
        document_.EndTyping();
        SetSelection(gestureStart_, gestureEnd_);
        OfferSelection();
        return;
    }
    const bool inSelection = HasSelection() && position >= SelectionStart() &&
                             position < SelectionEnd() && !(event->modifiers() & Qt::ShiftModifier);
    // Whether this is a drag or a click is not known yet, so the selection must survive the press.
    // mouseMoveEvent starts the drag, or mouseReleaseEvent places the caret.
    if (inSelection) {
        dragCandidate_ = true;
        pressPoint_ = event->position().toPoint();
        return;
    }
    MoveCaret(position, event->modifiers() & Qt::ShiftModifier);
}

void ByteView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    lastDoubleClick_ = QDateTime::currentMSecsSinceEpoch();
    lastDoubleClickPoint_ = event->position().toPoint();
    // The press before may have landed in a selection and left this set; the double click now
    // selects instead of dragging.
    dragCandidate_ = false;
    WordAt(PositionAt(event->position().toPoint()), gestureStart_, gestureEnd_);
    selecting_ = true;
    selectingWords_ = true;
    document_.EndTyping();
    SetSelection(gestureStart_, gestureEnd_);
    OfferSelection();
}

void ByteView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint point = event->position().toPoint();
    lastMousePoint_ = point;
    if (dragCandidate_) {
        if ((point - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
            dragCandidate_ = false;
            selecting_ = false;
            StartDrag();
        }
        return;
    }
    if (!selecting_) return;
    const bool outside = !viewport()->rect().contains(point);
    // Outside the viewport no further move events may come while the mouse rests, so a timer keeps
    // scrolling and extending.
    if (outside && !autoScrollTimer_.isActive()) autoScrollTimer_.start(50, this);
    if (!outside) autoScrollTimer_.stop();
    const std::size_t position = PositionAt(point);
    if (selectingWords_ || selectingLines_) {
        std::size_t start = 0;
        std::size_t end = 0;
        if (selectingLines_) {
            const std::size_t line = document_.LineOf(position);
            start = document_.LineStart(line);
            end = line + 1 < document_.LineCount() ? document_.LineStart(line + 1)
                                                   : document_.LineEnd(line);
        } else {
            WordAt(position, start, end);
        }
        // The word or line first clicked stays selected in both directions. With it at 10 to 15, a
        // word at 3 to 7 gives anchor 15 and caret 3, one at 20 to 26 gives anchor 10 and caret
        // 26.
        if (position < gestureStart_)
            SetSelection(gestureEnd_, start);
        else
            SetSelection(gestureStart_, std::max(end, gestureEnd_));
    } else {
        SetSelection(anchor_, position);
    }
}

void ByteView::mouseReleaseEvent(QMouseEvent* event) {
    autoScrollTimer_.stop();
    if (event->button() == Qt::LeftButton && dragCandidate_) {
        // A click into the selection that never became a drag places the caret.
        dragCandidate_ = false;
        MoveCaret(PositionAt(event->position().toPoint()), false);
    }
    // Offered once at the end of the gesture and not at every move, as each offer copies the
    // selected text.
    if (selecting_) OfferSelection();
    selecting_ = false;
}

void ByteView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // Left to the parent, so that Ctrl with the wheel can mean something else than scrolling.
        event->ignore();
        return;
    }
    const QPoint pixels = event->pixelDelta();
    const QPoint degrees = event->angleDelta();
    const bool sideways = std::abs(degrees.x()) > std::abs(degrees.y()) ||
                          std::abs(pixels.x()) > std::abs(pixels.y());
    if (sideways) {
        const int dx = !pixels.isNull() ? pixels.x() : degrees.x() / 120 * 3 * lineHeight_;
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - dx);
        event->accept();
        return;
    }
    int rows = 0;
    if (!pixels.isNull())
        rows = -pixels.y() / lineHeight_;
    else
        rows = -degrees.y() * QApplication::wheelScrollLines() / 120;
    // Small turns of a fine wheel or touchpad would round to 0 and be lost, so they move one row.
    if (rows == 0 && (degrees.y() != 0 || pixels.y() != 0))
        rows = degrees.y() > 0 || pixels.y() > 0 ? -1 : 1;
    ScrollRows(rows);
    event->accept();
}

// Three timers share this handler: the caret's blinking, scrolling while selecting outside the
// pane, and the idle scan.
void ByteView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == caretTimer_.timerId()) {
        caretShown_ = !caretShown_;
        viewport()->update(CaretRect().adjusted(-1, 0, 1, 0));
    } else if (event->timerId() == autoScrollTimer_.timerId()) {
        if (lastMousePoint_.y() < 0)
            ScrollRows(-1);
        else if (lastMousePoint_.y() > viewport()->height())
            ScrollRows(1);
        if (!wordWrap_) {
            if (lastMousePoint_.x() < 0)
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() - lineHeight_);
            else if (lastMousePoint_.x() > viewport()->width())
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() + lineHeight_);
        }
        // A point beyond the edge lies on a row beyond it, which comes into view.
        SetSelection(anchor_, PositionAt(lastMousePoint_));
    } else if (event->timerId() == scanTimer_.timerId()) {
        if (wordWrap_)
            ScanRows();
        else
            ScanWidths();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void ByteView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateStandardContextMenu();
    // popup returns at once and nobody keeps the pointer, so the menu deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// Which entries are enabled is decided now, from the selection, history and clipboard of this
// moment, so the menu has to be built anew for each use.
QMenu* ByteView::CreateStandardContextMenu() {
    auto* menu = new QMenu(this);
    const auto add = [&](const QString& text, QKeySequence keys, bool enabled, auto slot) {
        QAction* action = menu->addAction(text, this, slot);
        action->setShortcut(keys);
        action->setEnabled(enabled);
        return action;
    };
    const bool selection = HasSelection();
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    add(QStringLiteral("Rückgängig"), QKeySequence::Undo, document_.CanUndo(), &ByteView::undo);
    add(QStringLiteral("Wiederherstellen"), QKeySequence::Redo, document_.CanRedo(),
        &ByteView::redo);
    menu->addSeparator();
    add(QStringLiteral("Ausschneiden"), QKeySequence::Cut, selection, &ByteView::cut);
    add(QStringLiteral("Kopieren"), QKeySequence::Copy, selection, &ByteView::copy);
    add(QStringLiteral("Einfügen"), QKeySequence::Paste,
        clipboard != nullptr && canInsertFromMimeData(clipboard), &ByteView::paste);
    add(QStringLiteral("Löschen"), QKeySequence::Delete, selection,
        [this] { RemoveSelection(ByteDocument::Entry::Command); });
    menu->addSeparator();
    add(QStringLiteral("Alles auswählen"), QKeySequence::SelectAll, document_.Size() > 0,
        &ByteView::selectAll);
    return menu;
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

void ByteView::StartDrag() {
    // Noted before exec, which runs until the drop is done; by then the selection may be a
    // different one.
    const std::size_t start = SelectionStart();
    const std::size_t end = SelectionEnd();
    auto* drag = new QDrag(this);
    drag->setMimeData(createMimeDataFromSelection());
    movedByOwnDrop_ = false;
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // A move to another place takes the text away here; a move within the pane did it already.
    if (action == Qt::MoveAction && !movedByOwnDrop_ && drag->target() != viewport()) {
        document_.Remove(start, end - start);
        SetSelection(start, start);
    }
}

void ByteView::dragEnterEvent(QDragEnterEvent* event) {
    if (!canInsertFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void ByteView::dragMoveEvent(QDragMoveEvent* event) {
    if (!canInsertFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    // Shows where the text would go while the real caret and the selection stay as they are; npos
    // stands for no such mark.
    dropCaret_ = PositionAt(event->position().toPoint());
    viewport()->update();
    event->acceptProposedAction();
}

void ByteView::dragLeaveEvent(QDragLeaveEvent*) {
    dropCaret_ = std::string::npos;
    viewport()->update();
}

void ByteView::dropEvent(QDropEvent* event) {
    dropCaret_ = std::string::npos;
    if (!canInsertFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    std::size_t position = PositionAt(event->position().toPoint());
    const bool ownMove = event->source() == this && event->dropAction() == Qt::MoveAction;
    if (ownMove) {
        const std::size_t start = SelectionStart();
        const std::size_t end = SelectionEnd();
        if (position >= start && position <= end) {
            event->ignore(); // onto itself: nothing moves
            return;
        }
        const std::string bytes = SelectedBytes();
        // Removal and insertion form one step, so a single undo brings the text back to its old
        // place.
        document_.BeginStep();
        document_.Remove(start, end - start);
        // The text behind the selection has moved up. With 10 to 15 selected and a drop at 30, the
        // bytes go in at 25.
        if (position > end) position -= end - start;
        document_.Insert(position, bytes);
        document_.EndStep();
        SetSelection(position, position + bytes.size());
        movedByOwnDrop_ = true;
        event->acceptProposedAction();
        return;
    }
    // Drops the selection first, so that the text is inserted at the point and does not replace
    // what was selected.
    MoveCaret(position, false);
    insertFromMimeData(event->mimeData());
    event->acceptProposedAction();
}

// ---------------------------------------------------------------------------------------------
// Painting

void ByteView::RestartCaretBlink() {
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers on and off together: 1000 milliseconds switch every 500. With 0 the
    // platform wants no blinking, and the caret just stays visible.
    if (hasFocus() && flash > 0)
        caretTimer_.start(flash / 2, this);
    else
        caretTimer_.stop();
}

void ByteView::focusInEvent(QFocusEvent* event) {
    RestartCaretBlink();
    update(); // the focus frame
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void ByteView::focusOutEvent(QFocusEvent* event) {
    caretTimer_.stop();
    caretShown_ = false;
    update();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void ByteView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // Measured before the view scrolls, since the caret's place depends on the new widths and
        // row height.
        MeasureFont();
        EnsureCaretVisible();
    }
    QAbstractScrollArea::changeEvent(event);
}

void ByteView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    rows_.clear();
    // A change of height alone leaves the wrapping as it was, so the counts collected by the idle
    // scan are kept then.
    if (wordWrap_ && viewport()->width() != wrapWidth_) ResetRowCounts();
    if (top_.index >= Rows(top_.line).size()) top_.index = 0;
    SyncScrollBars();
}

void ByteView::paintEvent(QPaintEvent*) {
    // A paint may come before an edit has been caught up with, and top_ could then name a row that
    // is gone.
    Settle();
    QPainter painter(viewport());
    const QPalette& colors = palette();
    const QColor text = colors.color(QPalette::Text);
    const QColor selectedText = colors.color(QPalette::HighlightedText);
    const QColor highlight = colors.color(QPalette::Highlight);
    const std::size_t selectionStart = SelectionStart();
    const std::size_t selectionEnd = SelectionEnd();
    const int height = viewport()->height();

    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
    std::vector<quint32> selectedGlyphs;
    std::vector<QPointF> selectedPositions;
    const auto drawRun = [&](const std::vector<quint32>& runGlyphs,
                             const std::vector<QPointF>& runPositions, const QColor& color) {
        if (runGlyphs.empty()) return;
        QGlyphRun run;
        run.setRawFont(rawFont_);
        // setRawData does not copy, so the vectors must stay unchanged until the run is drawn.
        // They are cleared for the next row after that, which also reuses their memory.
        run.setRawData(runGlyphs.data(), runPositions.data(), static_cast<int>(runGlyphs.size()));
        painter.setPen(color);
        painter.drawGlyphRun(QPointF(0, 0), run);
    };

    Row row = top_;
    const qreal left = kMargin - xOffset_;
    for (int y = kMargin; y < height; y += lineHeight_) {
        const std::size_t start = RowStart(row);
        const std::size_t end = RowEnd(row);
        const std::string bytes = document_.Bytes(start, end - start);
        const qreal baseline = y + ascent_;
        glyphs.clear();
        positions.clear();
        selectedGlyphs.clear();
        selectedPositions.clear();
        qreal x = 0;
        qreal selectionLeft = -1;
        qreal selectionRight = -1;
        // Lines that come into view widen the scroll range even if the idle scan has not reached
        // them.
        if (!wordWrap_) widest_ = std::max(widest_, LineWidth(row.line));
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            const qreal advance = Advance(byte, x);
            const bool selected = start + i >= selectionStart && start + i < selectionEnd;
            if (selected && selectionLeft < 0) selectionLeft = x;
            if (selected) selectionRight = x + advance;
            const qreal screenX = left + x;
            // Glyphs outside the viewport are left out, but x still advances below for each byte,
            // so those further right land where they belong.
            if (byte != '\t' && screenX + advance >= 0 && screenX < viewport()->width()) {
                (selected ? selectedGlyphs : glyphs).push_back(glyphs_[byte]);
                (selected ? selectedPositions : positions).emplace_back(screenX, baseline);
            }
            x += advance;
        }
        // A selected break shows as a little room after the line.
        const bool lastRow = row.index + 1 >= Rows(row.line).size();
        // Applies when the selection covers the break itself: for "abc" from 0 to 3 it shows with
        // 0 to 5 selected, but not with 0 to 3.
        if (lastRow && row.line + 1 < document_.LineCount() && end >= selectionStart &&
            end < selectionEnd) {
            if (selectionLeft < 0) selectionLeft = x;
            selectionRight = x + advances_[' '];
        }
        // The highlight is filled before the glyphs are drawn, or it would cover them.
        if (selectionLeft >= 0)
            painter.fillRect(
                QRectF(left + selectionLeft, y, selectionRight - selectionLeft, lineHeight_),
                highlight);
        drawRun(glyphs, positions, text);
        drawRun(selectedGlyphs, selectedPositions, selectedText);
        if (!NextRow(row)) break;
    }

    const QRect caret = CaretRect();
    // The text being composed is painted over the rest of the row on a plain background and
    // underlined, since it is not part of the document.
    if (!preedit_.isEmpty()) {
        painter.setPen(text);
        painter.setFont(font());
        const QRect area(caret.x(), caret.y(), viewport()->width(), lineHeight_);
        painter.fillRect(area.adjusted(0, 0, 0, 0), colors.color(QPalette::Base));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop, preedit_);
        painter.drawLine(caret.x(), caret.bottom(),
                         caret.x() + painter.fontMetrics().horizontalAdvance(preedit_),
                         caret.bottom());
    }
    if (hasFocus() && caretShown_) painter.fillRect(caret, text);
    // Painted last, independent of focus and blinking, as the pane often has no focus while
    // something is dragged over it.
    if (dropCaret_ != std::string::npos) {
        painter.fillRect(PositionRect(dropCaret_), text);
    }
}
