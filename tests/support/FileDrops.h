#pragma once

// Drops onto a window as another program (a file manager) makes them.

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

// Drags `data` from another program over `target` and drops it there.
inline void DropOn(QWidget* target, const QMimeData& data) {
    const QPoint at = target->rect().center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction); // never a move: the source keeps its file
}

// What a file manager drags: the URL list and the names as text beside it.
inline void FileManagerData(QMimeData& data, const QList<QUrl>& urls) {
    data.setUrls(urls);
    QStringList names;
    for (const QUrl& url : urls)
        names << url.toString();
    data.setText(names.join(u'\n'));
}
