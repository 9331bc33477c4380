#include "Dialogs.h"

#include "ErrorBox.h"
#include "LoadablePath.h"
#include "MemoryReserve.h"
#include "Messages.h"
#include "ScreenSync.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTreeView>
#include <QWidget>

#include <new>
#include <utility>

namespace {

// The address space a file dialog may take while it is up: its thread's stack and heap, its
// window, the folder's entries and pictures, with room to spare.
constexpr std::size_t DialogRoom = std::size_t{64} << 20;

struct FilterChoice {
    QString caption;
    QStringList patterns;
};

// "Caption|*.a; *.b|Caption|*.*" -> one choice per caption. "*.*" means every file here, also
// names without a dot, so it becomes "*".
QList<FilterChoice> ParseFilter(const QString& filter) {
    QList<FilterChoice> choices;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        FilterChoice choice{parts[i].trimmed(), {}};
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            if (!trimmed.isEmpty())
                choice.patterns << (trimmed == u"*.*" ? QStringLiteral("*") : trimmed);
        }
        if (choice.patterns.isEmpty()) choice.patterns << QStringLiteral("*");
        choices << choice;
    }
    return choices;
}

QString NameFilterOf(const FilterChoice& choice) {
    return choice.caption + QStringLiteral(" (") + choice.patterns.join(u' ') + u')';
}

QString BareExtension(QString extension) {
    while (extension.startsWith(u'*') || extension.startsWith(u'.'))
        extension.remove(0, 1);
    return extension;
}

// Qt's file system model writes sizes and dates in the language of the system's locale, while
// everything else in the dialog follows the program's German one. This view of the model writes
// those two columns anew from the model's raw data in the program's locale; sorting, selection
// and everything else still come from the model itself.
class ProgramLocaleFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    static constexpr int SizeColumn = 1;
    static constexpr int TypeColumn = 2;
    static constexpr int DateColumn = 3;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        // Folders have no size; the model leaves that cell empty.
        if (index.column() == SizeColumn && !files->isDir(source))
            return QLocale().formattedDataSize(files->size(source));
        if (index.column() == DateColumn)
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

// Qt's file dialog with sizes and dates in the program's locale, and the detail view's size,
// type and date columns wide enough for their German headers and entries. Qt sizes them for
// English texts ("mp3Folder"), which cuts "Verzeichnis" and longer file types. Columns only
// grow, so a width the user chose for more room is kept; where they grow past the view, the
// dialog grows with them as far as the screen allows, so no column hides behind the scroll bar.
class ProgramLocaleFileDialog : public QFileDialog {
public:
    explicit ProgramLocaleFileDialog(QWidget* parent) : QFileDialog(parent) {
        setOption(QFileDialog::DontUseNativeDialog);
        auto* columns = new ProgramLocaleFileColumns(this);
        setProxyModel(columns);
        // Entries arrive from a background scan, often after the dialog is shown.
        if (auto* files = qobject_cast<QFileSystemModel*>(columns->sourceModel()))
            connect(files, &QFileSystemModel::directoryLoaded, this, [this] {
                if (FitDetailColumns()) MakeRoomForColumns();
            });
    }

protected:
    void showEvent(QShowEvent* event) override {
        QFileDialog::showEvent(event);
        FitDetailColumns();
        MakeRoomForColumns();
    }

private:
    QTreeView* DetailView() const { return findChild<QTreeView*>(QStringLiteral("treeView")); }

    // True when a column had to grow.
    bool FitDetailColumns() {
        QTreeView* view = DetailView();
        if (view == nullptr) return false;
        QHeaderView* header = view->header();
        bool widened = false;
        for (int column :
             {ProgramLocaleFileColumns::SizeColumn, ProgramLocaleFileColumns::TypeColumn,
              ProgramLocaleFileColumns::DateColumn}) {
            const int needed =
                qMax(header->sectionSizeHint(column),
                     static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column));
            if (header->sectionSize(column) < needed) {
                header->resizeSection(column, needed);
                widened = true;
            }
        }
        return widened;
    }

    void MakeRoomForColumns() {
        QTreeView* view = DetailView();
        QScreen* screen = this->screen();
        if (view == nullptr || !view->isVisible() || !isVisible() || screen == nullptr) return;
        const int missing = view->header()->length() - view->viewport()->width();
        if (missing <= 0) return;
        const QRect available = screen->availableGeometry();
        const int frameWidth = frameGeometry().width() - width();
        QRect placed = geometry();
        const int centre = placed.center().x();
        placed.setWidth(qMin(placed.width() + missing, available.width() - frameWidth));
        placed.moveLeft(centre - placed.width() / 2);
        placed.moveRight(qMin(placed.right(), available.right() - frameWidth / 2));
        placed.moveLeft(qMax(placed.left(), available.left() + frameWidth / 2));
        setGeometry(placed);
    }
};

// A dialog answered with OK is followed by the command it asked for, which may keep the program
// busy for a while: the dialog must be gone from the screen first, and the windows it covered
// drawn again, rather than after the command. Its window is taken away and the windows left are
// painted at once, and the window system has done both before the command starts.
void LeaveScreen(QWidget& dialog) {
    dialog.hide();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != &dialog && window->isVisible()) window->repaint();
    WaitForWindowSystem();
}

// Qt's dialog reads the names it lists and returns as UTF-8, with U+FFFD for each byte that is
// none, so a proposed name such as brief\xFF.txt would come back as the name of another file
// (brief\xEF\xBF\xBD.txt), or of none. The proposal is put into the name field as it is, and
// when the user confirms it unchanged, the answer is that name with its own bytes in the folder
// the dialog shows: the proposal itself where that is the proposed folder. A name the user types
// or picks from the list is taken as the dialog gives it.
class ProposedName {
public:
    ProposedName() = default;
    ProposedName(QLineEdit* field, QString path)
        : field_(field), path_(std::move(path)), name_(QFileInfo(path_).fileName()),
          folder_(QFileInfo(path_).absolutePath()) {}

