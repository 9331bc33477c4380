#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMimeData;
class TMemo;

// The line list of a memo. A line is the text between two line breaks; the final empty line after
// a closing break is not counted, so an empty memo has no lines. Lines are byte strings without
// their break.
class TStrings {
public:
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    int Count() const;
    std::string Get(int index) const;
    // Replaces the characters of line index and leaves its line break alone. Breaks inside line
    // become CR LF line breaks of their own. Writing the text a line already has changes nothing.
    void Put(int index, std::string_view line);

    // Puts between BeginUpdate and EndUpdate (which may nest) become one edit: one undo step,
    // applied to the pane when the outermost EndUpdate runs.
    void BeginUpdate();
    void EndUpdate();

private:
    friend class TMemo;
    explicit TStrings(TMemo& memo);

    // A line written during an update and not yet in the pane: its bytes in pendingBytes_.
    struct PendingLine {
        int index;
        std::size_t offset;
        std::size_t length;
    };

    void CheckIndex(int index) const;
    PendingLine* FindPending(int index);
    const PendingLine* FindPending(int index) const;
    std::string_view BytesOf(const PendingLine& line) const;
    // The characters of a line as the pane holds them now; valid until the next call.
    QStringView PaneLine(int index) const;
    void ApplyPending();
    // Called whenever the document changes: what was read from it is stale.
    void Forget() const;
    // Around a replacement of the whole text: pending lines are dropped, and an open update's edit
    // block is closed and opened again on the new text.
    void Suspend();
    void Resume();

    TMemo& memo_;
    int updateDepth_ = 0;
    // Holds the one edit block of an update while it is open.
    std::unique_ptr<QTextCursor> editCursor_;
    // The undo commands recorded before that block opened.
    int editCommandsBefore_ = 0;
    // Lines written during an update, ascending by index.
    std::vector<PendingLine> pending_;
    std::string pendingBytes_;
    // How much the pending lines grow the text, for the capacity check.
    std::ptrdiff_t pendingGrowth_ = 0;

    // A conversion reads every line in turn. Within an update the pane stays as it is until
    // EndUpdate, so its whole text is read once and lines are sliced from it; outside an update
    // the line last read is kept. Both last until the document changes.
    mutable int count_ = -1;
    mutable QString snapshot_;
    mutable std::vector<int> lineStarts_;
    mutable bool snapshotUsable_ = true;
    mutable int readIndex_ = -1;
    mutable QString readText_;
};

// The multi-line text pane. Its document text is a byte string with CR LF line breaks; the pane
// shows each byte as its Windows-1252 character. Every byte except CR and LF survives the text,
// the line list, the clipboard and drag and drop unchanged.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(TScrollStyle ScrollBars READ ScrollBars WRITE SetScrollBars)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool WantReturns READ WantReturns WRITE SetWantReturns)

public:
    enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
    Q_ENUM(TScrollStyle)

    // What the pane holds at most. Its cost grows with the bytes, with the lines (each one is a
    // block of its own, a few microseconds to build) and with the length of each line on screen
    // (laid out whole); within these bounds a text loads in a few seconds and editing a line stays
    // under a second. Text beyond them is refused.
    static constexpr std::size_t Capacity = std::size_t{64} * 1024 * 1024; // bytes
    // Lines as the line list counts them: a final line break ends the last line and starts none.
    static constexpr std::size_t MaxLines = std::size_t{1} << 20;
    static constexpr std::size_t MaxLineLength = std::size_t{1} << 20; // bytes, without the break

    // The extent of a text with CR LF breaks, as the capacity checks need it.
    struct TextShape {
        std::size_t bytes = 0;
        std::size_t breaks = 0;
        std::size_t firstLine = 0; // bytes before the first break
        std::size_t lastLine = 0;  // bytes after the last break
        std::size_t longestLine = 0;
    };
    static TextShape ShapeOf(std::string_view normalized);

    // The clipboard format that carries the exact bytes beside the Unicode plain text.
    static const char* const BytesMimeType;

    explicit TMemo(QWidget* owner = nullptr);
    ~TMemo() override;

    std::string Text() const;
    // Replaces the whole text (line breaks made CR LF) in one undo step and puts the caret at the
    // start; throws Exception when it exceeds the capacity, leaving the pane unchanged.
    void SetText(std::string_view text);
    // The size of Text() in bytes, without building it.
    std::size_t TextLength() const;

    TStrings* Lines() { return lines_.get(); }
    const TStrings* Lines() const { return lines_.get(); }

    // Selection in byte positions of Text(): a line break counts as its two bytes.
    int SelStart() const;
    // Puts the caret at position (nothing selected) and scrolls it into view.
    void SetSelStart(int position);
    int SelLength() const;
    // Selects length bytes from SelStart() on.
    void SetSelLength(int length);
    void SelectAll();
    // Empties the pane in one undo step.
    void Clear();
    void CopyToClipboard();
    // Inserts the clipboard's text at the caret in place of the selection; throws Exception when
    // the result would exceed the capacity, leaving the pane unchanged. False when the clipboard
    // offers no text: then nothing changes.
    bool PasteFromClipboard();

    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle style);
    bool WordWrap() const;
    void SetWordWrap(bool wrap);
    bool WantReturns() const { return wantReturns_; }
    void SetWantReturns(bool want) { wantReturns_ = want; }

signals:
    // One local file was dropped onto the pane; the pane's text is left to the window. A drop of
    // names that cannot be loaded (several, a folder, not local) shows why in the error box.
    void FileDropped(const QString& path);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    // A drag of file names is taken whole, wherever it is dropped: no drop caret, no URL text.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    friend class TStrings;

    // Writes the Puts of an open update into the pane, so every view sees them.
    void Flush() const;
    int BytePosition(int documentPosition) const;
    int DocumentPosition(int bytePosition) const;
    // Bytes of the document as it stands, pending Puts aside.
    std::size_t DocumentBytes() const;
    // Whether the text stays within the capacity when a text of this shape replaces the
    // document characters from..to (positions inside the document).
    bool Fits(int from, int to, const TextShape& inserted) const;
    bool FitsAtSelection(const TextShape& inserted) const;
    void InsertBytes(std::string_view bytes);
    // Replaces the whole document by these characters in one edit, the caret at the start.
    void ReplaceDocument(const QString& paneText);

    std::unique_ptr<TStrings> lines_;
    TScrollStyle scrollBars_ = ssNone;
    bool wantReturns_ = true;
};
