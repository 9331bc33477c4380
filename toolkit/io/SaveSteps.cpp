#include "SaveSteps.h"

#include "FileDescriptor.h"
#include "WholeFileSeams.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace detail {

Seams& WholeFileSeams() {
    static Seams seams{
        [](int fd, off_t offset, off_t length) { return ::fallocate(fd, 0, offset, length); },
        nullptr,
        [](const char* folder) { return ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); },
        ::pwrite,
        ::copy_file_range,
        nullptr,
        ::pwritev,
        ::fsync};
    return seams;
}

void StepDone() {
    if (const auto listener = WholeFileSeams().stepDone) listener();
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

bool SyncFile(int fd) {
    if (WholeFileSeams().sync(fd) != 0) return false;
    StepDone();
    return true;
}

void SyncFolder(const std::string& folder) {
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return;
    WholeFileSeams().sync(fd.get());
    StepDone();
}

int OpenUnnamedIn(const std::string& folder) {
    const int fd = WholeFileSeams().openUnnamed(folder.c_str());
    if (fd >= 0) StepDone();
    return fd;
}

bool UnnamedFilesUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

bool GiveName(int fd, const std::string& name) {
    // Through /proc no privilege is needed; AT_EMPTY_PATH is the way where /proc is missing.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    bool named = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (!named && errno == ENOENT)
        named = ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
    if (named) StepDone();
    return named;
}

namespace {

// Writes all bytes from offset on or reports false.
bool WriteAllAt(int fd, std::string_view bytes, off_t offset, WriteCall write) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size(), offset);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        StepDone();
        bytes.remove_prefix(std::size_t(written));
        offset += off_t(written);
    }
    return true;
}

// A copy through our own buffer, where the kernel cannot copy between the two files.
bool CopyThroughBuffer(int from, int to, off_t offset, off_t length) {
    std::vector<char> buffer(std::size_t(std::min<off_t>(length - offset, 1 << 20)));
    while (offset < length) {
        const ssize_t got =
            ::pread(from, buffer.data(),
                    std::min<std::size_t>(buffer.size(), std::size_t(length - offset)), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        if (!WriteAllAt(to, std::string_view(buffer.data(), std::size_t(got)), offset, ::pwrite))
            return false;
        offset += off_t(got);
    }
    return true;
}

} // namespace

bool WritePiecesAt(int fd, TextPieces pieces, std::uint64_t begin, std::uint64_t end,
                   WriteCall write) {
    std::uint64_t pieceStart = 0;
    for (const std::string_view piece : pieces) {
        const std::uint64_t pieceEnd = pieceStart + piece.size();
        const std::uint64_t from = std::max(begin, pieceStart);
        const std::uint64_t to = std::min(end, pieceEnd);
        if (from < to &&
            !WriteAllAt(fd, piece.substr(std::size_t(from - pieceStart), std::size_t(to - from)),
                        off_t(from), write))
            return false;
        pieceStart = pieceEnd;
    }
    return true;
}

bool WriteAllPieces(int fd, TextPieces pieces) {
    // A text edited in many places is kept in pieces of 64 KiB or less; a system call for each
    // would cost nearly as much again as copying the bytes into the file.
    std::vector<iovec> batch;
    batch.reserve(std::min<std::size_t>(pieces.size(), IOV_MAX));
    std::size_t next = 0; // the first piece not yet in the batch
    off_t offset = 0;
    for (;;) {
        for (; next < pieces.size() && batch.size() < IOV_MAX; ++next)
            if (!pieces[next].empty())
                batch.push_back({const_cast<char*>(pieces[next].data()), pieces[next].size()});
        if (batch.empty()) return true;
        const ssize_t written =
            WholeFileSeams().writePieces(fd, batch.data(), int(batch.size()), offset);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        StepDone();
        offset += off_t(written);
        // What went out leaves the batch; a short write leaves the rest of a piece in front.
        std::size_t left = std::size_t(written);
        std::size_t done = 0;
        for (; done < batch.size() && batch[done].iov_len <= left; ++done)
            left -= batch[done].iov_len;
        if (done < batch.size()) {
            batch[done].iov_base = static_cast<char*>(batch[done].iov_base) + left;
            batch[done].iov_len -= left;
        }
        batch.erase(batch.begin(), batch.begin() + std::ptrdiff_t(done));
    }
}

bool CopyBytes(int from, int to, off_t length) {
    // The kernel copies without passing the bytes through us, and shares the blocks where the
    // file system can (btrfs, XFS), so that a copy needs no room there.
    off_t fromOffset = 0;
    off_t toOffset = 0;
    while (fromOffset < length) {
        const std::size_t wanted = std::size_t(std::min<off_t>(length - fromOffset, 1 << 30));
        const ssize_t copied =
            WholeFileSeams().copyRange(from, &fromOffset, to, &toOffset, wanted, 0);
        if (copied > 0) {
            StepDone();
            continue;
        }
        if (copied == 0) return false; // shorter than it said
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
            return CopyThroughBuffer(from, to, fromOffset, length);
        return false;
    }
    return true;
}

} // namespace detail
