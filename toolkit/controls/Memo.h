#pragma once

#include "ByteView.h"
#include "LineBreaks.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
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

    // Puts between BeginUpdate and EndUpdate (which may nest) become one edit: one undo step.
    void BeginUpdate();
    void EndUpdate();

private:
    friend class TMemo;
    explicit TStrings(TMemo& memo) : memo_(memo) {}

    void CheckIndex(int index) const;

    TMemo& memo_;
    int updateDepth_ = 0;
};

// The multi-line text pane. Its text is a byte string with CR LF line breaks, shown as each
// byte's Windows-1252 character. Every byte except CR and LF survives the text, the line list,
// the clipboard and drag and drop unchanged.
class TMemo : public ByteView {
    Q_OBJECT
    Q_PROPERTY(TScrollStyle ScrollBars READ ScrollBars WRITE SetScrollBars)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool WantReturns READ WantReturns WRITE SetWantReturns)

public:
    enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
    Q_ENUM(TScrollStyle)

    // What the pane holds at most, in bytes with line breaks as their two. A line costs the
    // pane 8 bytes in its index and nothing on screen unless shown, so there is no limit on
    // lines or their length; text beyond this is refused.
    static constexpr std::size_t Capacity = std::size_t{1} << 30;

    // The clipboard format that carries the exact bytes beside the Unicode plain text.
    static const char* const BytesMimeType;

    explicit TMemo(QWidget* owner = nullptr);
    ~TMemo() override;

    // The capacity this pane enforces: Capacity, unless set lower (tests show its boundary
    // without a gigabyte of text).
    std::size_t MaxBytes() const { return maxBytes_; }
    void SetMaxBytes(std::size_t bytes) { maxBytes_ = bytes; }

    std::string Text() const { return Document().Text(); }
    // The same bytes without a copy, in order, valid until the pane next changes: for saving.
    std::vector<std::string_view> TextPieces() const { return Document().Pieces(); }
    // The same in one piece, for which a text edited in many places is first copied into one.
    std::string_view TextView() { return Document().View(); }
    // Replaces the whole text (line breaks made CR LF) in one undo step and puts the caret at the
    // start; throws Exception when it exceeds the capacity, leaving the pane unchanged.
    void SetText(std::string_view text);
    // The same for a text just read and normalised, taken over without a copy.
    void SetText(NormalizedText&& text);
    std::size_t TextLength() const { return Document().Size(); }
    // Rewrites every byte of the text through a rewrite between two disjoint sets of paired
    // bytes, a conversion between code pages, where they lie, in one undo step that keeps only
    // which bytes changed, and shows the result once. Running out of memory midway throws
    // std::bad_alloc and leaves the pane as it was.
    void TranslateBytes(const PairRewriting& rewriting) {
        // A screen reader is told the text that went; a text too long to tell is announced whole.
        CaptureRemoval(0, Document().Size());
        Document().Translate(rewriting);
    }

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

    bool IsUndoAvailable() const { return Document().CanUndo(); }
    // Forgets the undo history: what the pane holds now is where it starts.
    void ClearUndo() { Document().ClearHistory(); }

    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle style);
    bool WordWrap() const { return ByteView::WordWrap(); }
    void SetWordWrap(bool wrap) { ByteView::SetWordWrap(wrap); }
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
    bool Fits(std::size_t from, std::size_t to, std::string_view bytes) const override;
    // A drag of file names is taken whole, wherever it is dropped: no drop caret, no URL text.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TStrings;

    // The view is the first base (moc needs it so) and is built before the memo's members: the
    // document is made first and handed to both.
    TMemo(std::unique_ptr<ByteDocument> document, QWidget* owner);

    void InsertBytes(std::string_view bytes);
    // Replaces the whole text by normalised bytes in one step, the caret at the start.
    void ReplaceDocument(std::string_view normalized);

    // The memo's text; the view and any other client follow it.
    std::unique_ptr<ByteDocument> document_;
    std::unique_ptr<TStrings> lines_;
    std::size_t maxBytes_ = Capacity;
    TScrollStyle scrollBars_ = ssNone;
    bool wantReturns_ = true;
};
