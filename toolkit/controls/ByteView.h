#pragma once

#include "ByteDocument.h"
#include "CaretBlink.h"
#include "Composition.h"
#include "MouseGesture.h"
#include "PaneAnnouncer.h"
#include "PaneFont.h"
#include "PaneLayout.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPoint>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QMenu;
class QPainter;
class QMimeData;

// An editable view of a byte document, each byte shown as its Windows-1252 character. Its rows
// are laid out by a PaneLayout (one width from a table of 256 for each byte, and only the lines
// shown are ever laid out); the view keeps caret, selection, scrolling and painting. It is one of
// the document's clients, and the document may have others; a view is not used once its
// document is gone (a memo's goes just before its view). Positions are byte offsets; the caret
// never stands between the CR and the LF of a break.
class ByteView : public QAbstractScrollArea, private PaneLayout::Screen, private DocumentObserver {
    Q_OBJECT

public:
    explicit ByteView(ByteDocument& document, QWidget* owner = nullptr);
    ~ByteView() override;

    ByteDocument& Document() { return document_; }
    const ByteDocument& Document() const { return document_; }

    std::size_t Caret() const { return caret_; }
    std::size_t Anchor() const { return anchor_; }
    std::size_t SelectionStart() const { return std::min(anchor_, caret_); }
    std::size_t SelectionEnd() const { return std::max(anchor_, caret_); }
    bool HasSelection() const { return anchor_ != caret_; }
    std::string SelectedBytes() const;
    // Selects from anchor to caret (both moved out of a break) and shows the caret.
    void SetSelection(std::size_t anchor, std::size_t caret);

    bool WordWrap() const { return layout_.WordWrap(); }
    // Whether the rows (with wrap) or the widest line (without) are still being counted in idle
    // time; until then the scroll bars rest partly on estimates.
    bool Counting() const { return scanTimer_.isActive(); }
    void SetWordWrap(bool wrap);
    // What a scroll bar is to show: its range, its thumb and its steps.
    struct BarSetting {
        int minimum = 0;
        int maximum = 0;
        int value = 0;
        int pageStep = 1;
        int singleStep = 1;
    };
    // One slice of the idle count: how long it held the window up, how much of that the thread
    // itself worked, and how many bytes it went through. Reported to the observer, if any, after
    // each slice, for measuring.
    struct IdleSlice {
        qint64 nanoseconds = 0;
        qint64 cpuNanoseconds = 0;
        std::size_t bytes = 0;
    };
    void SetIdleSliceObserver(std::function<void(const IdleSlice&)> observer) {
        sliceObserver_ = std::move(observer);
    }

    // Replaces the selection by bytes as one edit; the caret goes after them.
    void ReplaceSelection(std::string_view bytes,
                          ByteDocument::Entry entry = ByteDocument::Entry::Command);
    // Shows the top of the text and puts the caret there, as after loading.
    void ResetView();

    // Where the caret is drawn, in viewport coordinates (within a composition, at its cursor),
    // and the position under a point.
    QRect CaretRect() const;
    // The place of the caret before the byte at position.
    QRect PositionRect(std::size_t position) const;
    // The word, run of spaces or of other characters at position, within its line.
    void WordAt(std::size_t position, std::size_t& start, std::size_t& end) const;
    // Replaces from..to by bytes as one undo step when the text stays within what the owner
    // allows (as a screen reader edits); false when it would not.
    bool EditRange(std::size_t from, std::size_t to, std::string_view bytes);
    std::size_t PositionAt(QPoint point) const;
    // The screen rows the line wraps into, as the positions where they start.
    std::vector<std::size_t> RowStarts(std::size_t line) const;
    // The first line at the top of the viewport.
    std::size_t TopLine() const { return top_.line; }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // The context menu of a text field, in German.
    QMenu* CreateStandardContextMenu();

public slots:
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();
    // Removes the whole text in one step.
    void clear();

signals:
    void textChanged();
    void selectionChanged();
    void cursorPositionChanged();

protected:
    // The data a copy or a drag of the selection carries.
    virtual QMimeData* createMimeDataFromSelection() const;
    virtual bool canInsertFromMimeData(const QMimeData* source) const;
    // Inserts what a paste, a drop or a middle click brings at the caret.
    virtual void insertFromMimeData(const QMimeData* source);
    // Whether replacing from..to by bytes keeps the text within what the owner allows. A key that
    // would go beyond only beeps.
    virtual bool Fits(std::size_t from, std::size_t to, std::string_view bytes) const;
    // Keeps the bytes an edit is about to remove, so that a screen reader hears what went.
    void CaptureRemoval(std::size_t position, std::size_t count);
    // Keeps the bytes any removal of the document takes out, undo and redo too, just before.
    void CaptureAnyRemoval(std::size_t position, std::size_t count) noexcept;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    using Row = PaneLayout::Row;

