#include "WholeFile.h"

#include "Exception.h"
#include "ExtendedAttributes.h"
#include "FileDescriptor.h"
#include "FileNames.h"
#include "Messages.h"
#include "SaveBackup.h"
#include "SaveLeftovers.h"
#include "SaveSteps.h"
#include "WholeFileSeams.h"

#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <span>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Saving a whole file, for the text pane; reading one is in WholeFileRead.cpp.

namespace {

[[noreturn]] void ThrowCannotCreate(const QString& path) {
    throw Exception(Msg::CannotCreate(path));
}

[[noreturn]] void ThrowWriteFailed() {
    throw Exception(Msg::WriteFailed);
}

std::string NativePath(const QString& path) {
    return FileNameBytes(path);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where the file open as fd really lives, after the kernel followed every link to it; empty
// when that cannot be told for sure (the name was moved or removed meanwhile).
std::string RealPathOf(int fd, const struct stat& opened, const std::string& path) {
    std::string real(PATH_MAX, '\0');
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(self.c_str(), real.data(), real.size());
    if (length > 0 && std::size_t(length) < real.size()) {
        real.resize(std::size_t(length));
    } else {
        // Without /proc; the kernel has accepted every link on the way already.
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved) return {};
        real = resolved;
        std::free(resolved);
    }
    struct stat named;
    if (real.empty() || real.front() != '/' || ::lstat(real.c_str(), &named) != 0 ||
        !SameFile(named, opened))
        return {};
    return real;
}

void Notify(detail::TempFileStage stage, const std::string& tempPath) {
    if (const auto listener = detail::WholeFileSeams().tempFileReached)
        listener(stage, tempPath.c_str());
}

// A new file beside the target, closed and gone again unless it was renamed into place. Where the
// file system allows, it has no name until it is complete, so a crash leaves nothing behind.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_) fd_.Close();
        if (!unfinished_.empty()) ::unlink(unfinished_.c_str());
        if (!path_.empty() && !renamed_) ::unlink(path_.c_str());
    }

    // Creates the file readable by us alone, whatever the umask, so that nobody sees the new
    // text before it has the old file's permissions; false when the folder refuses it.
    bool Create(const std::string& target) {
        target_ = target;
        fd_.Reset(detail::OpenUnnamedIn(detail::DirectoryOf(target)));
        if (fd_) return true;
        if (!detail::UnnamedFilesUnsupported(errno)) return false;
        // Under a name the next load passes over, as the file is not complete yet.
        return ChooseName(
            detail::UnfinishedNewTextName, unfinished_, [this](const std::string& candidate) {
                fd_.Reset(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
                if (fd_) detail::StepDone();
                return bool(fd_);
            });
    }

    int fd() const { return fd_.get(); }
    // Where a listener finds the file: its name, or its descriptor while it has none.
    std::string Where() const {
        if (!unfinished_.empty()) return unfinished_;
        return path_.empty() ? "/proc/self/fd/" + std::to_string(fd_.get()) : path_;
    }

    // Gives the complete file the name under which the next load reports it, should the rename
    // never come: the last step before the rename.
    bool Name() {
        const bool named =
            ChooseName(detail::NewTextName, path_, [this](const std::string& candidate) {
                if (unfinished_.empty()) return detail::GiveName(fd_.get(), candidate);
                if (::link(unfinished_.c_str(), candidate.c_str()) != 0) return false;
                detail::StepDone();
                return true;
            });
        if (named && !unfinished_.empty()) {
            if (::unlink(unfinished_.c_str()) == 0) detail::StepDone();
            unfinished_.clear();
        }
        return named;
    }

    // Late write errors (network file systems, quotas) show up in close.
    bool Close() { return fd_.Close(); }

    bool RenameTo(const std::string& target) {
        renamed_ = ::rename(path_.c_str(), target.c_str()) == 0;
        if (renamed_) detail::StepDone();
        return renamed_;
    }

private:
    // Tries names(target_, random number) with `take` until one is free and keeps it as chosen;
    // false when `take` fails otherwise.
    template <typename Take>
    bool ChooseName(std::string (*names)(const std::string&, std::uint32_t), std::string& chosen,
                    Take take) {
        // Random names collide only when someone plants them; this many tries and we give up.
        constexpr int NameAttempts = 100;
        for (int attempt = 0; attempt < NameAttempts; ++attempt) {
            std::string candidate = names(target_, QRandomGenerator::global()->generate());
            if (take(candidate)) {
                // A copy could fail for want of memory once the file has its name, and the name
                // would be left unknown to the destructor that removes it.
                chosen = std::move(candidate);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    UniqueFd fd_;
    std::string target_, unfinished_, path_;
    bool renamed_ = false;
};

// A text file we may replace: regular, and with a write bit, which binds root too, since
// a file made read-only is meant to stay as it is.
bool Replaceable(const struct stat& st) {
    return S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0;
}

// Gives the temporary file the old owner and group; false when we may not, e.g. a group
// member saving another user's file.
bool TakeOwner(int fd, const struct stat& old) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    bool taken = true;
    if (st.st_uid != old.st_uid)
        taken = ::fchown(fd, old.st_uid, old.st_gid) == 0;
    else if (st.st_gid != old.st_gid)
        taken = ::fchown(fd, uid_t(-1), old.st_gid) == 0;
    else
        return true;
    if (taken) detail::StepDone();
    return taken;
}

// True when fd now shows the old file's owner, group and mode; the kernel may quietly drop
// a set-group-ID bit for a group we are not in.
bool SameIdentity(int fd, const struct stat& old) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_uid == old.st_uid && st.st_gid == old.st_gid &&
           (st.st_mode & 07777) == (old.st_mode & 07777);
}

std::uint64_t TotalSize(TextPieces pieces) {
    std::uint64_t total = 0;
    for (const std::string_view piece : pieces)
        total += piece.size();
    return total;
}

// The safe way: the old file stays whole until the complete new one takes its name. Used only
// when the new file can be everything the old one was; false leaves the choice of writing in
// place to the caller, with nothing changed.
bool ReplaceByRename(int oldFd, const struct stat& old, const std::string& path,
                     TextPieces pieces) {
    // Other names of the file would keep the old text.
    if (old.st_nlink != 1) return false;
    const std::string target = RealPathOf(oldFd, old, path);
    if (target.empty()) return false;
    TempFile temp;
    if (!temp.Create(target)) return false;
    Notify(detail::TempFileStage::Created, temp.Where());
    // Owner first (a folder we may not create in is found before any byte is written); the
    // attributes follow the content, since writing clears some of them (file capabilities);
    // the mode comes last, as changing the owner clears set-ID bits.
    if (!TakeOwner(temp.fd(), old)) return false;
    if (!detail::WriteAllPieces(temp.fd(), pieces)) ThrowWriteFailed();
    if (!CopyExtendedAttributes(oldFd, temp.fd()) ||
        ::fchmod(temp.fd(), old.st_mode & 07777) != 0 || !SameIdentity(temp.fd(), old))
        return false;
    detail::StepDone();
    // One sync for the text and what the file is: the rename below must not reach the disk
    // before either.
    if (!detail::SyncFile(temp.fd())) ThrowWriteFailed();
    Notify(detail::TempFileStage::BeforeRename, temp.Where());
    if (!temp.Name()) return false;
    if (!temp.Close()) ThrowWriteFailed();
    // Taken before the rename: once the new text is in place, nothing may fail for want of
    // memory and report the save as failed.
    const std::string folder = detail::DirectoryOf(target);
    if (!temp.RenameTo(target)) return false;
    detail::SyncFolder(folder);
    return true;
}

// A text longer than the file size limit (ulimit -f) would fail halfway through.
bool OverFileSizeLimit(std::uint64_t total) {
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           total > limit.rlim_cur;
}

// The file open for writing as fd, opened once more for reading its old content; the same file
// for sure, as the kernel reopens it through the descriptor.
int ReopenForReading(int fd, const struct stat& old, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    UniqueFd reader(::open(self.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (!reader) reader.Reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (!reader || ::fstat(reader.get(), &st) != 0 || !SameFile(st, old)) return -1;
    return reader.Release();
}

// Makes the file at least as long as the text without touching its old content (fallocate
// where the file system has it, else by writing the text's tail past the old end), then writes
// the rest, cuts the file to the text's length and syncs it. False on any failure; the old
// content may then be partly overwritten.
bool Overwrite(int fd, off_t oldSize, TextPieces pieces, std::uint64_t total) {
    const auto write = detail::WholeFileSeams().overwrite;
    const std::uint64_t old = std::uint64_t(oldSize);
    std::uint64_t end = total;
    if (total > old) {
        if (detail::WholeFileSeams().reserveSpace(fd, oldSize, off_t(total - old)) == 0) {
            detail::StepDone();
        } else {
            if (!detail::WritePiecesAt(fd, pieces, old, total, write)) return false;
            end = old;
        }
    }
    if (!detail::WritePiecesAt(fd, pieces, 0, end, write) || ::ftruncate(fd, off_t(total)) != 0)
        return false;
    detail::StepDone();
    return detail::SyncFile(fd);
}

// Writes the new text into the file itself, so that its owner, group, mode, attributes and
// other names stay. The old content goes to a backup beside it first; a failure puts it back,
// so the file ends up whole, old or new. A text over the file size limit is refused before
// anything is touched.
void RewriteInPlace(UniqueFd& fd, const struct stat& old, const std::string& path,
                    const QString& shownPath, TextPieces pieces, std::uint64_t total) {
    if (OverFileSizeLimit(total)) ThrowWriteFailed();
    const UniqueFd reader(ReopenForReading(fd.get(), old, path));
    if (!reader) throw Exception(Msg::BackupNotCreatable(shownPath));
    // Beside the name the kernel reached the file by, where the next load looks for it.
    const std::string real = RealPathOf(fd.get(), old, path);
    SaveBackup backup(reader.get(), old, real.empty() ? path : real, shownPath);
    if (Overwrite(fd.get(), old.st_size, pieces, total)) {
        backup.Remove();
        if (!fd.Close()) ThrowWriteFailed();
        return;
    }
    if (!backup.PutBack(fd.get()))
        throw PartlyWritten(Msg::OldTextKeptIn(shownPath, FileNameFromBytes(backup.path())));
    backup.Remove();
    ThrowWriteFailed();
}

// A file this save has just created holds nothing to protect: the text goes straight in, and
// a failed save takes the file away again.
void WriteNewFile(UniqueFd& fd, const struct stat& created, const std::string& path,
                  TextPieces pieces) {
    const bool written = detail::WriteAllPieces(fd.get(), pieces) && detail::SyncFile(fd.get());
    const std::string real = RealPathOf(fd.get(), created, path);
    if (fd.Close() && written) {
        if (!real.empty()) detail::SyncFolder(detail::DirectoryOf(real));
        return;
    }
    if (!real.empty()) ::unlink(real.c_str());
    ThrowWriteFailed();
}

} // namespace

void WriteFileBytes(const QString& path, std::string_view bytes) {
    WriteFileBytes(path, TextPieces(&bytes, 1));
}

void WriteFileBytes(const QString& path, std::span<const std::string_view> pieces) {
    const std::uint64_t total = TotalSize(pieces);
    const std::string target = NativePath(path);
    if (target.empty()) ThrowCannotCreate(path);

    // Looked at by name first: a FIFO or device is refused without being opened.
    struct stat st;
    const bool existed = ::stat(target.c_str(), &st) == 0;
    if (existed ? !Replaceable(st) : errno != ENOENT) ThrowCannotCreate(path);

    // The kernel follows any link, under the rules it sets for this user (a link planted by
    // someone else in a shared folder such as /tmp is refused where protected_symlinks is on).
    // O_CREAT only for a name that is free, so an existing file is never created anew.
    UniqueFd fd(::open(target.c_str(),
                       O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (existed ? 0 : O_CREAT),
                       0666));
    if (!fd || ::fstat(fd.get(), &st) != 0) ThrowCannotCreate(path);
    // What we just created is ours to fill, whatever mode the umask gave it.
    const bool created = !existed && st.st_size == 0;
    if (created) detail::StepDone();
    if (created ? !S_ISREG(st.st_mode) : !Replaceable(st)) ThrowCannotCreate(path);
    // Another program writing the file holds it exclusively; readers with our shared lock must
    // not see it half written.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ThrowCannotCreate(path);

    if (created) return WriteNewFile(fd, st, target, pieces);
    if (ReplaceByRename(fd.get(), st, target, pieces)) return;
    RewriteInPlace(fd, st, target, path, pieces, total);
}
