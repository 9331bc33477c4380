#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <vector>

// Reads a picture as the format its suffix names, and only so. Through Qt's image reader, even
// with the format given, Qt first looks through every image plugin installed, and asked to guess
// it loads each one, all on the way to the window's first paint. The program's pictures are XPM,
// which is C source: its strings are handed to QImage directly, and no plugin is looked at.
inline QImage ReadImageFile(const QString& path) {
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (suffix != "xpm") {
        QImageReader reader(path, suffix);
        reader.setAutoDetectImageFormat(false);
        return reader.read();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray source = file.readAll();
    // The picture's rows are the string literals, in order; an XPM needs no escapes in them.
    std::vector<const char*> rows;
    for (qsizetype at = source.indexOf('"'); at >= 0;) {
        const qsizetype end = source.indexOf('"', at + 1);
        if (end < 0) return {};
        source[end] = '\0';
        rows.push_back(source.constData() + at + 1);
        at = source.indexOf('"', end + 1);
    }
    if (rows.empty()) return {};
    rows.push_back(nullptr);
    return QImage(rows.data());
}
