#include "DroppedFile.h"

#include "Exception.h"
#include "FileNames.h"
#include "LoadablePath.h"
#include "Messages.h"
#include "RunGuarded.h"

#include <QByteArray>
#include <QDropEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QSysInfo>

#include <string_view>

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
    if (!url.isLocalFile() || !NamesThisMachine(url)) throw Exception(Msg::OnlyLocalFiles);
    // The path's percent escapes are the name's bytes (%FC%DF from a Latin-1 file manager, %8E
    // from a DOS disk); QUrl::toLocalFile would read them as UTF-8 and lose those that are not.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString path = FileNameFromBytes(std::string_view(bytes.constData(), bytes.size()));
    // A NUL byte ends a name for the system, which would take it for a different file.
    if (!path.startsWith(u'/') || bytes.contains('\0')) throw Exception(Msg::OnlyLocalFiles);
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
