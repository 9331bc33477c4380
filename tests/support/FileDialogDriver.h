#pragma once

// Playing the user's part on Qt's own file dialog: typing a name, choosing a filter, confirming,
// and reading back what the dialog shows. The dialog's widgets are found by the object names Qt
// gives them.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

// Gives the keyboard to `widget` in its active window, as a user clicking into it would.
inline void Focus(QWidget* widget) {
    widget->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(widget->window()));
    widget->setFocus();
    QTRY_VERIFY(widget->hasFocus());
}

inline QLineEdit* NameEdit(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>("fileNameEdit");
}

inline QComboBox* FilterCombo(QFileDialog* dialog) {
    return dialog->findChild<QComboBox*>("fileTypeCombo");
}

inline QStringList FilterCaptions(QFileDialog* dialog) {
    QStringList captions;
    for (int i = 0; i < FilterCombo(dialog)->count(); ++i)
        captions << FilterCombo(dialog)->itemText(i);
    return captions;
}

// The files (not folders) the dialog's list shows right now, sorted.
inline QStringList ListedFiles(QFileDialog* dialog) {
    auto* view = dialog->findChild<QListView*>("listView");
    QStringList names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex item = view->model()->index(row, 0, root);
        if (!QFileInfo(item.data(QFileSystemModel::FilePathRole).toString()).isDir())
            names << item.data().toString();
    }
    names.sort();
    return names;
}

// Replaces the name field's text by `name`, typed key by key over the selected old text. Never
// emptied on the way: the dialog takes an empty name for its folder and selects that in its list,
// and whether the next key takes the selection back depends on when the name's completion list
// pops up.
inline void TypeName(QFileDialog* dialog, const QString& name) {
    QLineEdit* edit = NameEdit(dialog);
    Focus(edit);
    edit->selectAll();
    QTest::keyClicks(edit, name);
}

// Clicks "Öffnen" or "Speichern", whichever the dialog offers.
inline void Confirm(QFileDialog* dialog) {
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    QPushButton* accept =
        buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                        : QDialogButtonBox::Open);
    QTest::mouseClick(accept, Qt::LeftButton);
}

// The files of the dialog's folder that its chosen filter lets through, sorted.
inline QStringList FilesTheFilterAdmits(QFileDialog* dialog) {
    // The full filter, patterns and all, which the dialog shows only by its caption.
    const QString filter = dialog->nameFilters().value(FilterCombo(dialog)->currentIndex());
    const qsizetype open = filter.lastIndexOf(u'(');
    const QStringList patterns =
        filter.mid(open + 1, filter.lastIndexOf(u')') - open - 1).split(u' ', Qt::SkipEmptyParts);
    // Without QDir::CaseSensitive, as the dialog matches.
    QStringList names = dialog->directory().entryList(patterns, QDir::Files);
    names.sort();
    return names;
}

// Picks a filter choice with the arrow keys, the way the dialog hears of a user's choice, and
// waits until the list shows what the choice lets through, as a user looks at the list before
// going on: the dialog filters its list a moment later, and a name typed meanwhile meets a list
// in the middle of being rebuilt.
inline void ChooseFilter(QFileDialog* dialog, int index) {
    QComboBox* combo = FilterCombo(dialog);
    Focus(combo);
    while (combo->currentIndex() != index) {
        const int before = combo->currentIndex();
        QTest::keyClick(combo, before < index ? Qt::Key_Down : Qt::Key_Up);
        QVERIFY(combo->currentIndex() != before);
    }
    QTRY_COMPARE(ListedFiles(dialog), FilesTheFilterAdmits(dialog));
}
