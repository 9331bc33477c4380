#include "Memo.h"

#include "Application.h"
#include "Codepage.h"
#include "DroppedFile.h"
#include "Exception.h"
#include "LineBreaks.h"

#include <QAbstractUndoItem>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>
#include <utility>

const char* const TMemo::BytesMimeType = "text/plain;charset=windows-1252";

namespace {

// QTextDocument keeps every character of Windows-1252 as it is, control characters and NUL
// included; only its line breaks differ: one block separator per break in the document, CR LF in
// every byte view.
constexpr char16_t kBlockSeparator = 0x2029;

// Beyond this many lines between two changed ones, the next is looked up rather than stepped to.
constexpr int kFarLines = 1024;

[[noreturn]] void ThrowCapacityExceeded() {
    throw Exception("Text überschreitet Memo-Kapazität");
}

// Bytes with CR LF breaks -> document characters with '\n' breaks (which QTextCursor turns into
// blocks).
QString ToPane(std::string_view normalized) {
    QString text(static_cast<qsizetype>(normalized.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const char* in = normalized.data();
    const char* const end = in + normalized.size();
    for (; in != end; ++in) {
        const unsigned char byte = static_cast<unsigned char>(*in);
        if (byte == '\r' && in + 1 != end && in[1] == '\n')
            continue; // the LF that follows stands for the whole break
        *out++ = Win1252ToUnicodeChar(byte);
    }
    text.truncate(out - reinterpret_cast<char16_t*>(text.data()));
    return text;
}

// Document characters (block separators between lines) -> bytes with CR LF breaks.
std::string FromPane(QStringView text) {
    const char16_t* in = text.utf16();
    const char16_t* const end = in + text.size();
    const auto breaks = std::count(in, end, kBlockSeparator);
    std::string bytes(static_cast<std::size_t>(text.size() + breaks), '\0');
    char* out = bytes.data();
    while (in != end) {
        const char16_t unit = *in++;
        if (unit == kBlockSeparator) {
            *out++ = '\r';
            *out++ = '\n';
            continue;
        }
        // Only characters of the code page enter the pane; a surrogate pair would still be one
        // character and so one '?'.
        if (unit >= 0xD800 && unit < 0xDC00 && in != end && *in >= 0xDC00 && *in < 0xE000) ++in;
        *out++ = UnicodeToWin1252Char(unit);
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return bytes;
}

// Text typed or dropped into the pane as the pane will hold it: characters the code page cannot
// hold become '?', line breaks of any kind become one break each.
QString ToPaneChars(QStringView text) {
    return ToPane(NormalizeLineBreaks(UnicodeToWin1252(text)));
}

bool AllWin1252(QStringView text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return IsWin1252Char(c.unicode()); });
}

// The bytes a clipboard or drag source offers: the exact bytes when it carries them, else its
// Unicode plain text through the code page.
std::string BytesOf(const QMimeData& source) {
    if (source.hasFormat(TMemo::BytesMimeType)) {
        const QByteArray bytes = source.data(TMemo::BytesMimeType);
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    return UnicodeToWin1252(source.text());
}

// Qt joins a character typed right where an edit block last inserted text to that block's undo
// step, so one Ctrl+Z would take back the typing together with a whole conversion or paste. The
// pane's own edits therefore end their block with this item, which joins no other command.
class TStepEnd final : public QAbstractUndoItem {
public:
    void undo() override {}
    void redo() override {}
};

// Opens an edit block of the pane's own; the result goes to EndOwnEdit.
int BeginOwnEdit(QTextCursor& cursor) {
    const int commandsBefore = cursor.document()->availableUndoSteps(); // grows with each command
    cursor.beginEditBlock();
    return commandsBefore;
}

// A block that recorded nothing gets no end item: it must stay no undo step at all.
void EndOwnEdit(QTextCursor& cursor, int commandsBefore) {
    QTextDocument& document = *cursor.document();
    if (document.availableUndoSteps() != commandsBefore) document.appendUndoItem(new TStepEnd);
    cursor.endEditBlock();
}

class TOwnEditBlock {
public:
    explicit TOwnEditBlock(QTextCursor& cursor)
        : cursor_(cursor), commandsBefore_(BeginOwnEdit(cursor)) {}
    ~TOwnEditBlock() { EndOwnEdit(cursor_, commandsBefore_); }
    TOwnEditBlock(const TOwnEditBlock&) = delete;
    TOwnEditBlock& operator=(const TOwnEditBlock&) = delete;

private:
    QTextCursor& cursor_;
    const int commandsBefore_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// TStrings

TStrings::TStrings(TMemo& memo) : memo_(memo) {}

int TStrings::Count() const {
    if (count_ < 0) {
        const QTextDocument& document = *memo_.document();
        const bool finalLineEmpty = document.lastBlock().length() == 1;
        count_ = document.blockCount() - (finalLineEmpty ? 1 : 0);
    }
    return count_;
}

void TStrings::Forget() const {
    count_ = -1;
    readIndex_ = -1;
    readText_.clear();
    if (!lineStarts_.empty()) {
        snapshot_ = QString();
        lineStarts_ = std::vector<int>();
        // Reading the whole text again after every change would make an update quadratic.
        if (updateDepth_ > 0) snapshotUsable_ = false;
    }
}

void TStrings::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw Exception("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
}

const TStrings::PendingLine* TStrings::FindPending(int index) const {
    if (pending_.empty() || pending_.back().index < index) return nullptr;
    const auto found =
        std::lower_bound(pending_.begin(), pending_.end(), index,
                         [](const PendingLine& line, int i) { return line.index < i; });
    return found != pending_.end() && found->index == index ? &*found : nullptr;
}

TStrings::PendingLine* TStrings::FindPending(int index) {
    return const_cast<PendingLine*>(std::as_const(*this).FindPending(index));
}

std::string_view TStrings::BytesOf(const PendingLine& line) const {
    return std::string_view(pendingBytes_).substr(line.offset, line.length);
}

QStringView TStrings::PaneLine(int index) const {
    if (updateDepth_ > 0 && snapshotUsable_) {
        if (lineStarts_.empty()) {
            snapshot_ = memo_.document()->toRawText();
            lineStarts_.push_back(0);
            for (qsizetype i = 0; i < snapshot_.size(); ++i)
                if (snapshot_.at(i).unicode() == kBlockSeparator)
                    lineStarts_.push_back(static_cast<int>(i + 1));
        }
        const int start = lineStarts_[static_cast<std::size_t>(index)];
        const std::size_t next = static_cast<std::size_t>(index) + 1;
        const qsizetype end = next < lineStarts_.size() ? lineStarts_[next] - 1 : snapshot_.size();
        return QStringView(snapshot_).sliced(start, end - start);
    }
    if (readIndex_ != index) {
        readText_ = memo_.document()->findBlockByNumber(index).text();
        readIndex_ = index;
    }
    return readText_;
}

namespace {

// Whether the pane's characters are the line's bytes, without converting the bytes first.
bool SameText(QStringView text, std::string_view bytes) {
    if (text.size() != static_cast<qsizetype>(bytes.size())) return false;
    const char16_t* units = text.utf16();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (units[i] != Win1252ToUnicodeChar(static_cast<unsigned char>(bytes[i]))) return false;
    return true;
}

} // namespace

std::string TStrings::Get(int index) const {
    CheckIndex(index);
    if (const PendingLine* pending = FindPending(index)) return std::string(BytesOf(*pending));
    return UnicodeToWin1252(PaneLine(index));
}

void TStrings::Put(int index, std::string_view line) {
    CheckIndex(index);
    if (line.find_first_of("\r\n") != std::string_view::npos) {
        // New breaks renumber the lines after this one, so everything written so far goes into
        // the pane first.
        ApplyPending();
        const QTextBlock block = memo_.document()->findBlockByNumber(index);
        const std::string normalized = NormalizeLineBreaks(line);
        if (!memo_.Fits(block.position(), block.position() + block.length() - 1,
                        TMemo::ShapeOf(normalized)))
            ThrowCapacityExceeded();
        QTextCursor own(memo_.document());
        QTextCursor& cursor = editCursor_ ? *editCursor_ : own;
        {
            std::optional<TOwnEditBlock> step;
            if (!editCursor_) step.emplace(cursor);
            cursor.setPosition(block.position());
            cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            cursor.insertText(ToPane(normalized));
        }
        Forget();
        return;
    }

    PendingLine* pending = FindPending(index);
    const std::size_t current =
        pending != nullptr ? pending->length : static_cast<std::size_t>(PaneLine(index).size());
    if (pending != nullptr ? BytesOf(*pending) == line : SameText(PaneLine(index), line)) return;
    const auto growth =
        static_cast<std::ptrdiff_t>(line.size()) - static_cast<std::ptrdiff_t>(current);
    const auto bytesAfter =
        static_cast<std::ptrdiff_t>(memo_.DocumentBytes()) + pendingGrowth_ + growth;
    if (line.size() > TMemo::MaxLineLength ||
        bytesAfter > static_cast<std::ptrdiff_t>(TMemo::Capacity))
        ThrowCapacityExceeded();
    pendingGrowth_ += growth;
    const std::size_t offset = pendingBytes_.size();
    pendingBytes_.append(line);
    if (pending != nullptr) {
        pending->offset = offset;
        pending->length = line.size();
    } else {
        const auto at =
            std::lower_bound(pending_.begin(), pending_.end(), index,
                             [](const PendingLine& entry, int i) { return entry.index < i; });
        pending_.insert(at, PendingLine{index, offset, line.size()});
    }
    if (updateDepth_ == 0) ApplyPending();
}

void TStrings::BeginUpdate() {
    if (updateDepth_++ > 0) return;
    snapshotUsable_ = true;
    editCursor_ = std::make_unique<QTextCursor>(memo_.document());
    editCommandsBefore_ = BeginOwnEdit(*editCursor_);
}

void TStrings::EndUpdate() {
    if (updateDepth_ == 0) return;
    if (--updateDepth_ > 0) return;
    ApplyPending();
    EndOwnEdit(*editCursor_, editCommandsBefore_);
    editCursor_.reset();
    Forget();
}

void TStrings::Suspend() {
    pending_.clear();
    pendingBytes_ = std::string();
    pendingGrowth_ = 0;
    Forget();
    if (editCursor_) EndOwnEdit(*editCursor_, editCommandsBefore_);
}

void TStrings::Resume() {
    if (!editCursor_) return;
    editCursor_ = std::make_unique<QTextCursor>(memo_.document());
    editCommandsBefore_ = BeginOwnEdit(*editCursor_);
}

void TStrings::ApplyPending() {
    if (pending_.empty()) return;
    QTextDocument& document = *memo_.document();
    // The user's caret and selection stay where they were (the lines keep their numbers).
    const QTextCursor userCursor = memo_.textCursor();
    const int anchor = userCursor.anchor();
    const int position = userCursor.position();

    QTextCursor own(&document);
    QTextCursor& cursor = editCursor_ ? *editCursor_ : own;
    std::optional<TOwnEditBlock> step;
    if (!editCursor_) step.emplace(cursor);
    // Each changed line is replaced on its own (its break stays untouched, which is far cheaper
    // than replacing blocks). The lines are visited in order, so the next one is found by
    // stepping on from the last rather than by a search from the top.
    QTextBlock block = document.findBlockByNumber(pending_.front().index);
    int line = pending_.front().index;
    int start = block.position();
    cursor.setPosition(start);
    const QTextCharFormat format = cursor.charFormat();
    for (const PendingLine& pending : pending_) {
        if (pending.index - line > kFarLines) {
            block = document.findBlockByNumber(pending.index);
            line = pending.index;
            start = block.position();
        }
        for (; line < pending.index; ++line) {
            start += block.length();
            block = block.next();
        }
        cursor.setPosition(start);
        cursor.setPosition(start + block.length() - 1, QTextCursor::KeepAnchor);
        cursor.insertText(Win1252ToUnicode(BytesOf(pending)), format);
    }
    step.reset();
    pending_.clear();
    pendingBytes_ = std::string();
    pendingGrowth_ = 0;
    Forget();

    const int end = document.characterCount() - 1;
    QTextCursor restored(&document);
    restored.setPosition(std::min(anchor, end));
    restored.setPosition(std::min(position, end), QTextCursor::KeepAnchor);
    memo_.setTextCursor(restored);
}

// ---------------------------------------------------------------------------------------------
// TMemo

TMemo::TMemo(QWidget* owner) : QPlainTextEdit(owner), lines_(new TStrings(*this)) {
    connect(document(), &QTextDocument::contentsChange, this, [this] { lines_->Forget(); });
    // Tab moves the focus on, as in a dialog; the pane never holds a typed tab.
    setTabChangesFocus(true);
    // Wrapping only between words keeps the layout of a long line linear in its length; Qt's
    // default, which also breaks inside a word, searches a whole space-less run for every screen
    // line (a minute for a run of a million bytes). A word wider than the pane runs on beyond
    // its edge instead.
    setWordWrapMode(QTextOption::WordWrap);
    SetWordWrap(true);
    SetScrollBars(ssNone);
}

TMemo::~TMemo() = default;

void TMemo::Flush() const {
    lines_->ApplyPending();
}

std::size_t TMemo::DocumentBytes() const {
    // characterCount() holds one separator per block (the last one included); each break
    // between two blocks is two bytes.
    const QTextDocument& doc = *document();
    return static_cast<std::size_t>(doc.characterCount() + doc.blockCount() - 2);
}

std::size_t TMemo::TextLength() const {
    Flush();
    return DocumentBytes();
}

TMemo::TextShape TMemo::ShapeOf(std::string_view normalized) {
    TextShape shape;
    shape.bytes = normalized.size();
    std::size_t lineStart = 0;
    for (std::size_t lf = normalized.find('\n'); lf != std::string_view::npos;
         lf = normalized.find('\n', lf + 1)) {
        const std::size_t length = lf - 1 - lineStart; // the CR before the LF is the break's
        if (shape.breaks++ == 0) shape.firstLine = length;
        shape.longestLine = std::max(shape.longestLine, length);
        lineStart = lf + 1;
    }
    shape.lastLine = normalized.size() - lineStart;
    if (shape.breaks == 0) shape.firstLine = shape.lastLine;
    shape.longestLine = std::max(shape.longestLine, shape.lastLine);
    return shape;
}

bool TMemo::Fits(int from, int to, const TextShape& inserted) const {
    const QTextDocument& doc = *document();
    const QTextBlock first = doc.findBlock(from);
    const QTextBlock last = doc.findBlock(to);
    const std::size_t removedBytes =
        static_cast<std::size_t>(BytePosition(to) - BytePosition(from));
    const std::size_t keptBytes = DocumentBytes() - removedBytes;
    if (inserted.bytes > Capacity || keptBytes > Capacity - inserted.bytes) return false;
    const std::size_t keptBlocks =
        static_cast<std::size_t>(doc.blockCount() - (last.blockNumber() - first.blockNumber()));
    // The inserted text's first and last lines join what stays of the lines around it.
    const std::size_t before = static_cast<std::size_t>(from - first.position());
    const std::size_t after = static_cast<std::size_t>(last.position() + last.length() - 1 - to);
    // Lines as the line list counts them: every block, less a last one that stays empty after a
    // final break. Both counts are far below overflow, as the bytes are within the capacity.
    const std::size_t lastLineAfter = last != doc.lastBlock()
                                          ? static_cast<std::size_t>(doc.lastBlock().length() - 1)
                                      : inserted.breaks == 0 ? before + inserted.lastLine + after
                                                             : inserted.lastLine + after;
    const std::size_t lines = keptBlocks + inserted.breaks - (lastLineAfter == 0 ? 1 : 0);
    if (lines > MaxLines) return false;
    if (inserted.breaks == 0) return before + inserted.firstLine + after <= MaxLineLength;
    return inserted.longestLine <= MaxLineLength && before + inserted.firstLine <= MaxLineLength &&
           inserted.lastLine + after <= MaxLineLength;
}

bool TMemo::FitsAtSelection(const TextShape& inserted) const {
    const QTextCursor cursor = textCursor();
    return Fits(cursor.selectionStart(), cursor.selectionEnd(), inserted);
}

std::string TMemo::Text() const {
    Flush();
    return FromPane(document()->toRawText());
}

void TMemo::SetText(std::string_view text) {
    // Far beyond the capacity the text is not even normalised.
    if (text.size() > Capacity) ThrowCapacityExceeded();
    const std::string normalized = NormalizeLineBreaks(text);
    if (!Fits(0, document()->characterCount() - 1, ShapeOf(normalized))) ThrowCapacityExceeded();
    ReplaceDocument(ToPane(normalized));
}

void TMemo::ReplaceDocument(const QString& paneText) {
    // Unlike setPlainText, edits keep the undo history: the old text comes back with one undo.
    // The caret must not travel with the new text: a caret where text goes in is carried to its
    // end (its anchor even when it keeps its place), and moving it back from there, or from
    // wherever it stood, makes the view lay out every line on the way. So the old text first
    // becomes one placeholder character, the caret is put before it, the new text goes in after
    // it, and the placeholder goes: the caret ends at the start without ever having moved far.
    if (paneText.isEmpty() && document()->isEmpty()) return; // no step that changes nothing
    lines_->Suspend();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(QStringLiteral(" "));
    cursor.endEditBlock();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    setTextCursor(QTextCursor(document()));
    cursor.joinPreviousEditBlock(); // one undo step with the removal
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(paneText);
    cursor.setPosition(0);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
    lines_->Resume();
    setTextCursor(QTextCursor(document()));
}

int TMemo::BytePosition(int documentPosition) const {
    return documentPosition + document()->findBlock(documentPosition).blockNumber();
}

int TMemo::DocumentPosition(int bytePosition) const {
    const QTextDocument& doc = *document();
    // The block k holding the byte is the last one whose first byte, position + k, is not
    // beyond it.
    int low = 0;
    int high = doc.blockCount() - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (doc.findBlockByNumber(middle).position() + middle <= bytePosition)
            low = middle;
        else
            high = middle - 1;
    }
    const QTextBlock block = doc.findBlockByNumber(low);
    const int offset = std::max(0, bytePosition - block.position() - low);
    // A position inside a CR LF pair means the end of its line.
    return block.position() + std::min(offset, block.length() - 1);
}

int TMemo::SelStart() const {
    Flush();
    return BytePosition(textCursor().selectionStart());
}

int TMemo::SelLength() const {
    Flush();
    const QTextCursor cursor = textCursor();
    return BytePosition(cursor.selectionEnd()) - BytePosition(cursor.selectionStart());
}

void TMemo::SetSelStart(int position) {
    Flush();
    QTextCursor cursor = textCursor();
    cursor.setPosition(DocumentPosition(position));
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TMemo::SetSelLength(int length) {
    Flush();
    const long long start = SelStart();
    const long long end = std::clamp(start + length, 0LL, static_cast<long long>(TextLength()));
    QTextCursor cursor = textCursor();
    cursor.setPosition(DocumentPosition(static_cast<int>(start)));
    cursor.setPosition(DocumentPosition(static_cast<int>(end)), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TMemo::SelectAll() {
    Flush();
    selectAll();
}

void TMemo::Clear() {
    ReplaceDocument(QString());
}

void TMemo::CopyToClipboard() {
    Flush();
    // Like the built-in copy, an empty selection leaves the clipboard as it is.
    if (!textCursor().hasSelection()) return;
    QApplication::clipboard()->setMimeData(createMimeDataFromSelection());
}

bool TMemo::PasteFromClipboard() {
    Flush();
    const QMimeData* source = QApplication::clipboard()->mimeData();
    if (source == nullptr || !canInsertFromMimeData(source)) return false;
    InsertBytes(BytesOf(*source));
    return true;
}

void TMemo::InsertBytes(std::string_view bytes) {
    const std::string normalized = NormalizeLineBreaks(bytes);
    if (!FitsAtSelection(ShapeOf(normalized))) ThrowCapacityExceeded();
    QTextCursor cursor = textCursor();
    {
        const TOwnEditBlock step(cursor);
        cursor.insertText(ToPane(normalized));
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TMemo::SetScrollBars(TScrollStyle style) {
    scrollBars_ = style;
    const bool horizontal = style == ssHorizontal || style == ssBoth;
    const bool vertical = style == ssVertical || style == ssBoth;
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

bool TMemo::WordWrap() const {
    return lineWrapMode() != NoWrap;
}

void TMemo::SetWordWrap(bool wrap) {
    setLineWrapMode(wrap ? WidgetWidth : NoWrap);
}

// Copy, cut, drag and the X11 selection all take their data from here. Qt's own version would
// turn no-break spaces into spaces and breaks into LF; this one carries the exact bytes as well.
QMimeData* TMemo::createMimeDataFromSelection() const {
    const std::string bytes = FromPane(textCursor().selectedText());
    auto* data = new QMimeData;
    data->setText(Win1252ToUnicode(bytes));
    data->setData(BytesMimeType, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return data;
}

bool TMemo::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasFormat(BytesMimeType) || source->hasText();
}

// Paste by keyboard or context menu, drops and middle-click all arrive here, inside Qt's event
// handling, where an exception must not escape.
void TMemo::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !canInsertFromMimeData(source)) return;
    const std::string bytes = BytesOf(*source);
    RunGuarded([&] { InsertBytes(bytes); });
}

void TMemo::dragEnterEvent(QDragEnterEvent* event) {
    if (CarriesFileNames(event->mimeData()))
        AcceptFileDrag(*event);
    else
        QPlainTextEdit::dragEnterEvent(event);
}

void TMemo::dragMoveEvent(QDragMoveEvent* event) {
    if (CarriesFileNames(event->mimeData()))
        AcceptFileDrag(*event);
    else
        QPlainTextEdit::dragMoveEvent(event);
}

void TMemo::dropEvent(QDropEvent* event) {
    if (!CarriesFileNames(event->mimeData())) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    TakeFileDrop(*event, *this, [this](const QString& path) { emit FileDropped(path); });
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !isReadOnly()) {
        // Without WantReturns Enter belongs to the window (its default button); Ctrl+Enter still
        // breaks the line. Shift+Enter makes a real break too, not Qt's soft line separator.
        if (!wantReturns_ && !(event->modifiers() & Qt::ControlModifier)) {
            event->ignore();
            return;
        }
        if (!FitsAtSelection(ShapeOf("\r\n"))) {
            QApplication::beep();
            return;
        }
        QTextCursor cursor = textCursor();
        cursor.insertBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }

    const QString text = event->text();
    const bool inserts = !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == u'\t');
    if (inserts && !isReadOnly()) {
        if (!FitsAtSelection(ShapeOf(UnicodeToWin1252(text)))) {
            QApplication::beep();
            return;
        }
        if (!AllWin1252(text)) {
            QKeyEvent held(event->type(), event->key(), event->modifiers(), ToPaneChars(text),
                           event->isAutoRepeat(), event->count());
            QPlainTextEdit::keyPressEvent(&held);
            event->setAccepted(held.isAccepted());
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    if (!commit.isEmpty() && !isReadOnly()) {
        if (!FitsAtSelection(ShapeOf(NormalizeLineBreaks(UnicodeToWin1252(commit))))) {
            QApplication::beep();
            event->accept();
            return;
        }
        if (!AllWin1252(commit) || commit.contains(u'\r')) {
            QInputMethodEvent held(event->preeditString(), event->attributes());
            held.setCommitString(ToPaneChars(commit), event->replacementStart(),
                                 event->replacementLength());
            QPlainTextEdit::inputMethodEvent(&held);
            event->setAccepted(held.isAccepted());
            return;
        }
    }
    QPlainTextEdit::inputMethodEvent(event);
}
