#pragma once

// Points where the tests step into WriteFileBytes: a file system without fallocate is rare on a
// test machine, a temporary file lives too briefly to be looked at from outside, a file system
// without unnamed files (NFS, many FUSE file systems) is rare on a test machine too, a disk that
// runs full halfway through an overwrite (copy-on-write file systems) cannot be made on demand,
// a system call that writes only part of what it was given (a signal, a 2 GiB text) neither, and
// a crash must be made to strike after each step of a save in turn, and a power loss must be
// told what had reached the disk when it struck. The program itself never changes these.

#include <sys/types.h>
#include <sys/uio.h>

namespace detail {

enum class TempFileStage {
    Created,      // just created, still empty
    BeforeRename, // complete, with its final owner, mode and attributes
};

struct Seams {
    // Reserves length bytes from offset; 0 or -1 with errno set, like fallocate.
    int (*reserveSpace)(int fd, off_t offset, off_t length);
    // Told where the temporary file of a save stands; null when nobody listens. A file that has
    // no name yet is given as /proc/self/fd/N.
    void (*tempFileReached)(TempFileStage stage, const char* tempPath);
    // Opens a file without a name in folder, like open with O_TMPFILE.
    int (*openUnnamed)(const char* folder);
    // Writes the new text into a file that is rewritten in place, like pwrite.
    ssize_t (*overwrite)(int fd, const void* bytes, size_t count, off_t offset);
    // Copies between two files, like copy_file_range: the backup of an in-place save and its
    // way back into the file.
    ssize_t (*copyRange)(int from, off_t* fromOffset, int to, off_t* toOffset, size_t count,
                         unsigned flags);
    // Called after each system call of a save that creates, changes, syncs or removes something
    // on disk; null when nobody listens.
    void (*stepDone)();
    // Writes a new file's text, like pwritev; free to write fewer bytes than asked.
    ssize_t (*writePieces)(int fd, const iovec* pieces, int count, off_t offset);
    // Makes a file's data or a folder's names durable, like fsync; every sync of a save.
    int (*sync)(int fd);
};

Seams& WholeFileSeams();

} // namespace detail
