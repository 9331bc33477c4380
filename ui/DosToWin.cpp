#include "DosToWin.h"

#include "BusyCursor.h"
#include "Exception.h"
#include "FileNames.h"
#include "LineBreaks.h"
#include "LoadablePath.h"
#include "Messages.h"
#include "RunGuarded.h"
#include "UmlautConv.h"
#include "Url.h"
#include "WholeFile.h"

#include <QKeySequence>
#include <QShortcut>

#include <span>
#include <string_view>
#include <vector>

TForm1* Form1 = nullptr;

namespace {

// Whether bytes are the pieces' bytes in order, compared where each piece lies.
bool SameBytes(std::string_view bytes, std::span<const std::string_view> pieces) {
    for (const std::string_view piece : pieces) {
        if (bytes.substr(0, piece.size()) != piece) return false;
        bytes.remove_prefix(piece.size());
    }
    return bytes.empty();
}

} // namespace

TForm1::TForm1(QWidget* owner) : TForm(owner) {
    ClassTable classes = ToolkitClasses();
    RegisterUrlClasses(classes);
    ReadResource(QStringLiteral(":/forms/DosToWin.form"), classes);

    Memo1 = Component<TMemo>(QStringLiteral("Memo1"));
    AsciiAnsiBtn = Component<TButton>(QStringLiteral("AsciiAnsiBtn"));
    AnsiAsciiBtn = Component<TButton>(QStringLiteral("AnsiAsciiBtn"));
    PasteBtn = Component<TBitBtn>(QStringLiteral("PasteBtn"));
    BitBtn1 = Component<TBitBtn>(QStringLiteral("BitBtn1"));
    LoadBtn = Component<TBitBtn>(QStringLiteral("LoadBtn"));
    ExitBtn = Component<TBitBtn>(QStringLiteral("ExitBtn"));
    SaveBtn = Component<TBitBtn>(QStringLiteral("SaveBtn"));
    OpenDialog1 = Component<TOpenDialog>(QStringLiteral("OpenDialog1"));
    SaveDialog1 = Component<TSaveDialog>(QStringLiteral("SaveDialog1"));

    // A file dropped onto the pane or anywhere else on the window is loaded like a chosen one.
    const auto loadDropped = [this](const QString& path) { RunGuarded([&] { LoadFile(path); }); };
    connect(Memo1, &TMemo::FileDropped, this, loadDropped);
    connect(this, &TForm::FileDropped, this, loadDropped);

    // Undo and redo reach the pane wherever the keyboard focus is in the window: after a click on
    // a conversion button the focus is on that button. While the pane has the focus it takes
    // these keys itself, before any shortcut, so each press acts once.
    auto* undo = new QShortcut(this);
    undo->setKey(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo->setContext(Qt::WindowShortcut);
    connect(undo, &QShortcut::activated, Memo1, &TMemo::undo);
    auto* redo = new QShortcut(this);
    redo->setKeys(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    redo->setContext(Qt::WindowShortcut);
    connect(redo, &QShortcut::activated, Memo1, &TMemo::redo);
}

namespace {

// Each direction with the other as its way back, so that the undo step keeps only which bytes
// changed.
constexpr PairRewriting DosToWinPairs{DosUmlauts, WinUmlauts, DosUmlautsToWinMarking,
                                      DosUmlautsToWinMarked, WinUmlautsToDosMarked};
constexpr PairRewriting WinToDosPairs{WinUmlauts, DosUmlauts, WinUmlautsToDosMarking,
                                      WinUmlautsToDosMarked, DosUmlautsToWinMarked};

} // namespace

void TForm1::ConvertText(const PairRewriting& convert) {
    const BusyCursor busy;
    // One pass over the bytes where they lie: the conversion keeps every length and never
    // touches a line break, so it needs neither the line list nor a copy of the text.
    Memo1->TranslateBytes(convert);
    Memo1->SetSelStart(0);
    Memo1->SetSelLength(0);
}

void TForm1::AsciiAnsiBtnClick(TObject* /*Sender*/) {
    ConvertText(DosToWinPairs);
}

void TForm1::AnsiAsciiBtnClick(TObject* /*Sender*/) {
    ConvertText(WinToDosPairs);
}

void TForm1::BitBtn1Click(TObject* /*Sender*/) {
    const BusyCursor busy;
    Memo1->SelectAll();
    Memo1->CopyToClipboard();
    Memo1->SetSelStart(0);
    Memo1->SetSelLength(0);
}

void TForm1::PasteBtnClick(TObject* /*Sender*/) {
    const BusyCursor busy;
    // Pasting over the whole text replaces it in one edit: a clipboard text too large for the
    // pane leaves the old text in place instead of an emptied pane, and Ctrl+Z brings it back.
    Memo1->SelectAll();
    // A clipboard without text empties the pane.
    if (!Memo1->PasteFromClipboard()) Memo1->Clear();
}

void TForm1::LoadBtnClick(TObject* /*Sender*/) {
    if (!OpenDialog1->Execute()) return;
    LoadFile(OpenDialog1->FileName());
}

void TForm1::LoadFile(const QString& path) {
    // Proposed by both dialogs from now on, as after a confirmed open dialog, even when there is
    // nothing to load yet.
    OpenDialog1->SetFileName(AbsoluteFileName(path));
    loaded_.reset();
    if (!NamesLoadableFile(path)) return;
    const BusyCursor busy;
    // Taken before reading, so that whatever another program does to the file from here on
    // shows at the next save.
    const FileIdentity identity = IdentityOf(path);
    // Errors (locked, unreadable, too large) leave the pane as it was: it is only touched once
    // the whole new text is at hand and fits.
    NormalizedText text = ReadFileText(path, Memo1->MaxBytes());
    // The same text again keeps the pane as it is, with its caret and its undo steps; compared
    // with the pane's own bytes, so no copy of a text of up to a gigabyte is made for it.
    if (!SameBytes(text.View(), Memo1->TextPieces())) Memo1->SetText(std::move(text));
    loaded_ = LoadedFile{OpenDialog1->FileName(), identity};
    // A save that was cut off left the old content, or the complete new one, beside the file.
    // The file is loaded as it is; the user decides which text to keep, so the error box says
    // where the other is, and which files of those names are not ours.
    const SaveLeftovers left = InterruptedSaveLeftovers(path);
    if (!left.oldTexts.isEmpty() || !left.newTexts.isEmpty() || !left.foreign.isEmpty())
        throw Exception(Msg::SaveWasInterrupted(OpenDialog1->FileName(), left.oldTexts,
                                                left.newTexts, left.foreign));
}

void TForm1::SaveBtnClick(TObject* /*Sender*/) {
    // The save dialog always proposes the file last chosen for loading, never its own last name.
    SaveDialog1->SetFileName(OpenDialog1->FileName());
    if (!SaveDialog1->Execute()) return;
    const QString path = SaveDialog1->FileName();
    if (!MayWriteTo(path)) return;
    const BusyCursor busy;
    WriteFileBytes(path, Memo1->TextPieces());
    // What was just written is what the next save compares with.
    if (loaded_ && loaded_->path == path) loaded_->identity = IdentityOf(path);
}

bool TForm1::MayWriteTo(const QString& path) const {
    const QString title = QString::fromUtf8(Msg::OverwriteTitle);
    // The loaded file no longer as the pane knows it: overwriting it would lose another
    // program's work without a word, so the question says so, and Enter keeps the file.
    if (loaded_ && loaded_->path == path) {
        const FileIdentity now = IdentityOf(path);
        if (now != loaded_->identity)
            return AskYesNoWarning(title,
                                   now.exists ? Msg::ChangedOnDiskQuestion(path)
                                              : Msg::GoneFromDiskQuestion(path),
                                   DefaultAnswer::No);
    }
    // Only a real file is worth the question; a folder or a FIFO of that name cannot be replaced,
    // and the writer says so.
    return !FileExists(path) || AskYesNoWarning(title, QString::fromUtf8(Msg::OverwriteQuestion));
}
