#pragma once

#include "Buttons.h"
#include "Dialogs.h"
#include "FileIdentity.h"
#include "Form.h"
#include "Memo.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// The program's one window: the text pane and the buttons that convert, copy, paste, load and
// save its text. Its controls come from the form resource ":/forms/DosToWin.form".
class TForm1 : public TForm {
    Q_OBJECT

public:
    explicit TForm1(QWidget* owner = nullptr);

    TMemo* Memo1;
    TButton* AsciiAnsiBtn;
    TButton* AnsiAsciiBtn;
    TBitBtn* PasteBtn;
    TBitBtn* BitBtn1;
    TBitBtn* LoadBtn;
    TBitBtn* ExitBtn;
    TBitBtn* SaveBtn;
    TOpenDialog* OpenDialog1;
    TSaveDialog* SaveDialog1;

    Q_INVOKABLE void AsciiAnsiBtnClick(TObject* Sender);
    Q_INVOKABLE void AnsiAsciiBtnClick(TObject* Sender);
    Q_INVOKABLE void BitBtn1Click(TObject* Sender);
    Q_INVOKABLE void PasteBtnClick(TObject* Sender);
    Q_INVOKABLE void LoadBtnClick(TObject* Sender);
    Q_INVOKABLE void SaveBtnClick(TObject* Sender);

    // Loads the file at path as "Text laden" does once its dialog is confirmed, and makes it the
    // file both dialogs propose. A name that names nothing to load ends silently.
    void LoadFile(const QString& path);

private:
    // The file whose text the pane holds, as it was when it was loaded or last saved there: a
    // save over it that finds it otherwise asks first. Empty while the pane holds no file's
    // text (nothing loaded, or the last load failed).
    struct LoadedFile {
        QString path;
        FileIdentity identity;
    };
    std::optional<LoadedFile> loaded_;

    // Whether the user wants the pane's text written to path, asked where a file is in the way.
    bool MayWriteTo(const QString& path) const;

    // Runs the pane's whole text through `convert`, as one undo step, and puts the caret at the
    // start.
    void ConvertText(const PairRewriting& convert);
};

extern TForm1* Form1;
