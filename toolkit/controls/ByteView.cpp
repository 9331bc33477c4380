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

ByteView::ByteView(ByteDocument& document, QWidget* owner)
    : QAbstractScrollArea(owner), document_(document), layout_(document, *this) {
    // Screen readers reach every view through this one factory, registered with the first view.
    static const bool accessible = (QAccessible::installFactory(&ByteViewAccessible::Create), true);
    (void)accessible;
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (syncing_) return;
        if (WordWrap()) {
            Settle();
            const Row last = LastTop();
            top_ = layout_.RowAtValue(value);
            if (last < top_) top_ = last;
        } else {
            top_ = Row{static_cast<std::size_t>(value), 0};
        }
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
    subscription_ = document_.Subscribe(*this);
}

ByteView::~ByteView() = default;

double ByteView::WrapWidth() const {
    return std::max<qreal>(1, viewport()->width() - 2 * Margin);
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
    if (!WordWrap()) {
        const qreal x = XOf(caret_);
        layout_.NoteShownWidth(layout_.LineWidth(caret.line));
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
    SyncScrollBars();
    viewport()->update();
}

ByteView::BarSetting ByteView::VerticalSetting() const {
    BarSetting setting;
    if (WordWrap()) {
        // Counted in screen rows; where lines are not wrapped yet, the rows are estimated and
        // the top row keeps its place in the text as the estimate is refined.
        const auto toInt = [](double rows) {
            return static_cast<int>(std::min<double>(std::llround(rows), INT_MAX));
        };
        const int top = toInt(layout_.RowsBefore(top_.line) + static_cast<double>(top_.index));
        const int end = toInt(layout_.LastTopRows());
        setting.maximum = std::max(top, end);
        setting.value = top;
    } else {
        const Row last = LastTop();
        setting.maximum = static_cast<int>(std::min<std::size_t>(last.line, INT_MAX));
        setting.value = static_cast<int>(std::min<std::size_t>(top_.line, INT_MAX));
    }
    setting.pageStep = VisibleRows();
    setting.singleStep = 1;
    return setting;
}

ByteView::BarSetting ByteView::HorizontalSetting() const {
    const int width = viewport()->width() - 2 * Margin;
    const bool wrap = WordWrap();
    const int range =
        wrap ? 0 : std::max(0, static_cast<int>(std::ceil(layout_.Widest())) + 2 - width);
    BarSetting setting;
    setting.maximum = std::max(range, wrap ? 0 : xOffset_);
    setting.value = xOffset_;
    setting.pageStep = std::max(1, width);
    setting.singleStep = std::max(1, paneFont_.lineHeight);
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
    if (!done && WordWrap() && !syncedAlone_) {
        barsBehind_ = true;
        return;
    }
    // The range ends a screen above the last row, so a long line there would have to be wrapped
    // whole within this slice; the count wraps it a piece at a time, and the scroll bars follow
    // once it has.
    if (!done && !layout_.EndRowsAtHand()) {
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
    if (WordWrap() == wrap) return;
    top_ = Row{top_.line, 0};
    xOffset_ = 0;
    layout_.SetWordWrap(wrap);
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

void ByteView::Changed(const ByteDocument::Change& change) {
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

// One path for every change: the layout follows it, then the view's positions do; the view
// shows it at once, or, inside a document step (a conversion's million lines), at its end.
void ByteView::FollowChange(const ByteDocument::Change& change) {
    layout_.Follow(change);
    anchor_ = Follow(anchor_, change);
    caret_ = Follow(caret_, change);
    changedInStep_ = true;
    if (document_.InStep()) return;
    Settle();
    announcer_.TellCaret();
    viewport()->update();
    emit textChanged();
}

void ByteView::StepEnded() {
    layout_.StepEnded();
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
}

// Out of memory midway, the rows may be counted for a text that is no more: the layout counts
// them afresh in idle time. The edit itself is done: nothing here fails it.
void ByteView::RecountAfterFailure() {
    anchor_ = std::min(anchor_, document_.Size());
    caret_ = std::min(caret_, document_.Size());
    top_ = Row{std::min(top_.line, document_.LineCount() - 1), 0};
    changedInStep_ = true;
    layout_.RecountAfterFailure();
    try {
        if (layout_.CountsForgotten()) scanTimer_.start(0, this); // to try again
        viewport()->update();
    } catch (const std::bad_alloc&) {
    }
}

void ByteView::Settle() {
    if (!changedInStep_) return;
    changedInStep_ = false;
    layout_.FlushPendingSubstitutions();
    anchor_ = Snap(anchor_);
    caret_ = Snap(caret_);
    if (top_.line >= document_.LineCount()) top_ = Row{document_.LineCount() - 1, 0};
    if (top_.index >= layout_.RowsThrough(top_.line, top_.index).starts.size()) top_.index = 0;
}

void ByteView::OfferSelection() {
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard->supportsSelection() || !HasSelection()) return;
    clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
}
