#include "LoadablePath.h"

#include <QFileInfo>

PathTarget WhatPathNames(const QString& path) {
    const QFileInfo entry(path);
    if (!entry.exists()) return PathTarget::Nothing;
    return entry.isDir() ? PathTarget::Folder : PathTarget::File;
}

bool NamesLoadableFile(const QString& path) {
    return WhatPathNames(path) == PathTarget::File;
}
