#pragma once

// Playing the user's part on Qt's own file dialog: typing a name, choosing a filter, confirming,
// and reading back what the dialog shows. The dialog's widgets are found by the object names Qt
// gives them.

#include <QComboBox>
#include <QDialogButtonBox>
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

// Replaces the name field's text by `name`, typed key by key.
inline void TypeName(QFileDialog* dialog, const QString& name) {
    QLineEdit* edit = NameEdit(dialog);
    Focus(edit);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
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

// Picks a filter choice with the arrow keys, the way the dialog hears of a user's choice.
inline void ChooseFilter(QFileDialog* dialog, int index) {
    QComboBox* combo = FilterCombo(dialog);
    Focus(combo);
    while (combo->currentIndex() != index) {
        const int before = combo->currentIndex();
        QTest::keyClick(combo, before < index ? Qt::Key_Down : Qt::Key_Up);
        QVERIFY(combo->currentIndex() != before);
    }
}
