#pragma once

#include "ByteDocument.h"
#include "CaretBlink.h"
#include "Composition.h"
#include "MouseGesture.h"
#include "PaneAnnouncer.h"
#include "RowCounts.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPoint>
#include <QRawFont>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QMenu;
class QMimeData;

// An editable view of a byte document, each byte shown as its Windows-1252 character. Every byte
// has one width from a table of 256 for the font, so laying out a line is a sum over its bytes,
// and only the lines on screen are ever laid out. Positions are byte offsets; the caret never
// stands between the CR and the LF of a break.
class ByteView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit ByteView(QWidget* owner = nullptr);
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

    bool WordWrap() const { return wordWrap_; }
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
    std::size_t TopLine() const { return topLine_; }
    // Whether the line's screen rows are kept wrapped, for the tests of the bounded row cache.
    bool RowsCached(std::size_t line) const;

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
    // Keeps the bytes every removal of the document takes out, undo and redo too, just before.
    void CaptureEveryRemoval();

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
    struct Row {
        std::size_t line = 0;
        std::size_t index = 0; // within the line
        bool operator<(const Row& other) const {
            return line != other.line ? line < other.line : index < other.index;
        }
        bool operator==(const Row& other) const = default;
    };

    void MeasureFont();
    qreal Advance(unsigned char byte, qreal x) const;
    // The row starts of a line wrapped so far: a line of millions of rows is wrapped as far as
    // it is shown, and the rest in idle time.
    struct WrappedRows {
        std::vector<std::size_t> starts;
        bool complete = false; // wrapped to the line's end
    };
    // The line's rows wrapped at least beyond row index and beyond position, or whole.
    const WrappedRows& RowsThrough(std::size_t line, std::size_t index,
                                   std::size_t position = std::string::npos) const;
    // All rows of the line.
    const std::vector<std::size_t>& Rows(std::size_t line) const;
    void TrimRows() const;
    bool IsLastRow(Row row) const;
    struct Rewrap {
        const WrappedRows& old; // the rows before the edit
        std::size_t editEnd;    // where the inserted bytes end
        std::size_t delta;      // added to positions behind the edit, modulo 2^64
    };
    // Wraps on from the last of starts until the line ends (true) or the starts reach both
    // beyond rowLimit rows and beyond positionLimit.
    bool WrapRows(std::size_t line, std::vector<std::size_t>& starts, const Rewrap* rewrap,
                  std::size_t rowLimit = std::string::npos,
                  std::size_t positionLimit = std::string::npos) const;
    void KeepRowsAcross(const ByteDocument::Change& change, std::size_t first, std::size_t last);
    WrappedRows RowsAfterEdit(std::size_t line, const WrappedRows& old,
                              const ByteDocument::Change& change) const;
    // Wraps a slice more of the line left unfinished; true once it is whole.
    bool FinishLine();
    std::size_t RowStart(Row row) const;
    std::size_t RowEnd(Row row) const;
    Row RowOf(std::size_t position) const;
    bool NextRow(Row& row) const;
    bool PreviousRow(Row& row) const;
    Row LastTop() const;
    int VisibleRows() const;
    qreal XOf(std::size_t position) const; // from the start of its row
    std::size_t PositionInRow(Row row, qreal x) const;
    qreal LineWidth(std::size_t line) const;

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
    bool EndRowsAtHand() const;
    // Brings scroll bars left behind by the count up to date, before the user acts on them.
    void CatchUpScrollBars();
    struct SliceClock {
        qint64 started = 0; // on the idle clock, which decides when the slice ends
        QElapsedTimer wall; // what the slice really took, for the observer
        qint64 cpuStart = 0;
    };
    static SliceClock StartIdleSlice();
    void EndIdleSlice(const SliceClock& clock, std::size_t bytes);
    void OnDocumentChanged(const ByteDocument::Change& change);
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
    void ScanWidths();

    // Screen rows with wrap on: exact for lines wrapped so far, estimated for the others from
    // the bytes per row measured so far, so a text of millions of lines is scrollable at once.
    void ResetRowCounts();
    void NoteLineRows(std::size_t line, std::size_t rows) const;
    void MarkLinesUnwrapped(std::size_t first, std::size_t last);
    std::size_t LineBytes(std::size_t line) const;
    // The bytes of lines first..end-1, breaks included.
    std::size_t LineBytes(std::size_t first, std::size_t end) const;
    double BytesPerRow() const;
    double EstimatedRows(std::size_t line) const;
    double RowsBefore(std::size_t line) const;
    double TotalRows() const;
    Row RowAtValue(double value) const;
    void FlushPendingSubstitutions();
    void ScanRows();
    bool FitsOneRow(std::size_t line) const;

    ByteDocument document_;
    std::size_t anchor_ = 0;
    std::size_t caret_ = 0;
    bool wordWrap_ = true;
    // Where up and down keep the caret: its x when it last moved sideways.
    qreal goalX_ = -1;

    QRawFont rawFont_;
    std::array<quint32, 256> glyphs_{};
    std::array<qreal, 256> advances_{};
    qreal widestAdvance_ = 0;
    int lineHeight_ = 1;
    qreal ascent_ = 0;
    qreal tabStop_ = 80;

    Row top_;
    std::size_t topLine_ = 0;
    int xOffset_ = 0;
    // The widest line seen, for the horizontal scroll bar without wrap: the lines on screen and
    // those an idle scan has measured so far.
    qreal widest_ = 0;
    std::size_t scanLine_ = 0;
    QBasicTimer scanTimer_;
    bool syncing_ = false;
    // Without wrap, how far the idle scan has measured into a line too long for one slice.
    std::size_t scanOffset_ = 0;
    qreal scanWidth_ = 0;
    // When the scroll bars last followed the count (on the idle clock; -1: not yet), and
    // whether they lag behind it.
    qint64 countSyncAt_ = -1;
    bool barsBehind_ = false;
    // Whether the last idle slice did nothing but bring the scroll bars up to the count.
    bool syncedAlone_ = false;
    std::function<void(const IdleSlice&)> sliceObserver_;

    mutable std::unordered_map<std::size_t, WrappedRows> rows_;
    // A line wrapped only partly whose rows are counted in idle time, a slice at a time.
    mutable std::size_t unfinishedLine_ = std::string::npos;

    // Rows of each line once wrapped (0: not yet), with their sums for the scroll bar.
    mutable RowCounts lineRows_;
    int wrapWidth_ = -1;
    // Substituted bytes (a conversion's) not yet counted: their lines are wrapped anew at once.
    std::size_t substitutedFrom_ = std::string::npos;
    std::size_t substitutedTo_ = 0;
    // Changes inside a document step (a conversion's million lines) are shown when it ends.
    bool changedInStep_ = false;
    std::size_t changesInStep_ = 0;

    PaneAnnouncer announcer_{*this};

    CaretBlink caretBlink_;
    Composition composition_;
    MouseGesture mouse_;
};
