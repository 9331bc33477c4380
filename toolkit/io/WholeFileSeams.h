#pragma once

// Points where the tests step into WriteFileBytes: a file system without fallocate is rare on a
// test machine, and a temporary file lives too briefly to be looked at from outside. The
// program itself never changes these.

#include <sys/types.h>

namespace detail {

enum class TempFileStage {
    Created,      // just created, still empty
    BeforeRename, // complete, with its final owner, mode and attributes
};

struct Seams {
    // Reserves length bytes from offset; 0 or -1 with errno set, like fallocate.
    int (*reserveSpace)(int fd, off_t offset, off_t length);
    // Told where the temporary file of a save stands; null when nobody listens.
    void (*tempFileReached)(TempFileStage stage, const char* tempPath);
};

Seams& WholeFileSeams();

} // namespace detail
