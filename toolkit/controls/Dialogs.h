#pragma once

#include <QObject>
#include <QString>

// The open and save file dialogs of a form. Both are non-visual components owned by the form;
// the form reader writes their settings through the Q_PROPERTYs below, and a command shows them
// with Execute(). They keep the chosen file and filter choice between uses, so the next Execute()
// starts where the user left off.
class TFileDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(int FilterIndex READ FilterIndex WRITE SetFilterIndex)
    Q_PROPERTY(TOpenOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(QString DefaultExt READ DefaultExt WRITE SetDefaultExt)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)

public:
    // Only the options this program's dialogs can honour. Without ofFileMustExist and
    // ofOverwritePrompt the dialogs accept any name and leave those checks to the command.
    enum TOpenOption {
        ofHideReadOnly = 0x01,    // no read-only check box (Qt's own dialog never shows one)
        ofEnableSizing = 0x02,    // the dialog can be resized
        ofOverwritePrompt = 0x04, // the save dialog itself asks before replacing a file
        ofFileMustExist = 0x08,   // only existing files can be chosen
    };
    Q_DECLARE_FLAGS(TOpenOptions, TOpenOption)
    Q_FLAG(TOpenOptions)

    // "Caption|patterns|Caption|patterns..."; patterns separated by ';', e.g. "*.txt; *.doc".
    QString Filter() const { return filter_; }
    void SetFilter(const QString& filter) { filter_ = filter; }

    // 1-based number of the filter choice the dialog starts with; updated to the choice in use
    // when the user confirms. Out-of-range values start on the first choice.
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int index) { filterIndex_ = index; }

    TOpenOptions Options() const { return options_; }
    void SetOptions(TOpenOptions options) { options_ = options; }

    // Extension for typed names without one; a leading "*" and "." are ignored, so "*.txt",
    // ".txt" and "txt" all mean ".txt".
    QString DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const QString& extension) { defaultExt_ = extension; }

    // Full path of the file chosen last; proposed (folder and name) when the dialog opens.
    QString FileName() const { return fileName_; }
    void SetFileName(const QString& fileName) { fileName_ = fileName; }

    // Shows the dialog modally over the main window. True when the user confirmed a file; then
    // FileName holds its full path and FilterIndex the filter choice. False on cancel, and
    // nothing changes.
    bool Execute();

protected:
    enum class Kind { Open, Save };
    TFileDialog(Kind kind, QObject* owner);

private:
    QString WithDefaultExtension(const QString& chosen) const;

    Kind kind_;
    QString filter_;
    int filterIndex_ = 1;
    TOpenOptions options_ = TOpenOptions(ofHideReadOnly) | ofEnableSizing;
    QString defaultExt_;
    QString fileName_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TFileDialog::TOpenOptions)

// Picks a file to read. A typed name without extension that names no file, while the same name
// with DefaultExt does, is taken with DefaultExt; otherwise the name is returned as typed.
class TOpenDialog : public TFileDialog {
    Q_OBJECT

public:
    explicit TOpenDialog(QObject* owner = nullptr);
};

// Picks a file to write. A name without any extension gets DefaultExt appended, unless a file of
// exactly that name exists (then that file is meant, as with DOS names like LIESMICH).
class TSaveDialog : public TFileDialog {
    Q_OBJECT

public:
    explicit TSaveDialog(QObject* owner = nullptr);
};

// Which answer Enter gives in a yes/no question.
enum class DefaultAnswer { Yes, No };

// Asks a yes/no question in a message box centred on the screen: warning icon, caption, text,
// buttons "&Ja" and "&Nein" (Escape), the one `answer` names the default (Enter). True only when
// the user chose "&Ja"; "&Nein", Escape and closing the box answer false.
bool AskYesNoWarning(const QString& caption, const QString& text,
                     DefaultAnswer answer = DefaultAnswer::Yes);
