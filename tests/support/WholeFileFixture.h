#pragma once

// What the tests of the whole-file load and save share: the messages they expect, the file calls
// run in a child as another user (or under a lower file size limit), the seams' stand-ins, and
// the users of the cases where two people share files.

#include "InChild.h"
#include "Outcome.h"
#include "WholeFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace wholefile_fixture {

inline QString CannotOpen(const QString& path) {
    return QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(path);
}
inline QString CannotCreate(const QString& path) {
    return QStringLiteral("Datei %1 kann nicht erstellt werden").arg(path);
}
inline const QString OverCapacity = QStringLiteral("Text überschreitet Memo-Kapazität");
inline const QString WriteFailed = QStringLiteral("Stream-Write-Fehler");

// The file's bytes as a string, through the reader a load uses.
inline std::string ReadFileBytes(const QString& path, std::size_t capacity) {
    GapBuffer<char> read = ReadFileBuffer(path, capacity);
    const std::span<const char> bytes = read.Whole();
    return std::string(bytes.data(), bytes.size());
}

// A user of the cases where two people share files, by number alone: switching to it needs
// no account, so the tests leave the machine's list of users as it is.
struct UserAccount {
    uid_t uid = 0;
    gid_t gid = 0;             // the user's own group
    std::vector<gid_t> groups; // all the groups the user is in, its own among them
};

// Who runs a file call: the test itself, the unprivileged "nobody" (so permission cases hold
// when the tests run as root), or one of the users who share files, with all their groups.
struct RunAs {
    enum { Self, Unprivileged, User } kind = Self;
    const UserAccount* account = nullptr;
};
constexpr RunAs Self{RunAs::Self};
constexpr RunAs Unprivileged{RunAs::Unprivileged};
inline RunAs AsUser(const UserAccount& account) {
    return {RunAs::User, &account};
}

// Switches the calling process to `as`: "" when it did, else the call that failed and why.
inline QString Become(const RunAs& as) {
    if (as.kind == RunAs::User)
        return BecomeUser(as.account->uid, as.account->gid, as.account->groups);
    if (as.kind == RunAs::Unprivileged && ::geteuid() == 0) return BecomeNobody();
    return {};
}

// What body returned in a forked child (see InChild), or how the child failed. The child may
// lower its file size limit, drop root or mount a file system (in a mount namespace of its own)
// without touching the test process; a body that blocks is reported as "blocked".
inline QString ReportInChild(const std::function<QString()>& body) {
    const ChildEnd end = InChild(body);
    if (end.blocked) return end.report;
    if (end.exitCode != 0)
        return QStringLiteral("child failed with exit code %1").arg(end.exitCode);
    return end.report;
}

// Beyond the limit write() then fails with EFBIG instead of killing the process.
inline void LimitFileSize(rlim_t fileSizeLimit) {
    if (fileSizeLimit == RLIM_INFINITY) return;
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

inline QString OutcomeInChild(const std::function<void()>& call, RunAs as = Self,
                              rlim_t fileSizeLimit = RLIM_INFINITY) {
    return ReportInChild([&] {
        if (const QString why = Become(as); !why.isEmpty()) return why;
        LimitFileSize(fileSizeLimit);
        return Outcome(call);
    });
}

// What the seams saw of temporary files; a child's own copy, read back before it ends.
inline QStringList& TempFileSeen() {
    static QStringList seen;
    return seen;
}

// Stands for a file system without fallocate (ext3, NFSv3, many FUSE file systems).
inline int NoFallocate(int, off_t, off_t) {
    errno = EOPNOTSUPP;
    return -1;
}

inline std::string AllByteValues() {
    std::string bytes;
    for (int round = 0; round < 3; ++round)
        for (int value = 0; value < 256; ++value)
            bytes.push_back(char(value));
    return bytes;
}

inline mode_t ModeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

inline ino_t InodeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

inline void SetMode(const QString& path, mode_t mode) {
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

inline void SetOwner(const QString& path, uid_t uid, gid_t gid) {
    QCOMPARE(::lchown(QFile::encodeName(path).constData(), uid, gid), 0);
}

// The users and group of the two-user cases: "owner" and "member" share the group "team",
// "other" is not in it. Numbers far from those Debian hands out, so no account of the machine
// takes part.
class UserAccounts {
public:
    UserAccounts() {
        if (::geteuid() != 0) why_ = QStringLiteral("switching users needs root");
    }

    // Empty when the users can be taken on, else why not, for the skip message.
    QString Missing() const { return why_; }

    static constexpr gid_t team = 47100;
    const UserAccount owner{47101, 47101, {47101, team}};
    const UserAccount member{47102, 47102, {47102, team}};
    const UserAccount other{47103, 47103, {47103}};

private:
    QString why_;
};

// The users who share files, taken on when a test first needs them.
class SharedFileUsers {
protected:
    std::unique_ptr<UserAccounts> accounts_;

    // The users who share files, or a skip of the current test with the reason they cannot be.
    const UserAccounts* Accounts() {
        if (!accounts_) accounts_ = std::make_unique<UserAccounts>();
        return accounts_->Missing().isEmpty() ? accounts_.get() : nullptr;
    }
};

} // namespace wholefile_fixture
