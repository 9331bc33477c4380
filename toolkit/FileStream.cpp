#include "FileStream.h"

#include "Exception.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void ThrowCannotOpen(const QString& path) {
    throw Exception(QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(path).toStdString());
}

[[noreturn]] void ThrowCannotCreate(const QString& path) {
    throw Exception(QStringLiteral("Datei %1 kann nicht erstellt werden").arg(path).toStdString());
}

[[noreturn]] void ThrowWriteFailed() {
    throw Exception("Stream-Write-Fehler");
}

[[noreturn]] void ThrowOverCapacity() {
    throw Exception("Text überschreitet Memo-Kapazität");
}

// Closes the descriptor on every path out of a file operation.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes now and reports whether the kernel accepted the close (late write errors show here).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 || errno == EINTR;
    }

private:
    int fd_;
};

std::string NativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links to the file they finally name, which may not exist yet, so that saving
// writes the link's target and leaves the link itself alone.
bool ResolveLinks(std::string& path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || std::size_t(length) >= target.size()) return false;
        target.resize(std::size_t(length));
        path = target.front() == '/' ? target : DirectoryOf(path) + '/' + target;
    }
    return false;
}

// Writes all bytes or reports false (disk full, file size limit, I/O error).
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

// A new file beside the target, closed and removed again unless it was renamed into place.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty() && !renamed_) ::unlink(path_.c_str());
    }

    // Creates the file with the permissions any new file gets (umask applies); false with errno
    // set when the folder refuses it.
    bool Create(const std::string& target) {
        const std::string folder = DirectoryOf(target);
        // Part of the name only, so that the longest allowed name still leaves room for ours.
        const std::string base = target.substr(target.rfind('/') + 1).substr(0, 100);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string candidate = folder + "/." + base + '.' +
                                          std::to_string(QRandomGenerator::global()->generate()) +
                                          ".tmp";
            fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                path_ = candidate;
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    int fd() const { return fd_; }

    // Late write errors (network file systems, quotas) show up in close.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 || errno == EINTR;
    }

    bool RenameTo(const std::string& target) {
        renamed_ = ::rename(path_.c_str(), target.c_str()) == 0;
        return renamed_;
    }

private:
    int fd_ = -1;
    std::string path_;
    bool renamed_ = false;
};

void SyncFolder(const std::string& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.get());
}

// Keeps the old file's owner and group where we may (as root, or a group we belong to);
// otherwise the new file is ours, like any file we create, with the old permission bits.
void KeepOwner(int fd, const struct stat& old) {
    if (old.st_uid == ::geteuid() && old.st_gid == ::getegid()) return;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) return;
}

// The safe way: the old file stays whole until the complete new one takes its name. Returns
// false when the folder does not let us create or rename files, so the caller may write in place.
bool ReplaceByRename(const QString& shownPath, const std::string& target, const struct stat* old,
                     std::string_view bytes) {
    TempFile temp;
    if (!temp.Create(target)) {
        if (errno == EACCES || errno == EPERM) return false;
        ThrowCannotCreate(shownPath);
    }
    if (old) {
        // Owner first: changing it clears set-id bits that the mode then restores.
        KeepOwner(temp.fd(), *old);
        if (::fchmod(temp.fd(), old->st_mode & 07777) != 0) ThrowCannotCreate(shownPath);
    }
    if (!WriteAll(temp.fd(), bytes) || ::fsync(temp.fd()) != 0 || !temp.Close()) ThrowWriteFailed();
    if (!temp.RenameTo(target)) {
        if (errno == EACCES || errno == EPERM) return false;
        ThrowCannotCreate(shownPath);
    }
    SyncFolder(DirectoryOf(target));
    return true;
}

// For a writable file in a folder we may not create files in. Space for the new length is
// reserved before the first old byte is overwritten, so a full disk or a size limit is found
// while the old content is still intact.
void RewriteInPlace(const QString& shownPath, const std::string& target, std::string_view bytes) {
    UniqueFd fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) ThrowCannotCreate(shownPath);
    // Readers holding our shared lock must not see a half-written file.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        ThrowCannotCreate(shownPath);
    const off_t length = off_t(bytes.size());
    if (length > st.st_size) {
        const int reserved = ::fallocate(fd.get(), 0, st.st_size, length - st.st_size);
        if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS) ThrowWriteFailed();
    }
    if (!WriteAll(fd.get(), bytes) || ::ftruncate(fd.get(), length) != 0 ||
        ::fsync(fd.get()) != 0 || !fd.Close())
        ThrowWriteFailed();
}

} // namespace

bool FileExists(const QString& path) {
    struct stat st;
    return !path.isEmpty() && ::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ReadFileBytes(const QString& path, std::size_t capacity) {
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    UniqueFd fd(::open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) ThrowCannotOpen(path);
    // Readers share the file; a writer's exclusive lock keeps us out until it is done. A file
    // system without locks is read unlocked rather than refused.
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) ThrowCannotOpen(path);
    if (std::uintmax_t(st.st_size) > capacity) ThrowOverCapacity();

    // The size is only a hint (the file may grow, or report 0 like files under /proc); read
    // until the end, but never more than one byte past the capacity.
    const std::size_t limit = capacity < SIZE_MAX ? capacity + 1 : capacity;
    std::string bytes(std::min<std::size_t>(std::size_t(st.st_size) + 1, limit), '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() == limit) break;
            bytes.resize(std::min(limit, std::max<std::size_t>(bytes.size() * 2, 64 * 1024)));
        }
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ThrowCannotOpen(path);
        if (got == 0) break;
        filled += std::size_t(got);
    }
    if (filled > capacity) ThrowOverCapacity();
    bytes.resize(filled);
    return bytes;
}

void WriteFileBytes(const QString& path, std::string_view bytes) {
    std::string target = NativePath(path);
    if (target.empty() || !ResolveLinks(target)) ThrowCannotCreate(path);

    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // A folder, device or FIFO is not a text file to replace; a read-only file stays read-only.
    if (exists && (!S_ISREG(old.st_mode) || ::access(target.c_str(), W_OK) != 0))
        ThrowCannotCreate(path);

    if (ReplaceByRename(path, target, exists ? &old : nullptr, bytes)) return;
    if (!exists) ThrowCannotCreate(path);
    RewriteInPlace(path, target, bytes);
}
