#include "Memo.h"

// First cut: the interface only; the implementation follows.
const char* const TMemo::BytesMimeType = "text/plain;charset=windows-1252";

TStrings::TStrings(TMemo& memo) : memo_(memo) {}
int TStrings::Count() const {
    return 0;
}
std::string TStrings::Get(int) const {
    return {};
}
void TStrings::Put(int, std::string_view) {}
void TStrings::BeginUpdate() {
    ++updateDepth_;
}
void TStrings::EndUpdate() {
    --updateDepth_;
}

TMemo::TMemo(QWidget* owner) : QPlainTextEdit(owner), lines_(new TStrings(*this)) {
    setTabChangesFocus(true);
}
TMemo::~TMemo() = default;
std::string TMemo::Text() const {
    return {};
}
void TMemo::SetText(std::string_view) {}
std::size_t TMemo::TextLength() const {
    return 0;
}
int TMemo::SelStart() const {
    return 0;
}
void TMemo::SetSelStart(int) {}
int TMemo::SelLength() const {
    return 0;
}
void TMemo::SetSelLength(int) {}
void TMemo::SelectAll() {
    selectAll();
}
void TMemo::Clear() {
    clear();
}
void TMemo::CopyToClipboard() {}
void TMemo::PasteFromClipboard() {}
void TMemo::SetScrollBars(TScrollStyle style) {
    scrollBars_ = style;
}
bool TMemo::WordWrap() const {
    return lineWrapMode() != NoWrap;
}
void TMemo::SetWordWrap(bool wrap) {
    setLineWrapMode(wrap ? WidgetWidth : NoWrap);
}
QMimeData* TMemo::createMimeDataFromSelection() const {
    return QPlainTextEdit::createMimeDataFromSelection();
}
bool TMemo::canInsertFromMimeData(const QMimeData* source) const {
    return QPlainTextEdit::canInsertFromMimeData(source);
}
void TMemo::insertFromMimeData(const QMimeData* source) {
    QPlainTextEdit::insertFromMimeData(source);
}
void TMemo::keyPressEvent(QKeyEvent* event) {
    QPlainTextEdit::keyPressEvent(event);
}
void TMemo::inputMethodEvent(QInputMethodEvent* event) {
    QPlainTextEdit::inputMethodEvent(event);
}
