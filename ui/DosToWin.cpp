#include "DosToWin.h"

#include "UmlautConv.h"
#include "Url.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* owner) : TForm(owner) {
    TClassTable classes = TClassTable::Toolkit();
    classes.Register<TUrl>(QStringLiteral("TUrl"));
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
}

void TForm1::ConvertLines(std::string (*convert)(std::string_view)) {
    TStrings* lines = Memo1->Lines();
    const int count = lines->Count();
    lines->BeginUpdate();
    try {
        for (int i = 0; i < count; ++i)
            lines->Put(i, convert(lines->Get(i)));
    } catch (...) {
        lines->EndUpdate();
        throw;
    }
    lines->EndUpdate();
    Memo1->SetSelStart(0);
    Memo1->SetSelLength(0);
}

void TForm1::AsciiAnsiBtnClick(TObject* /*Sender*/) {
    ConvertLines(DosUmlautsToWin);
}

void TForm1::AnsiAsciiBtnClick(TObject* /*Sender*/) {
    ConvertLines(WinUmlautsToDos);
}

void TForm1::BitBtn1Click(TObject* /*Sender*/) {
    Memo1->SelectAll();
    Memo1->CopyToClipboard();
    Memo1->SetSelStart(0);
    Memo1->SetSelLength(0);
}

void TForm1::PasteBtnClick(TObject* /*Sender*/) {
    // Pasting over the whole text replaces it in one edit: a clipboard text too large for the
    // pane leaves the old text in place instead of an emptied pane, and Ctrl+Z brings it back.
    Memo1->SelectAll();
    Memo1->PasteFromClipboard();
    // Still selected means the clipboard held no text: the pane ends up empty then.
    if (Memo1->SelLength() > 0) Memo1->Clear();
}

// The file commands come next: load a text file into the pane, save the pane into a file.
void TForm1::LoadBtnClick(TObject* /*Sender*/) {}

void TForm1::SaveBtnClick(TObject* /*Sender*/) {}
