#include "DroppedFile.h"

#include "Exception.h"
#include "LoadablePath.h"
#include "Messages.h"
#include "RunGuarded.h"

#include <QDir>
#include <QDropEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QSysInfo>

namespace {

// A file URL may name its host; only this machine's names mean a file here. Any other host
// would turn into a path of this machine that merely starts with the host's name.
bool NamesThisMachine(const QUrl& url) {
    const QString host = url.host();
    return host.isEmpty() || host.compare(u"localhost", Qt::CaseInsensitive) == 0 ||
           host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

} // namespace

bool CarriesFileNames(const QMimeData* data) {
    return data != nullptr && data->hasUrls();
}

void AcceptFileDrag(QDropEvent& event) {
    if (event.possibleActions() & Qt::CopyAction) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.ignore();
    }
}

QString DroppedFile(const QList<QUrl>& urls) {
    if (urls.size() > 1) throw Exception(Msg::OneFileAtATime);
    const QUrl url = urls.isEmpty() ? QUrl() : urls.front();
    QUrl local = url;
    local.setHost(QString());
    const QString path = local.toLocalFile();
    if (!url.isLocalFile() || !NamesThisMachine(url) || !QDir::isAbsolutePath(path))
        throw Exception(Msg::OnlyLocalFiles);
    if (WhatPathNames(path) == PathTarget::Folder) throw Exception(Msg::NoFolder);
    return path;
}

void TakeFileDrop(QDropEvent& event, QObject& receiver,
                  const std::function<void(const QString&)>& load) {
    AcceptFileDrag(event);
    if (!event.isAccepted()) return;
    // The data belongs to the drag and ends with it: the names are taken now, the file later.
    const QList<QUrl> urls = event.mimeData()->urls();
    QMetaObject::invokeMethod(
        &receiver, [urls, load] { RunGuarded([&] { load(DroppedFile(urls)); }); },
        Qt::QueuedConnection);
}
