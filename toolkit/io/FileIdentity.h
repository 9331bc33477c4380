#pragma once

#include <QString>

#include <cstdint>

// What tells whether the file behind a name is still the one the program read or wrote: the
// file itself (device and inode; a program that saves by renaming a new file over the name makes
// another one), its size and the time of its last change to the nanosecond. Another program
// that appends, rewrites, touches or replaces the file changes at least one of them.
struct FileIdentity {
    bool exists = false; // false also when the name cannot be looked up at all
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at path as it is now, asked with the name's own bytes and behind any
// symbolic link, as loading and saving reach it.
FileIdentity IdentityOf(const QString& path);
