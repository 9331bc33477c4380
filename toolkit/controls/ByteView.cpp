#include "ByteView.h"

#include "ByteViewAccessible.h"
#include "ByteViewInternal.h"
#include "CodepageText.h"
#include "ShownText.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

using namespace byte_view;

ByteView::ByteView(QWidget* owner)
    : QAbstractScrollArea(owner),
      lineRows_([this](std::size_t first, std::size_t end) { return LineBytes(first, end); }) {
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
    CaptureEveryRemoval();
    document_.SetStepObserver([this] {
        changesInStep_ = 0;
        announcer_.TellStepEnd();
        if (!changedInStep_) return;
        // The step is done: running out of memory here must not report it as failed.
        try {
            Settle();
            announcer_.TellCaret();
            viewport()->update();
        } catch (const std::bad_alloc&) {
            RecountAfterFailure();
        }
        emit textChanged();
    });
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
    // A click on a scroll bar must find it up to date with the rows counted so far.
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
    MeasureFont();
}

ByteView::~ByteView() {
    document_.SetObserver({});
    document_.SetStepObserver({});
    document_.SetRemovalObserver({});
}

// ---------------------------------------------------------------------------------------------
// Selection and scrolling

std::string ByteView::SelectedBytes() const {
    return document_.Bytes(SelectionStart(), SelectionEnd() - SelectionStart());
}

void ByteView::SetSelection(std::size_t anchor, std::size_t caret) {
    Settle();
    const std::size_t oldAnchor = anchor_;
    const std::size_t oldCaret = caret_;
    anchor_ = Snap(anchor);
    caret_ = Snap(caret);
    goalX_ = -1;
    if (anchor_ != oldAnchor || caret_ != oldCaret) {
        if (caret_ != oldCaret) emit cursorPositionChanged();
        emit selectionChanged();
    }
    announcer_.TellCaret();
    EnsureCaretVisible();
    caretBlink_.Restart(this, hasFocus());
    viewport()->update();
}

void ByteView::MoveCaret(std::size_t position, bool extend) {
    document_.EndTyping();
    SetSelection(extend ? anchor_ : position, position);
    if (extend) OfferSelection();
}

void ByteView::ResetView() {
    top_ = Row{};
    topLine_ = 0;
    xOffset_ = 0;
    SetSelection(0, 0);
    SyncScrollBars();
}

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
            for (int i = 1; i < VisibleRows() && PreviousRow(top_); ++i) {
            }
        }
    }
    topLine_ = top_.line;
    if (!wordWrap_) {
        const qreal x = XOf(caret_);
        widest_ = std::max(widest_, LineWidth(caret.line));
        const int width = viewport()->width() - 2 * Margin;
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

ByteView::BarSetting ByteView::VerticalSetting() const {
    const Row last = LastTop();
    BarSetting setting;
    if (wordWrap_) {
        // Counted in screen rows; where lines are not wrapped yet, the rows are estimated and
        // the top row keeps its place in the text as the estimate is refined.
        const auto toInt = [](double rows) {
            return static_cast<int>(std::min<double>(std::llround(rows), INT_MAX));
        };
        const int top = toInt(RowsBefore(top_.line) + static_cast<double>(top_.index));
        const int end = toInt(RowsBefore(last.line) + static_cast<double>(last.index));
        setting.maximum = std::max(top, end);
        setting.value = top;
    } else {
        setting.maximum = static_cast<int>(std::min<std::size_t>(last.line, INT_MAX));
        setting.value = static_cast<int>(std::min<std::size_t>(top_.line, INT_MAX));
    }
    setting.pageStep = VisibleRows();
    setting.singleStep = 1;
    return setting;
}

ByteView::BarSetting ByteView::HorizontalSetting() const {
    const int width = viewport()->width() - 2 * Margin;
    const int range = wordWrap_ ? 0 : std::max(0, static_cast<int>(std::ceil(widest_)) + 2 - width);
    BarSetting setting;
    setting.maximum = std::max(range, wordWrap_ ? 0 : xOffset_);
    setting.value = xOffset_;
    setting.pageStep = std::max(1, width);
    setting.singleStep = std::max(1, lineHeight_);
    return setting;
}

namespace {

void Apply(QScrollBar& bar, const ByteView::BarSetting& setting) {
    bar.setRange(setting.minimum, setting.maximum);
    bar.setValue(setting.value);
    bar.setPageStep(setting.pageStep);
    bar.setSingleStep(setting.singleStep);
}

// Where the scroll bar would draw its thumb with the setting: the same rectangle means the same
// picture, however far range and value moved.
QRect ThumbOf(const QScrollBar& bar, const ByteView::BarSetting& setting) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    if (bar.orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
    option.minimum = setting.minimum;
    option.maximum = setting.maximum;
    option.sliderPosition = setting.value;
    option.sliderValue = setting.value;
    option.pageStep = setting.pageStep;
    option.singleStep = setting.singleStep;
    option.upsideDown = bar.invertedAppearance();
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                       &bar);
}

bool LooksDifferent(const QScrollBar& bar, const ByteView::BarSetting& setting) {
    const bool empty = bar.maximum() <= bar.minimum();
    // A scroll bar that comes or goes (shown as needed) changes the window.
    if (empty != (setting.maximum <= setting.minimum)) return true;
    if (!bar.isVisible()) return false;
    const ByteView::BarSetting shown{bar.minimum(), bar.maximum(), bar.value(), bar.pageStep(),
                                     bar.singleStep()};
    return ThumbOf(bar, shown) != ThumbOf(bar, setting);
}

} // namespace

