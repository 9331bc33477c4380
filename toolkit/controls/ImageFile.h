#pragma once

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>

// Reads a picture as the format its suffix names, and only so. Asked to guess, Qt asks every
// image plugin installed whether it can read the file, loading each one on the way to the
// window's first paint; the program's pictures are all of formats Qt reads itself.
inline QImage ReadImageFile(const QString& path) {
    QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
