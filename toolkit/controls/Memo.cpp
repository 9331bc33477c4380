#include "Memo.h"

#include "CodepageText.h"
#include "DroppedFile.h"
#include "Exception.h"
#include "LineBreaks.h"
#include "Messages.h"
#include "RunGuarded.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>

const char* const TMemo::BytesMimeType = "text/plain;charset=windows-1252";

namespace {

// Whether every break is already CR LF, as in a file written by this program: then the text is
// taken as it is, without a normalised copy.
bool AllBreaksCrLf(std::string_view text) {
    std::size_t lineFeeds = 0;
    for (std::size_t lf = text.find('\n'); lf != std::string_view::npos;
         lf = text.find('\n', lf + 1)) {
        if (lf == 0 || text[lf - 1] != '\r') return false;
        ++lineFeeds;
    }
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r')) == lineFeeds;
}

[[noreturn]] void ThrowCapacityExceeded() {
    throw Exception(Msg::OverCapacity);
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

} // namespace

// ---------------------------------------------------------------------------------------------
// TStrings

int TStrings::Count() const {
    const ByteDocument& document = memo_.Document();
    const std::size_t lines = document.LineCount();
    const bool finalLineEmpty = document.LineStart(lines - 1) == document.Size();
    return static_cast<int>(lines - (finalLineEmpty ? 1 : 0));
}

void TStrings::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) throw Exception(Msg::ListIndexOutOfBounds(index));
}

std::string TStrings::Get(int index) const {
    CheckIndex(index);
    const ByteDocument& document = memo_.Document();
    const auto line = static_cast<std::size_t>(index);
    const std::size_t start = document.LineStart(line);
    return document.Bytes(start, document.LineEnd(line) - start);
}

void TStrings::Put(int index, std::string_view line) {
    CheckIndex(index);
    ByteDocument& document = memo_.Document();
    const auto number = static_cast<std::size_t>(index);
    const std::size_t start = document.LineStart(number);
    const std::size_t end = document.LineEnd(number);
    // Two scans for one byte each: find_first_of would look up every byte in the set.
    const bool breaks =
        line.find('\n') != std::string_view::npos || line.find('\r') != std::string_view::npos;
    std::string normalized;
    if (breaks) {
        normalized = NormalizeLineBreaks(line);
        line = normalized;
    }
    if (!memo_.Fits(start, end, line)) ThrowCapacityExceeded();
    memo_.CaptureRemoval(start, end - start);
    // A conversion changes bytes but never a length: those Puts are written in place, and the
    // history keeps only the bytes that differ. An unchanged line changes nothing at all.
    if (!breaks && line.size() == end - start) {
        document.Overwrite(start, line);
        return;
    }
    document.Replace(start, end - start, line);
}

void TStrings::BeginUpdate() {
    if (updateDepth_++ == 0) memo_.Document().BeginStep();
}

void TStrings::EndUpdate() {
    if (updateDepth_ == 0) return;
    if (--updateDepth_ == 0) memo_.Document().EndStep();
}

// ---------------------------------------------------------------------------------------------
// TMemo

TMemo::TMemo(QWidget* owner) : TMemo(std::make_unique<ByteDocument>(), owner) {}

TMemo::TMemo(std::unique_ptr<ByteDocument> document, QWidget* owner)
    : ByteView(*document, owner), document_(std::move(document)), lines_(new TStrings(*this)) {
    SetWordWrap(true);
    SetScrollBars(ssNone);
}

TMemo::~TMemo() = default;

bool TMemo::Fits(std::size_t from, std::size_t to, std::string_view bytes) const {
    const std::size_t kept = TextLength() - (to - from);
    return bytes.size() <= maxBytes_ && kept <= maxBytes_ - bytes.size();
}

void TMemo::SetText(std::string_view text) {
    // Far beyond the capacity the text is not even normalised.
    if (text.size() > maxBytes_) ThrowCapacityExceeded();
    if (AllBreaksCrLf(text)) {
        ReplaceDocument(text);
        return;
    }
    const std::string normalized = NormalizeLineBreaks(text);
    if (normalized.size() > maxBytes_) ThrowCapacityExceeded();
    ReplaceDocument(normalized);
}