void ByteView::SyncScrollBars() {
    syncing_ = true;
    Apply(*verticalScrollBar(), VerticalSetting());
    Apply(*horizontalScrollBar(), HorizontalSetting());
    syncing_ = false;
    barsBehind_ = false;
}

// Each change of a scroll bar repaints it through the style, and the count refines the rows
// hundreds of times a second: most of it moves the thumb by less than a pixel.
void ByteView::SyncScrollBarsWhileCounting() {
    const bool done = !scanTimer_.isActive();
    if (!done && countSyncAt_ >= 0 && IdleNow() - countSyncAt_ < CountSyncMilliseconds) {
        barsBehind_ = true;
        return;
    }
    // With wrap, the rows are summed over the whole text for it: the next slice does that alone.
    if (!done && wordWrap_ && !syncedAlone_) {
        barsBehind_ = true;
        return;
    }
    // The range ends a screen above the last row, so a long line there would have to be wrapped
    // whole within this slice; the count wraps it a piece at a time, and the scroll bars follow
    // once it has.
    if (!done && !EndRowsAtHand()) {
        barsBehind_ = true;
        return;
    }
    countSyncAt_ = IdleNow();
    const BarSetting vertical = VerticalSetting();
    const BarSetting horizontal = HorizontalSetting();
    if (done || LooksDifferent(*verticalScrollBar(), vertical) ||
        LooksDifferent(*horizontalScrollBar(), horizontal)) {
        syncing_ = true;
        Apply(*verticalScrollBar(), vertical);
        Apply(*horizontalScrollBar(), horizontal);
        syncing_ = false;
        barsBehind_ = false;
    } else {
        barsBehind_ = true;
    }
}

