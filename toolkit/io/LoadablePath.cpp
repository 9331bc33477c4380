#include "LoadablePath.h"

#include "FileNames.h"

#include <string>
#include <sys/stat.h>

PathTarget WhatPathNames(const QString& path) {
    // Asked with the name's own bytes: Qt's file information would ask about a different name
    // when they are no UTF-8. A name holding a NUL byte names no file; the system would read it
    // only up to the NUL, as another name.
    const std::string bytes = FileNameBytes(path);
    struct stat entry {};
    if (bytes.find('\0') != std::string::npos || ::stat(bytes.c_str(), &entry) != 0)
        return PathTarget::Nothing;
    return S_ISDIR(entry.st_mode) ? PathTarget::Folder : PathTarget::File;
}

bool NamesLoadableFile(const QString& path) {
    return WhatPathNames(path) == PathTarget::File;
}
