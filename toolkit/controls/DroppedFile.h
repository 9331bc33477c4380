#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class QDropEvent;
class QMimeData;
class QObject;

// Files dropped from a file manager onto a window that loads them. A file manager drags a URL
// list (text/uri-list), mostly with the names as plain text beside it; such a drag is taken as a
// file to load, never as text to insert.

// Whether the drag carries file names rather than text.
bool CarriesFileNames(const QMimeData* data);

// Accepts a drag of file names as a copy, so that its drop arrives: loading only reads the file,
// and a source told that its data was moved would delete the original. A drag that offers no
// copy is refused.
void AcceptFileDrag(QDropEvent& event);

// The path of the one local file the URLs name. Throws Exception when they name several, one
// that is not on this machine, or a folder.
QString DroppedFile(const QList<QUrl>& urls);

// Takes the drop of file names onto `receiver`: accepts it and, once the drop has ended, calls
// `load` with the file, or shows in the error box why there is none. The source waits for the
// drop to end, so nothing slow or modal runs before that.
void TakeFileDrop(QDropEvent& event, QObject& receiver,
                  const std::function<void(const QString&)>& load);