// Whether the rows of the last screen of the text are known or quickly wrapped: no line among
// them is long and still unwrapped.
bool ByteView::EndRowsAtHand() const {
    if (!wordWrap_) return true;
    double rows = 0;
    for (std::size_t line = document_.LineCount(); line-- > 0 && rows < VisibleRows();) {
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

// A click on a scroll bar steps from its value: the value must be the top row's own.
void ByteView::CatchUpScrollBars() {
    if (barsBehind_) SyncScrollBars();
}

bool ByteView::eventFilter(QObject* watched, QEvent* event) {
    const bool onBar = watched == verticalScrollBar() || watched == horizontalScrollBar();
    if (onBar && (event->type() == QEvent::MouseButtonPress ||
                  event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::Wheel))
        CatchUpScrollBars();
    return QAbstractScrollArea::eventFilter(watched, event);
}

void ByteView::scrollContentsBy(int, int) {
    // Where the view sets the scroll bars itself, it has repainted what changed, if anything.
    if (!syncing_) viewport()->update();
}

void ByteView::SetWordWrap(bool wrap) {
    if (wordWrap_ == wrap) return;
    wordWrap_ = wrap;
    rows_.clear();
    top_ = Row{top_.line, 0};
    xOffset_ = 0;
    scanLine_ = 0;
    scanOffset_ = 0;
    scanWidth_ = 0;
    scanTimer_.start(0, this);
    if (wrap) ResetRowCounts();
    EnsureCaretVisible();
}

namespace {

// Where a position lands after a change: behind it, moved with it.
std::size_t Follow(std::size_t position, const ByteDocument::Change& change) {
    if (position <= change.position) return position;
    if (position < change.position + change.removed) return change.position + change.inserted;
    return position - change.removed + change.inserted;
}

} // namespace

void ByteView::OnDocumentChanged(const ByteDocument::Change& change) {
    const std::size_t anchor = Follow(anchor_, change);
    const std::size_t caret = Follow(caret_, change);
    try {
        FollowChange(change);
    } catch (const std::bad_alloc&) {
        anchor_ = anchor;
        caret_ = caret;
        RecountAfterFailure();
    }
    announcer_.TellChange(change);
}

// Out of memory midway, the rows may be counted for a text that is no more: the cache goes,
// and the rows are counted afresh in idle time. Should there be no memory even for the counts,
// none are kept until there is. The edit itself is done: nothing here fails it.
void ByteView::RecountAfterFailure() {
    rows_.clear();
    unfinishedLine_ = std::string::npos;
    substitutedFrom_ = std::string::npos;
    anchor_ = std::min(anchor_, document_.Size());
    caret_ = std::min(caret_, document_.Size());
    top_ = Row{std::min(top_.line, document_.LineCount() - 1), 0};
    topLine_ = top_.line;
    changedInStep_ = true;
    try {
        if (wordWrap_ && lineRows_.Lines() == document_.LineCount() && !lineRows_.Forgotten()) {
            MarkLinesUnwrapped(0, lineRows_.Lines() - 1);
            scanLine_ = 0;
            scanOffset_ = 0;
            scanWidth_ = 0;
        } else {
            ResetRowCounts();
        }
    } catch (const std::bad_alloc&) {
        lineRows_.Forget(wordWrap_ ? document_.LineCount() : 0);
    }
    try {
        if (lineRows_.Forgotten()) scanTimer_.start(0, this); // to try again
        viewport()->update();
    } catch (const std::bad_alloc&) {
    }
}

void ByteView::FollowChange(const ByteDocument::Change& change) {
    const bool whole = change.removed >= document_.Size() + change.removed - change.inserted &&
                       change.position == 0;
    // Typing into a long wrapped line rewraps it from the edit on, not whole. A step of a few
    // edits (a paste over a selection) keeps the rows too; a conversion's million edits drop
    // them and wrap what is shown once, at its end, without looking up a line per edit.
    if (document_.InStep()) ++changesInStep_;
    // A substitution across lines (a conversion's one pass, or its undo) keeps no rows either:
    // the lines it spans are looked up once, below.
    const bool acrossLines = change.removed == change.inserted && change.inserted > 0 &&
                             document_.LineOf(change.position) !=
                                 document_.LineOf(change.position + change.inserted - 1);
    const bool keepRows =
        wordWrap_ && !whole && !acrossLines && changesInStep_ <= 4 && !rows_.empty();
    std::size_t editedFrom = 0;
    std::size_t editedTo = 0;
    // A line typed into keeps its count until its rows are whole again, which may take a while
    // in a line of millions of rows: the scroll bar stays where it was meanwhile.
    std::uint32_t countBefore = 0;
    if (keepRows) {
        editedFrom = document_.LineOf(change.position);
        editedTo = document_.LineOf(change.position + change.inserted);
        KeepRowsAcross(change, editedFrom, editedTo);
    } else if (!rows_.empty()) {
        rows_.clear();
    }
    if (whole) {
        // The whole text went or came: measure afresh.
        widest_ = 0;
        scanLine_ = 0;
        scanOffset_ = 0;
        scanWidth_ = 0;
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
        const std::size_t oldCount = lineRows_.Lines();
        const std::size_t newCount = document_.LineCount();
        const std::size_t oldSpan = std::min(span + oldCount - newCount, oldCount - first);
        if (span == 1 && oldSpan == 1) countBefore = lineRows_.Rows(first);
        if (unfinishedLine_ != std::string::npos && unfinishedLine_ >= first) {
            if (unfinishedLine_ >= first + oldSpan)
                unfinishedLine_ = unfinishedLine_ - oldSpan + span;
            else if (!(span == 1 && oldSpan == 1))
                unfinishedLine_ = std::string::npos; // among the lines wrapped anew below
        }
        // The spanned lines are cleared below.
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
    }
    for (std::size_t line = editedFrom; keepRows && line <= editedTo; ++line) {
        const auto edited = rows_.find(line);
        if (edited == rows_.end()) continue;
        const WrappedRows& rows = edited->second;
        if (rows.complete) {
            if (unfinishedLine_ == line) unfinishedLine_ = std::string::npos;
            NoteLineRows(line, rows.starts.size());
            continue;
        }
        if (editedFrom == editedTo && countBefore != 0)
            NoteLineRows(line, std::max<std::size_t>(countBefore, rows.starts.size()));
        // Only one line is finished in idle time; another one waits for the scan.
        if (unfinishedLine_ != std::string::npos && unfinishedLine_ != line)
            MarkLinesUnwrapped(unfinishedLine_, unfinishedLine_);
        unfinishedLine_ = line;
        scanTimer_.start(0, this);
    }
    // Positions behind the edit move with it.
    anchor_ = Follow(anchor_, change);
    caret_ = Follow(caret_, change);
    changedInStep_ = true;
    // A conversion changes a million lines in one step: the view catches up once, at its end.
    if (document_.InStep()) return;
    Settle();
    announcer_.TellCaret();
    viewport()->update();
    emit textChanged();
}

void ByteView::Settle() {
    if (!changedInStep_) return;
    changedInStep_ = false;
    FlushPendingSubstitutions();
    anchor_ = Snap(anchor_);
    caret_ = Snap(caret_);
    if (top_.line >= document_.LineCount()) top_ = Row{document_.LineCount() - 1, 0};
    if (top_.index >= RowsThrough(top_.line, top_.index).starts.size()) top_.index = 0;
    topLine_ = top_.line;
}

void ByteView::OfferSelection() {
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard->supportsSelection() || !HasSelection()) return;
    clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
}
