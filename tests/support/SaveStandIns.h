#pragma once

// What the tests of an interrupted or failing save share: the users of a shared file by number,
// how a child that ends itself within the save exits, and the file systems the seams stand for.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

// The owner and group of a colleague's shared file; no account needs to exist for them.
inline constexpr uid_t Colleague = 47110;
inline constexpr gid_t Team = 47110;

// How a child that ended itself within the save exits.
inline constexpr int EndedWithinSave = 86;

inline const QString WriteFailed = QStringLiteral("Stream-Write-Fehler");

inline QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// Stands for a file system without unnamed files: the temporary file and the backup are made
// under names of their own.
inline int NoUnnamedFiles(const char*) {
    errno = EOPNOTSUPP;
    return -1;
}

// Stands for the disk of a copy-on-write file system running full: overwriting needs new
// blocks there, so the first write of the new text gets half its bytes in and the next fails.
inline ssize_t FullHalfway(int fd, const void* bytes, size_t count, off_t offset) {
    static bool halfDone = false;
    if (halfDone || count < 2) {
        errno = ENOSPC;
        return -1;
    }
    halfDone = true;
    return ::pwrite(fd, bytes, count / 2, offset);
}
