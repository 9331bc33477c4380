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

    QString LineText(int index) const;
    void CheckIndex(int index) const;
    void ApplyPending();
    // Around a replacement of the whole text: pending lines are dropped, and an open update's edit
    // block is closed and opened again on the new text.
    void Suspend();
    void Resume();

    TMemo& memo_;
    int updateDepth_ = 0;
    // Holds the one edit block of an update while it is open.
    std::unique_ptr<QTextCursor> editCursor_;
    // Lines written during an update, ascending by index, not yet in the pane.
    std::vector<std::pair<int, QString>> pending_;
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

    // The most bytes of document text the pane holds.
    static constexpr std::size_t Capacity = std::size_t{64} * 1024 * 1024;

    // The clipboard format that carries the exact bytes beside the Unicode plain text.
    static const char* const BytesMimeType;

    explicit TMemo(QWidget* owner = nullptr);
    ~TMemo() override;

    std::string Text() const;
    // Replaces the whole text (line breaks made CR LF); throws when it exceeds Capacity, leaving
    // the pane unchanged.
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
    void Clear();
    void CopyToClipboard();
    // Inserts the clipboard's text at the caret in place of the selection; throws when the
    // result would exceed Capacity, leaving the pane unchanged.
    void PasteFromClipboard();

    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle style);
    bool WordWrap() const;
    void SetWordWrap(bool wrap);
    bool WantReturns() const { return wantReturns_; }
    void SetWantReturns(bool want) { wantReturns_ = want; }

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    friend class TStrings;

    // Writes the Puts of an open update into the pane, so every view sees them.
    void Flush() const;
    int BytePosition(int documentPosition) const;
    int DocumentPosition(int bytePosition) const;
    // Whether the text stays within Capacity when added bytes replace the selection.
    bool FitsInCapacity(std::size_t added) const;
    void InsertBytes(std::string_view bytes);

    std::unique_ptr<TStrings> lines_;
    TScrollStyle scrollBars_ = ssNone;
    bool wantReturns_ = true;
};