void TMemo::SetText(NormalizedText&& text) {
    if (text.bytes.size() > maxBytes_) ThrowCapacityExceeded();
    ByteDocument& document = Document();
    if (text.bytes.empty() && document.Size() == 0) return; // no step that changes nothing
    CaptureRemoval(0, document.Size());
    document.SetText(std::move(text.bytes), std::move(text.lineStarts));
    // Within an update, the Puts that follow are a step of their own.
    document.SplitStep();
    ResetView();
}

void TMemo::ReplaceDocument(std::string_view normalized) {
    ByteDocument& document = Document();
    if (normalized.empty() && document.Size() == 0) return; // no step that changes nothing
    CaptureRemoval(0, document.Size());
    document.Replace(0, document.Size(), normalized);
    // Within an update, the Puts that follow are a step of their own.
    document.SplitStep();
    ResetView();
}

int TMemo::SelStart() const {
    return static_cast<int>(SelectionStart());
}

int TMemo::SelLength() const {
    return static_cast<int>(SelectionEnd() - SelectionStart());
}

void TMemo::SetSelStart(int position) {
    Document().EndTyping();
    const auto at = static_cast<std::size_t>(std::max(0, position));
    SetSelection(at, at);
}

void TMemo::SetSelLength(int length) {
    Document().EndTyping();
    const long long start = SelStart();
    const long long end = std::clamp(start + length, 0LL, static_cast<long long>(TextLength()));
    SetSelection(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
}

void TMemo::SelectAll() {
    selectAll();
}

void TMemo::Clear() {
    ReplaceDocument({});
}

void TMemo::CopyToClipboard() {
    // Like the built-in copy, an empty selection leaves the clipboard as it is.
    if (!HasSelection()) return;
    QApplication::clipboard()->setMimeData(createMimeDataFromSelection());
}

bool TMemo::PasteFromClipboard() {
    const QMimeData* source = QApplication::clipboard()->mimeData();
    if (source == nullptr || !canInsertFromMimeData(source)) return false;
    InsertBytes(BytesOf(*source));
    return true;
}

void TMemo::InsertBytes(std::string_view bytes) {
    const std::string normalized = NormalizeLineBreaks(bytes);
    if (!Fits(SelectionStart(), SelectionEnd(), normalized)) ThrowCapacityExceeded();
    ReplaceSelection(normalized);
}

void TMemo::SetScrollBars(TScrollStyle style) {
    scrollBars_ = style;
    const bool horizontal = style == ssHorizontal || style == ssBoth;
    const bool vertical = style == ssVertical || style == ssBoth;
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// Copy, cut, drag and the X11 selection all take their data from here: the exact bytes beside
// the Unicode text.
QMimeData* TMemo::createMimeDataFromSelection() const {
    const std::string bytes = SelectedBytes();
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
        ByteView::dragEnterEvent(event);
}

void TMemo::dragMoveEvent(QDragMoveEvent* event) {
    if (CarriesFileNames(event->mimeData()))
        AcceptFileDrag(*event);
    else
        ByteView::dragMoveEvent(event);
}

void TMemo::dropEvent(QDropEvent* event) {
    if (!CarriesFileNames(event->mimeData())) {
        ByteView::dropEvent(event);
        return;
    }
    TakeFileDrop(*event, *this, [this](const QString& path) { emit FileDropped(path); });
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Without WantReturns Enter belongs to the window (its default button); Ctrl+Enter still
    // breaks the line.
    if (enter && !wantReturns_ && !(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    ByteView::keyPressEvent(event);
}

// The classes of this unit that form resources may name.
#include "FormStandardClasses.h"

void RegisterMemoClasses(ClassTable& classes) {
    classes.Register<TMemo>(QStringLiteral("TMemo"));
}
