#pragma once

// What a message box showed the user, noted while it is up so that the test can check it
// once the box has been answered and is gone.

#include <QAbstractButton>
#include <QMessageBox>
#include <QStringList>

struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons; // their captions, sorted
    bool onlyOk = false;
};

inline BoxSeen Look(QMessageBox* box) {
    BoxSeen seen{box->windowTitle(), box->text(), box->icon(), {}, false};
    for (QAbstractButton* button : box->buttons())
        seen.buttons << button->text();
    seen.buttons.sort();
    seen.onlyOk = box->buttons().size() == 1 && box->standardButtons() == QMessageBox::Ok;
    return seen;
}
