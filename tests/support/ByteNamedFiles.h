#pragma once

// Files whose names are bytes that need not be UTF-8, made, read and listed with the system's
// own calls: Qt's file classes would turn such a name into another one on the way.

#include <QTest>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

inline void PutNamedFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, path.c_str());
    QCOMPARE(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::close(fd);
}

// Everything fd gives until its end (a pipe: until every writer has closed it); false in ok when a
// read failed.
inline std::string ReadToEnd(int fd, bool* ok = nullptr) {
    std::string bytes;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, std::size_t(got));
    if (ok != nullptr) *ok = got == 0;
    return bytes;
}

// The file's bytes, or a marker no test expects when it cannot be read.
inline std::string NamedFileContent(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return "<unreadable>";
    bool ok = false;
    std::string bytes = ReadToEnd(fd, &ok);
    ::close(fd);
    return ok ? bytes : "<unreadable>";
}

// Every name in `folder`, hidden ones included, as bytes and sorted.
inline std::vector<std::string> FolderListing(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return {"<no folder>"};
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// A name's bytes readable in a failure report: printable ASCII as it is, the rest as \xNN.
inline std::string Printable(const std::string& bytes) {
    std::string shown;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    return shown;
}

// Removes what a test made in `folder` (files, FIFOs, empty folders), which Qt's recursive
// removal would look for under other names and leave behind.
inline void EmptyFolder(const std::string& folder) {
    for (const std::string& name : FolderListing(folder)) {
        const std::string path = folder + '/' + name;
        if (::unlink(path.c_str()) != 0) ::rmdir(path.c_str());
    }
}