    // The file the user confirmed: Qt's answer, unless the name field still holds the proposal.
    QString Chosen(const QFileDialog& dialog) const {
        if (field_ == nullptr || field_->text() != name_)
            return dialog.selectedFiles().constFirst();
        // A folder whose own name is no UTF-8 Qt cannot open; it shows another one instead.
        const QString shown = dialog.directory().absolutePath();
        return shown == folder_ ? path_ : QDir(shown).filePath(name_);
    }

private:
    QLineEdit* field_ = nullptr;
    QString path_;
    QString name_;
    QString folder_;
};

ProposedName Propose(QFileDialog& dialog, const QString& path) {
    if (path.isEmpty()) return {};
    const QFileInfo proposed(path);
    dialog.setDirectory(proposed.absolutePath());
    dialog.selectFile(proposed.fileName());
    // selectFile writes the name as the dialog's file list reads it, where that finds one, and
    // selects that entry, which later writes it into the name field again. The field gets the
    // name itself, without the dialog hearing of it, and the list no selection.
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (field == nullptr || list == nullptr || list->selectionModel() == nullptr) return {};
    {
        const QSignalBlocker quiet(field);
        field->setText(proposed.fileName());
    }
    list->selectionModel()->clear();
    return {field, path};
}

} // namespace

TFileDialog::TFileDialog(Kind kind, QObject* owner) : QObject(owner), kind_(kind) {}

TOpenDialog::TOpenDialog(QObject* owner) : TFileDialog(Kind::Open, owner) {}

TSaveDialog::TSaveDialog(QObject* owner) : TFileDialog(Kind::Save, owner) {}

// A name without extension that names an existing file (DOS names like LIESMICH, or the
// proposed file itself) means that file. Otherwise the save dialog appends the default
// extension; the open dialog takes the name with it only if that names a file ("brief" for
// brief.txt), and else keeps the name as typed, so a missing file ends the command silently.
QString TFileDialog::WithDefaultExtension(const QString& chosen) const {
    const QString extension = BareExtension(defaultExt_);
    const QFileInfo typed(chosen);
    // Asked with the name's own bytes, so a DOS name such as LIES\x8E counts as existing.
    if (extension.isEmpty() || typed.fileName().contains(u'.') ||
        WhatPathNames(chosen) != PathTarget::Nothing)
        return chosen;
    const QString withExtension = chosen + u'.' + extension;
    if (kind_ == Kind::Save || NamesLoadableFile(withExtension)) return withExtension;
    return chosen;
}

bool TFileDialog::Execute() {
    // Qt's dialog cannot be taken back once building it ran out of memory halfway (it starts a
    // thread that lists the folder, and Qt does not survive every failed allocation); without
    // room for all of it, the command ends before it starts, with nothing changed.
    if (!memory_reserve::Available(DialogRoom)) throw std::bad_alloc();
    ProgramLocaleFileDialog dialog(DialogParent());
    // Only the captions are shown; the patterns are an implementation detail of the choice.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // DOS programs write upper-case names: "*.txt" must list README.TXT too.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setAcceptMode(kind_ == Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(options_.testFlag(ofFileMustExist) ? QFileDialog::ExistingFile
                                                          : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options_.testFlag(ofOverwritePrompt));
    dialog.setSizeGripEnabled(options_.testFlag(ofEnableSizing));

    const QList<FilterChoice> choices = ParseFilter(filter_);
    QStringList nameFilters;
    for (const FilterChoice& choice : choices)
        nameFilters << NameFilterOf(choice);
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        const int index =
            filterIndex_ >= 1 && filterIndex_ <= nameFilters.size() ? filterIndex_ : 1;
        dialog.selectNameFilter(nameFilters[index - 1]);
    }

    // The proposed name goes in after the filter: choosing a filter in a save dialog rewrites
    // the extension of the name already typed.
    const ProposedName proposal = Propose(dialog, fileName_);

    if (!options_.testFlag(ofEnableSizing)) dialog.setFixedSize(dialog.sizeHint());

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;

    fileName_ = WithDefaultExtension(proposal.Chosen(dialog));
    // Qt reports the choice by its full filter or, with details hidden, by its caption.
    const QString used = dialog.selectedNameFilter();
    for (qsizetype i = 0; i < choices.size(); ++i)
        if (used == nameFilters[i] || used == choices[i].caption) filterIndex_ = int(i) + 1;
    LeaveScreen(dialog);
    return true;
}

namespace {

// Centres itself on the screen once Qt has laid it out; a parent would otherwise pull it over
// the parent window.
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
};

} // namespace

bool AskYesNoWarning(const QString& caption, const QString& text, DefaultAnswer answer) {
    CentredMessageBox box(DialogParent());
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    QPushButton* yes = box.addButton(QString::fromUtf8(Msg::YesButton), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QString::fromUtf8(Msg::NoButton), QMessageBox::NoRole);
    box.setDefaultButton(answer == DefaultAnswer::Yes ? yes : no);
    box.setEscapeButton(no);
    box.exec();
    if (box.clickedButton() != yes) return false;
    LeaveScreen(box);
    return true;
}

// The classes of this unit that form resources may name.
#include "FormStandardClasses.h"

void RegisterDialogClasses(ClassTable& classes) {
    classes.Register<TOpenDialog>(QStringLiteral("TOpenDialog"));
    classes.Register<TSaveDialog>(QStringLiteral("TSaveDialog"));
}