    void MeasureFont();
    // The layout's rows, for positions anywhere (moved out of a break).
    std::size_t RowStart(Row row) const { return layout_.RowStart(row); }
    std::size_t RowEnd(Row row) const { return layout_.RowEnd(row); }
    Row RowOf(std::size_t position) const { return layout_.RowOf(Snap(position)); }
    bool IsLastRow(Row row) const { return layout_.IsLastRow(row); }
    bool NextRow(Row& row) const { return layout_.NextRow(row); }
    bool PreviousRow(Row& row) const { return layout_.PreviousRow(row); }
    Row LastTop() const { return layout_.LastTop(); }
    int VisibleRows() const;
    qreal XOf(std::size_t position) const { return layout_.XOf(Snap(position)); }
    std::size_t PositionInRow(Row row, qreal x) const { return layout_.PositionInRow(row, x); }

    // What the layout asks of the view.
    double WrapWidth() const override;
    std::size_t ShownRows() const override { return static_cast<std::size_t>(VisibleRows()); }
    std::size_t ShownFromLine() const override { return top_.line; }
    std::size_t CaretLine() const override { return document_.LineOf(caret_); }
    void WantIdleTime() override { scanTimer_.start(0, this); }

    std::size_t Snap(std::size_t position) const;
    std::size_t NextPosition(std::size_t position) const;
    std::size_t PreviousPosition(std::size_t position) const;
    std::size_t NextWord(std::size_t position) const;
    std::size_t PreviousWord(std::size_t position) const;

    // Moves the caret by the user's hand: extending the selection or not, typing ended.
    void MoveCaret(std::size_t position, bool extend);
    void EnsureCaretVisible();
    void ScrollRows(int rows);
    void SyncScrollBars();
    BarSetting VerticalSetting() const;
    BarSetting HorizontalSetting() const;
    // While the idle count refines the rows, the scroll bars follow only where they would look
    // different, and at most a few times a second; once it ends, exactly.
    void SyncScrollBarsWhileCounting();
    // Brings scroll bars left behind by the count up to date, before the user acts on them.
    void CatchUpScrollBars();
    struct SliceClock {
        qint64 started = 0; // on the idle clock, which decides when the slice ends
        QElapsedTimer wall; // what the slice really took, for the observer
        qint64 cpuStart = 0;
    };
    static SliceClock StartIdleSlice();
    void EndIdleSlice(const SliceClock& clock, std::size_t bytes);
    // The document's news.
    void Changed(const ByteDocument::Change& change) override;
    void StepEnded() override;
    void AboutToRemove(std::size_t position, std::size_t count) noexcept override {
        CaptureAnyRemoval(position, count);
    }
    void FollowChange(const ByteDocument::Change& change);
    void RecountAfterFailure();
    // Brings caret, selection and the top row in line with the text after changes.
    void Settle();
    void OfferSelection();
    void RemoveSelection(ByteDocument::Entry entry);
    // The keys and the commands they run, in ByteViewKeys.cpp.
    struct Keys;
    void InsertTyped(const QString& text);
    void StartDrag();
    // One slice of the layout's idle work: counting rows with wrap, measuring widths without.
    void ScanRows();
    void ScanWidths();

    void PaintRows(QPainter& painter);
    void PaintPreedit(QPainter& painter);
    void PaintCarets(QPainter& painter);

    ByteDocument& document_;
    PaneLayout layout_;
    std::size_t anchor_ = 0;
    std::size_t caret_ = 0;
    // Where up and down keep the caret: its x when it last moved sideways.
    qreal goalX_ = -1;

    PaneFont paneFont_;

    Row top_;
    int xOffset_ = 0;
    QBasicTimer scanTimer_;
    bool syncing_ = false;
    // Changes of the document the view has yet to settle caret, selection and top row after: a
    // conversion's million changes are shown when its step ends.
    bool changedInStep_ = false;
    // When the scroll bars last followed the count (on the idle clock; -1: not yet), and
    // whether they lag behind it.
    qint64 countSyncAt_ = -1;
    bool barsBehind_ = false;
    // Whether the last idle slice did nothing but bring the scroll bars up to the count.
    bool syncedAlone_ = false;
    std::function<void(const IdleSlice&)> sliceObserver_;

    PaneAnnouncer announcer_{*this};

    CaretBlink caretBlink_;
    Composition composition_;
    MouseGesture mouse_;

    // Last, so that the view stops hearing of the document before any of the above goes.
    ByteDocument::Subscription subscription_;
};
