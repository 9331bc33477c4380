#pragma once

// Exact bytes: test texts as byte arrays, what a test puts on disk and what a command left there.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTest>

#include <string>
#include <sys/stat.h>

inline QByteArray Bytes(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

// The file's bytes, or a marker no test expects when it cannot be read.
inline QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline void PutFile(const QString& path, const QByteArray& bytes, mode_t mode = 0644) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Everything in `folder`, hidden and temporary files included, by name.
inline QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
