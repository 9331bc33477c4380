#include "FileBytes.h"
#include "InChild.h"
#include "Outcome.h"
#include "TestFolder.h"
#include "WholeFile.h"
#include "WholeFileSeams.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <optional>
#include <sched.h>
#include <string_view>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

QString CannotOpen(const QString& path) {
    return QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(path);
}
QString CannotCreate(const QString& path) {
    return QStringLiteral("Datei %1 kann nicht erstellt werden").arg(path);
}
const QString OverCapacity = QStringLiteral("Text überschreitet Memo-Kapazität");
const QString WriteFailed = QStringLiteral("Stream-Write-Fehler");

// The file's bytes as a string, through the reader a load uses.
std::string ReadFileBytes(const QString& path, std::size_t capacity) {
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
RunAs AsUser(const UserAccount& account) {
    return {RunAs::User, &account};
}

// Switches the calling process to `as`: "" when it did, else the call that failed and why.
QString Become(const RunAs& as) {
    if (as.kind == RunAs::User)
        return BecomeUser(as.account->uid, as.account->gid, as.account->groups);
    if (as.kind == RunAs::Unprivileged && ::geteuid() == 0) return BecomeNobody();
    return {};
}

// What body returned in a forked child (see InChild), or how the child failed. The child may
// lower its file size limit, drop root or mount a file system (in a mount namespace of its own)
// without touching the test process; a body that blocks is reported as "blocked".
QString ReportInChild(const std::function<QString()>& body) {
    const ChildEnd end = InChild(body);
    if (end.blocked) return end.report;
    if (end.exitCode != 0)
        return QStringLiteral("child failed with exit code %1").arg(end.exitCode);
    return end.report;
}

// Whether the process is blocked in an openat() call, as a peer waiting at its end of a FIFO is.
bool WaitsInOpen(pid_t pid) {
    QFile where(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!where.open(QIODevice::ReadOnly)) return false;
    return where.readAll().split(' ').value(0).trimmed() == QByteArray::number(SYS_openat);
}

// Beyond the limit write() then fails with EFBIG instead of killing the process.
void LimitFileSize(rlim_t fileSizeLimit) {
    if (fileSizeLimit == RLIM_INFINITY) return;
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

QString OutcomeInChild(const std::function<void()>& call, RunAs as = Self,
                       rlim_t fileSizeLimit = RLIM_INFINITY) {
    return ReportInChild([&] {
        if (const QString why = Become(as); !why.isEmpty()) return why;
        LimitFileSize(fileSizeLimit);
        return Outcome(call);
    });
}

// What the seams saw of temporary files; a child's own copy, read back before it ends.
QStringList& TempFileSeen() {
    static QStringList seen;
    return seen;
}

// Stands for a file system without fallocate (ext3, NFSv3, many FUSE file systems).
int NoFallocate(int, off_t, off_t) {
    errno = EOPNOTSUPP;
    return -1;
}

// Stands for a system call interrupted by a signal, or one given more than 2 GiB: it writes no
// more than 5 bytes of what it was given, which often ends inside a piece.
ssize_t FewBytes(int fd, const iovec* pieces, int count, off_t offset) {
    std::vector<iovec> few;
    std::size_t room = 5;
    for (int i = 0; i < count && room > 0; ++i) {
        few.push_back({pieces[i].iov_base, std::min(pieces[i].iov_len, room)});
        room -= few.back().iov_len;
    }
    return ::pwritev(fd, few.data(), int(few.size()), offset);
}

std::string AllByteValues() {
    std::string bytes;
    for (int round = 0; round < 3; ++round)
        for (int value = 0; value < 256; ++value)
            bytes.push_back(char(value));
    return bytes;
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

ino_t InodeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

void SetMode(const QString& path, mode_t mode) {
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

void SetOwner(const QString& path, uid_t uid, gid_t gid) {
    QCOMPARE(::lchown(QFile::encodeName(path).constData(), uid, gid), 0);
}

// What a save must keep of a file, for one comparison: owner, group, mode, link count and every
// extended attribute by name and value (an ACL shows as system.posix_acl_access).
QString IdentityOf(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) return QStringLiteral("missing");
    QString identity = QStringLiteral("owner %1, group %2, mode %3, links %4")
                           .arg(st.st_uid)
                           .arg(st.st_gid)
                           .arg(st.st_mode & 07777, 4, 8, QChar(u'0'))
                           .arg(st.st_nlink);
    QByteArray names(64 * 1024, '\0');
    const ssize_t length = ::listxattr(native.constData(), names.data(), size_t(names.size()));
    QStringList attributes;
    for (const QByteArray& name : names.left(qMax<ssize_t>(length, 0)).split('\0')) {
        if (name.isEmpty()) continue;
        QByteArray value(64 * 1024, '\0');
        const ssize_t size =
            ::getxattr(native.constData(), name.constData(), value.data(), size_t(value.size()));
        attributes << QString::fromLatin1(name + '=' + value.left(qMax<ssize_t>(size, 0)).toHex());
    }
    attributes.sort();
    return identity + u'\n' + attributes.join(u'\n');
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

// In a child only: puts a small tmpfs over folder, in a mount namespace of the child's own, so
// the mount ends with the child, also when a test fails. Empty on success, else why not.
QString MountSmallDisk(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("zwtest", native.constData(), "tmpfs", 0, "size=256k,mode=0777") != 0)
        return QStringLiteral("cannot mount a small tmpfs here: %1").arg(qt_error_string(errno));
    return {};
}

// Writes a file until the disk takes no byte more.
void FillDisk(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
}

// Puts bytes into a file from a child, where QVERIFY would not reach the test.
bool WriteFile(const QString& path, const QByteArray& bytes, mode_t mode) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool written =
        fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    if (fd >= 0) ::close(fd);
    return written && ::chmod(native.constData(), mode) == 0;
}

// The kernel's refusal to follow another user's link in a shared sticky folder, switched on for
// as long as the guard lives and set back to what it was afterwards, also when a check fails.
// The save refuses such a link only because the kernel does, so without the setting those cases
// prove nothing; machines that leave it off (containers often do) would never run them. Turning
// it on only restricts following other users' links in sticky world-writable folders, which no
// other test does, so tests running at the same time are not affected. The setting's own file is
// kept locked meanwhile: a second run of these cases waits instead of finding it switched back
// under its feet.
class ProtectedSymlinks {
public:
    ProtectedSymlinks() {
        fd_ = ::open(SettingPath, O_RDWR | O_CLOEXEC);
        if (fd_ < 0) fd_ = ::open(SettingPath, O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            missing_ =
                QStringLiteral("%1 cannot be read: %2").arg(SettingPath, qt_error_string(errno));
            return;
        }
        ::flock(fd_, LOCK_EX);
        old_ = Read();
        if (old_ == "1") return;
        if (::geteuid() != 0 || !Write("1") || Read() != "1") {
            missing_ = QStringLiteral("the kernel does not protect symbolic links here and "
                                      "cannot be made to (fs.protected_symlinks is %1)")
                           .arg(QString::fromLatin1(old_));
            return;
        }
        changed_ = true;
    }
    ~ProtectedSymlinks() {
        if (changed_ && !Write(old_))
            qWarning("fs.protected_symlinks could not be set back to %s", old_.constData());
        if (fd_ >= 0) ::close(fd_); // and with it the lock
    }
    ProtectedSymlinks(const ProtectedSymlinks&) = delete;
    ProtectedSymlinks& operator=(const ProtectedSymlinks&) = delete;

    // Empty when the protection is on, else why it is not.
    QString Missing() const { return missing_; }

private:
    static constexpr const char* SettingPath = "/proc/sys/fs/protected_symlinks";

    QByteArray Read() const {
        char value[16];
        const ssize_t got = ::pread(fd_, value, sizeof value, 0);
        return got > 0 ? QByteArray(value, got).trimmed() : QByteArray();
    }
    bool Write(const QByteArray& value) const {
        return ::pwrite(fd_, value.constData(), size_t(value.size()), 0) == value.size();
    }

    int fd_ = -1;
    QByteArray old_;
    bool changed_ = false;
    QString missing_;
};

} // namespace

class WholeFileTest : public QObject, TestFolder {
    Q_OBJECT

    std::unique_ptr<UserAccounts> accounts_;

    // The users who share files, or a skip of the current test with the reason they cannot be.
    const UserAccounts* Accounts() {
        if (!accounts_) accounts_ = std::make_unique<UserAccounts>();
        return accounts_->Missing().isEmpty() ? accounts_.get() : nullptr;
    }

private slots:
    // Each test's folder is open to an unprivileged child.
    void init() { MakeTestFolder(0777); }

    void cleanup() { TidyTestFolder(); }

    void fileExists_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::newRow("regular file") << "brief.txt" << true;
        QTest::newRow("link to a file") << "link" << true;
        QTest::newRow("folder") << "ordner" << false;
        QTest::newRow("missing") << "fehlt.txt" << false;
        QTest::newRow("dangling link") << "dangling" << false;
        QTest::newRow("fifo") << "fifo" << false;
        QTest::newRow("empty name") << "" << false;
    }
    void fileExists() {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        PutFile(At("brief.txt"), "x");
        QVERIFY(QDir(dir_).mkdir("ordner"));
        QVERIFY(QFile::link("brief.txt", At("link")));
        QVERIFY(QFile::link("nirgends.txt", At("dangling")));
        QCOMPARE(::mkfifo(QFile::encodeName(At("fifo")).constData(), 0644), 0);
        QCOMPARE(FileExists(name.isEmpty() ? QString() : At(name)), exists);
    }

    // Every way a file can be refused, each checked in a child so that a FIFO or device that
    // blocks shows up as "blocked" and permissions bind even when the tests run as root.
    void readRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "fehlt.txt";
        QTest::newRow("folder") << "ordner";
        QTest::newRow("fifo without writer") << "fifo";
        QTest::newRow("endless device") << "/dev/zero";
        QTest::newRow("no read permission") << "geheim.txt";
        QTest::newRow("locked by a writer") << "gesperrt.txt";
    }
    void readRefused() {
        QFETCH(QString, name);
        const QString path = name.startsWith(u'/') ? name : At(name);
        QVERIFY(QDir(dir_).mkdir("ordner"));
        QCOMPARE(::mkfifo(QFile::encodeName(At("fifo")).constData(), 0666), 0);
        PutFile(At("geheim.txt"), "geheim", 0000);
        PutFile(At("gesperrt.txt"), "halb geschrieben");
        // A separate open file description conflicts like another program would.
        const int writer = ::open(QFile::encodeName(At("gesperrt.txt")).constData(), O_RDWR);
        QVERIFY(writer >= 0);
        QCOMPARE(::flock(writer, LOCK_EX | LOCK_NB), 0);

        const QString outcome = OutcomeInChild([&] { ReadFileBytes(path, 1024); }, Unprivileged);
        ::close(writer);
        QCOMPARE(outcome, CannotOpen(path));
    }

    void readBounded_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<bool>("fits");
        QTest::newRow("exactly the capacity") << QByteArray(100, 'a') << 100 << true;
        QTest::newRow("one byte over") << QByteArray(101, 'a') << 100 << false;
        QTest::newRow("far over") << QByteArray(1 << 20, 'a') << 100 << false;
        QTest::newRow("empty file") << QByteArray() << 100 << true;
        QTest::newRow("empty file, no capacity") << QByteArray() << 0 << true;
    }
    void readBounded() {
        QFETCH(QByteArray, content);
        QFETCH(int, capacity);
        QFETCH(bool, fits);
        PutFile(At("text.txt"), content);
        std::string read;
        const QString outcome = Outcome([&] { read = ReadFileBytes(At("text.txt"), capacity); });
        QCOMPARE(outcome, fits ? QString() : OverCapacity);
        if (fits) QCOMPARE(QByteArray::fromStdString(read), content);
    }

    // Files under /proc report size 0 but have content: the size must not cut the read short,
    // nor let it run past the capacity.
    void readIgnoresSizeHint() {
        const QString status = QStringLiteral("/proc/self/status");
        QVERIFY(FileExists(status));
        QVERIFY(ReadFileBytes(status, 1 << 20).find("Pid:") != std::string::npos);
        QCOMPARE(Outcome([&] { ReadFileBytes(status, 16); }), OverCapacity);
    }

    void readAlongsideOtherReaders() {
        PutFile(At("geteilt.txt"), "gemeinsam gelesen");
        const int reader = ::open(QFile::encodeName(At("geteilt.txt")).constData(), O_RDONLY);
        QVERIFY(reader >= 0);
        QCOMPARE(::flock(reader, LOCK_SH | LOCK_NB), 0);
        QCOMPARE(ReadFileBytes(At("geteilt.txt"), 1024), std::string("gemeinsam gelesen"));
        ::close(reader);
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QByteArray>("text");
        const QString name = QStringLiteral("text.txt");
        QTest::newRow("every byte value, new file")
            << name << QByteArray() << QByteArray::fromStdString(AllByteValues());
        QTest::newRow("replaces a longer file")
            << name << QByteArray(5000, 'x') << QByteArray("kurz\r\n");
        QTest::newRow("empty text gives 0 bytes") << name << QByteArray("alt\r\n") << QByteArray();
        QTest::newRow("no final line break added") << name << QByteArray() << QByteArray("a\r\nb");
        QTest::newRow("longest file name")
            << QString(255, u'n') << QByteArray("alt") << QByteArray("neu");
    }
    void roundTrip() {
        QFETCH(QString, name);
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, text);
        const QString path = At(name);
        if (!old.isEmpty()) PutFile(path, old);
        WriteFileBytes(path, text.toStdString());
        QCOMPARE(Content(path), text);
        QCOMPARE(QByteArray::fromStdString(ReadFileBytes(path, 1 << 20)), text);
        QCOMPARE(Entries(dir_), QStringList{name});
    }

    // A text handed over in pieces, empty ones among them, reaches the file as one, in order: as
    // a new file, replacing a file, and rewritten in place, where the part past the old end may
    // go first and start inside a piece. More pieces than one system call takes go out in
    // several calls without losing or repeating any.
    void piecesAreWrittenInOrder_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<int>("pieceCount");
        QTest::newRow("new file") << "new" << QByteArray() << 6;
        QTest::newRow("replaced") << "replace" << QByteArray("alt") << 6;
        QTest::newRow("in place, shrinks") << "in place" << QByteArray(100, 'x') << 6;
        QTest::newRow("in place, grows") << "in place" << QByteArray("1234567") << 6;
        QTest::newRow("in place, grows without fallocate")
            << "no fallocate" << QByteArray("1234567") << 6;
        QTest::newRow("new file, pieces for several calls") << "new" << QByteArray() << 2500;
        QTest::newRow("replaced, pieces for several calls")
            << "replace" << QByteArray("alt") << 2500;
        QTest::newRow("replaced, calls that write a few bytes each")
            << "short writes" << QByteArray("alt") << 2500;
    }
    void piecesAreWrittenInOrder() {
        QFETCH(QString, way);
        QFETCH(QByteArray, old);
        QFETCH(int, pieceCount);
        const QString path = At("text.txt");
        const bool inPlace = way == "in place" || way == "no fallocate";
        if (way != "new") PutFile(path, old);
        if (inPlace)
            QCOMPARE(::link(QFile::encodeName(path), QFile::encodeName(At("anderer.txt"))), 0);
        std::vector<std::string_view> pieces{"", "Zei", "le 1\r\n", "", "Zeile 2", "\r\n"};
        QByteArray expected("Zeile 1\r\nZeile 2\r\n");
        std::string many;
        if (pieceCount > 6) {
            // Numbered lines cut at changing places, every seventh piece empty.
            for (int line = 0; many.size() < std::size_t(pieceCount) * 4; ++line)
                many += "Zeile " + std::to_string(line) + "\r\n";
            pieces.clear();
            for (std::size_t at = 0, i = 0; i < std::size_t(pieceCount); ++i) {
                const std::size_t length = i + 1 == std::size_t(pieceCount) ? many.size() - at
                                           : i % 7 == 0                     ? 0
                                                                            : 1 + i % 6;
                pieces.push_back(std::string_view(many).substr(at, length));
                at += length;
            }
            expected = QByteArray::fromStdString(many);
        }
        QCOMPARE(OutcomeInChild([&] {
                     if (way == "no fallocate") detail::WholeFileSeams().reserveSpace = NoFallocate;
                     if (way == "short writes") detail::WholeFileSeams().writePieces = FewBytes;
                     WriteFileBytes(path, pieces);
                 }),
                 QString());
        QCOMPARE(Content(path), expected);
        const QStringList names =
            inPlace ? QStringList{"anderer.txt", "text.txt"} : QStringList{"text.txt"};
        QCOMPARE(Entries(dir_), names);
    }

    void writeKeepsPermissions_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("private") << 0600;
        QTest::newRow("group readable") << 0640;
        QTest::newRow("everyone writes") << 0666;
    }
    void writeKeepsPermissions() {
        QFETCH(int, mode);
        PutFile(At("text.txt"), "alt", mode_t(mode));
        WriteFileBytes(At("text.txt"), "neu");
        QCOMPARE(Content(At("text.txt")), QByteArray("neu"));
        QCOMPARE(int(ModeOf(At("text.txt"))), mode);
    }

    void newFileFollowsUmask() {
        const mode_t previous = ::umask(027);
        WriteFileBytes(At("neu.txt"), "neu");
        ::umask(previous);
        QCOMPARE(int(ModeOf(At("neu.txt"))), 0640);
    }

    void writeFollowsLinks_data() {
        QTest::addColumn<QString>("linkTarget"); // what the link "link.txt" points to
        QTest::addColumn<QString>("target");     // the regular file that must get the bytes
        QTest::newRow("relative link") << "ziel/text.txt"
                                       << "ziel/text.txt";
        QTest::newRow("absolute link") << "@/ziel/text.txt"
                                       << "ziel/text.txt";
        QTest::newRow("link to a link") << "kette.txt"
                                        << "ziel/text.txt";
        QTest::newRow("dangling link creates its target") << "ziel/neu.txt"
                                                          << "ziel/neu.txt";
    }
    void writeFollowsLinks() {
        QFETCH(QString, linkTarget);
        QFETCH(QString, target);
        linkTarget.replace(u'@', dir_);
        QVERIFY(QDir(dir_).mkdir("ziel"));
        PutFile(At("ziel/text.txt"), "alt", 0640);
        QVERIFY(QFile::link("ziel/text.txt", At("kette.txt")));
        QVERIFY(QFile::link(linkTarget, At("link.txt")));

        WriteFileBytes(At("link.txt"), "neu");

        QCOMPARE(QFileInfo(At("link.txt")).symLinkTarget(),
                 QFileInfo(linkTarget.startsWith(u'/') ? linkTarget : At(linkTarget))
                     .absoluteFilePath());
        QVERIFY(QFileInfo(At("link.txt")).isSymLink());
        QCOMPARE(Content(At(target)), QByteArray("neu"));
        if (target.endsWith("text.txt")) QCOMPARE(int(ModeOf(At(target))), 0640);
        QCOMPARE(Entries(dir_), (QStringList{"kette.txt", "link.txt", "ziel"}));
    }

    // Refused saves create nothing and change nothing: every file involved keeps its bytes.
    // "nobody" runs the permission cases, so that they hold when the tests run as root.
    void writeRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("who");
        QTest::newRow("folder missing") << "fehlt/text.txt"
                                        << "nobody";
        QTest::newRow("name of a folder") << "ordner"
                                          << "nobody";
        QTest::newRow("read-only file") << "schreibgeschuetzt.txt"
                                        << "nobody";
        QTest::newRow("read-only file, saved by root") << "schreibgeschuetzt.txt"
                                                       << "root";
        QTest::newRow("fifo") << "fifo"
                              << "nobody";
        QTest::newRow("locked by another program") << "gesperrt.txt"
                                                   << "root";
        QTest::newRow("another user's link in a shared folder") << "geteilt/link.txt"
                                                                << "member";
        QTest::newRow("another user's dangling link in a shared folder") << "geteilt/ins-leere.txt"
                                                                         << "member";
    }
    void writeRefused() {
        QFETCH(QString, name);
        QFETCH(QString, who);
        QVERIFY(QDir(dir_).mkdir("ordner"));
        PutFile(At("schreibgeschuetzt.txt"), "bleibt", 0444);
        QCOMPARE(::mkfifo(QFile::encodeName(At("fifo")).constData(), 0666), 0);
        PutFile(At("gesperrt.txt"), "halb geschrieben", 0666);
        const UserAccounts* accounts = nullptr;
        std::optional<ProtectedSymlinks> protectedLinks;
        if (name.startsWith("geteilt/")) {
            accounts = Accounts();
            if (!accounts) QSKIP(qPrintable(accounts_->Missing()));
            protectedLinks.emplace();
            if (!protectedLinks->Missing().isEmpty()) QSKIP(qPrintable(protectedLinks->Missing()));
            // Like /tmp: everyone may create, the sticky bit keeps each to their own names.
            QVERIFY(QDir(dir_).mkdir("geteilt"));
            SetMode(At("geteilt"), 01777);
            PutFile(At("ziel.txt"), "gehoert dem Speichernden", 0644);
            SetOwner(At("ziel.txt"), accounts->member.uid, accounts->member.gid);
            QVERIFY(QFile::link("../ziel.txt", At("geteilt/link.txt")));
            QVERIFY(QFile::link("../neu.txt", At("geteilt/ins-leere.txt")));
            SetOwner(At("geteilt/link.txt"), accounts->other.uid, accounts->other.gid);
            SetOwner(At("geteilt/ins-leere.txt"), accounts->other.uid, accounts->other.gid);
        }
        // A separate open file description conflicts like another program would.
        const int writer = ::open(QFile::encodeName(At("gesperrt.txt")).constData(), O_RDWR);
        QVERIFY(writer >= 0);
        QCOMPARE(::flock(writer, LOCK_EX | LOCK_NB), 0);
        const QStringList before = Entries(dir_);

        const RunAs as = who == "root"     ? Self
                         : who == "nobody" ? Unprivileged
                                           : AsUser(accounts->member);
        const QString outcome = OutcomeInChild([&] { WriteFileBytes(At(name), "neu"); }, as);
        ::close(writer);
        QCOMPARE(outcome, CannotCreate(At(name)));
        QCOMPARE(Entries(dir_), before);
        QCOMPARE(Content(At("schreibgeschuetzt.txt")), QByteArray("bleibt"));
        QCOMPARE(Content(At("gesperrt.txt")), QByteArray("halb geschrieben"));
        if (accounts) {
            QCOMPARE(Entries(At("geteilt")), (QStringList{"ins-leere.txt", "link.txt"}));
            QCOMPARE(Content(At("ziel.txt")), QByteArray("gehoert dem Speichernden"));
        }
    }

    // Opening a FIFO would wake the program waiting at its other end: a writer waiting for a
    // reader when loading, a reader waiting for a writer when saving. Both must go on waiting.
    void specialFileIsNotOpened_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("load") << false;
        QTest::newRow("save") << true;
    }
    void specialFileIsNotOpened() {
        QFETCH(bool, save);
        const QByteArray fifo = QFile::encodeName(At("fifo"));
        QCOMPARE(::mkfifo(fifo.constData(), 0666), 0);
        if (!QFile::exists("/proc/self/syscall"))
            QSKIP("the kernel does not show where a process waits (/proc/PID/syscall)");
        const pid_t peer = ::fork();
        if (peer == 0) ::_exit(::open(fifo.constData(), save ? O_RDONLY : O_WRONLY) >= 0 ? 0 : 1);
        // The peer waits in its open() before the call; an open of the other end would wake it
        // before that open returned, so right after the call it must be waiting still.
        QTRY_VERIFY_WITH_TIMEOUT(WaitsInOpen(peer), 120000);

        const QString outcome = Outcome([&] {
            if (save)
                WriteFileBytes(At("fifo"), "neu");
            else
                ReadFileBytes(At("fifo"), 1024);
        });
        const bool stillWaiting = WaitsInOpen(peer);
        int status = 0;
        ::kill(peer, SIGKILL);
        ::waitpid(peer, &status, 0);
        QCOMPARE(outcome, save ? CannotCreate(At("fifo")) : CannotOpen(At("fifo")));
        QVERIFY(stillWaiting);
    }

    // A successful save keeps everything about the file: owner, group, mode, extended
    // attributes (an ACL among them) and its other names. A new file beside it is used only where
    // it can carry all of that; otherwise the file itself is rewritten.
    void writeKeepsWhatTheFileIs_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("own file") << "own" << false;
        QTest::newRow("another user's file, saved by root") << "other owner" << false;
        QTest::newRow("set-ID bits") << "set-id" << false;
        QTest::newRow("extended attributes") << "attributes" << false;
        QTest::newRow("ACL") << "acl" << false;
        QTest::newRow("attributes and ACL, saved by the owner") << "owner saves" << false;
        QTest::newRow("hard link") << "hard link" << true;
        QTest::newRow("group member saves the owner's shared file") << "member saves" << true;
    }
    void writeKeepsWhatTheFileIs() {
        QFETCH(QString, situation);
        QFETCH(bool, inPlace);
        const UserAccounts* accounts = nullptr;
        if (situation == "owner saves" || situation == "member saves") {
            accounts = Accounts();
            if (!accounts) QSKIP(qPrintable(accounts_->Missing()));
        }
        if ((situation == "other owner" || situation == "set-id") && ::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        const bool acl = situation == "acl" || situation == "owner saves";
        if (acl && QStandardPaths::findExecutable("setfacl").isEmpty())
            QSKIP("setfacl is not installed (package acl)");

        // The owner's folder, shared with the group where a member saves.
        QString folder = dir_;
        if (accounts) {
            folder = At("geteilt");
            QVERIFY(QDir(dir_).mkdir("geteilt"));
            SetOwner(folder, accounts->owner.uid, accounts->team);
            SetMode(folder, situation == "member saves" ? 02770 : 0755);
        }
        const QString path = folder + "/text.txt";
        PutFile(path, "alter Inhalt\r\n", 0640);
        if (situation == "other owner") SetOwner(path, Nobody, Nobody);
        if (situation == "set-id") {
            SetOwner(path, Nobody, Nobody);
            SetMode(path, 06750);
        }
        if (accounts) {
            SetOwner(path, accounts->owner.uid, accounts->team);
            SetMode(path, 0660);
        }
        if (situation == "attributes" || situation == "owner saves") {
            const QByteArray native = QFile::encodeName(path);
            QCOMPARE(::setxattr(native, "user.zeichwandel.herkunft", "DOS", 3, 0), 0);
            QCOMPARE(::setxattr(native, "user.zeichwandel.bytes", "\0\xff\r\n", 4, 0), 0);
            QCOMPARE(::setxattr(native, "user.zeichwandel.leer", "", 0, 0), 0);
        }
        if (acl) QCOMPARE(QProcess::execute("setfacl", {"-m", "u:nobody:r,g:nogroup:rw", path}), 0);
        if (situation == "hard link")
            QCOMPARE(::link(QFile::encodeName(path), QFile::encodeName(folder + "/anderer.txt")),
                     0);
        const QString identity = IdentityOf(path);
        const ino_t inode = InodeOf(path);
        const QStringList entries = Entries(folder);

        const RunAs as = situation == "owner saves"    ? AsUser(accounts->owner)
                         : situation == "member saves" ? AsUser(accounts->member)
                                                       : Self;
        QCOMPARE(OutcomeInChild([&] { WriteFileBytes(path, "neuer Inhalt\r\n"); }, as), QString());

        QCOMPARE(Content(path), QByteArray("neuer Inhalt\r\n"));
        QCOMPARE(IdentityOf(path), identity);
        QCOMPARE(InodeOf(path) == inode, inPlace);
        QCOMPARE(Entries(folder), entries);
        if (situation == "hard link")
            QCOMPARE(Content(folder + "/anderer.txt"), QByteArray("neuer Inhalt\r\n"));
        if (situation == "member saves") {
            // The owner still reads and writes the file.
            QCOMPARE(OutcomeInChild(
                         [&] {
                             if (ReadFileBytes(path, 1024) != "neuer Inhalt\r\n")
                                 throw std::runtime_error("other text");
                             WriteFileBytes(path, "vom Besitzer\r\n");
                         },
                         AsUser(accounts->owner)),
                     QString());
            QCOMPARE(Content(path), QByteArray("vom Besitzer\r\n"));
            QCOMPARE(IdentityOf(path), identity);
        }
    }

    // Nobody else may read the new text before the file has its final permissions: the
    // temporary file is private from its creation on, whatever the umask, and opens up only as
    // far as the old file was open.
    void temporaryFileStaysPrivate_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("seen");
        QTest::newRow("private file") << 0600 << "created 0600 closed, before rename 0600 closed";
        QTest::newRow("readable file") << 0644 << "created 0600 closed, before rename 0644 open";
    }
    void temporaryFileStaysPrivate() {
        QFETCH(int, mode);
        QFETCH(QString, seen);
        if (::geteuid() != 0) QSKIP("trying the file as another user needs root");
        PutFile(At("text.txt"), "alt", mode_t(mode));

        const QString watched = ReportInChild([&] {
            ::umask(0);
            detail::WholeFileSeams().tempFileReached = [](detail::TempFileStage stage,
                                                          const char* tempPath) {
                struct stat st {};
                ::stat(tempPath, &st);
                // Could another user open it now?
                const ChildEnd reader = InChild([&] {
                    return Become(Unprivileged).isEmpty() && ::open(tempPath, O_RDONLY) >= 0
                               ? QStringLiteral("open")
                               : QStringLiteral("closed");
                });
                TempFileSeen() << QStringLiteral("%1 %2 %3")
                                      .arg(stage == detail::TempFileStage::Created
                                               ? "created"
                                               : "before rename")
                                      .arg(st.st_mode & 07777, 4, 8, QChar(u'0'))
                                      .arg(reader.report);
            };
            const QString outcome = Outcome([&] { WriteFileBytes(At("text.txt"), "neu"); });
            return outcome.isEmpty() ? TempFileSeen().join(", ") : outcome;
        });
        QCOMPARE(watched, seen);
        QCOMPARE(Content(At("text.txt")), QByteArray("neu"));
        QCOMPARE(int(ModeOf(At("text.txt"))), mode);
    }

    // A file with a second name is rewritten in place (same inode, both names show the text),
    // with the right length whether the text grows or shrinks, also where the file system cannot
    // reserve space ahead; the backup it needed meanwhile is gone again.
    void writeInPlace_data() {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("fallocate");
        QTest::newRow("grows") << QByteArray("kurz") << QByteArray(10000, 'l') << true;
        QTest::newRow("grows without fallocate")
            << QByteArray("kurz") << QByteArray(10000, 'l') << false;
        QTest::newRow("shrinks") << QByteArray(10000, 'l') << QByteArray("kurz") << true;
        QTest::newRow("emptied") << QByteArray("alt") << QByteArray() << true;
    }
    void writeInPlace() {
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, text);
        QFETCH(bool, fallocate);
        PutFile(At("text.txt"), old, 0666);
        QCOMPARE(::link(QFile::encodeName(At("text.txt")), QFile::encodeName(At("anderer.txt"))),
                 0);
        const ino_t inode = InodeOf(At("text.txt"));

        QCOMPARE(OutcomeInChild(
                     [&] {
                         if (!fallocate) detail::WholeFileSeams().reserveSpace = NoFallocate;
                         WriteFileBytes(At("text.txt"), text.toStdString());
                     },
                     Unprivileged),
                 QString());
        QCOMPARE(Content(At("text.txt")), text);
        QCOMPARE(Content(At("anderer.txt")), text);
        QCOMPARE(InodeOf(At("text.txt")), inode);
        QCOMPARE(int(ModeOf(At("text.txt"))), 0666);
        QCOMPARE(Entries(dir_), (QStringList{"anderer.txt", "text.txt"}));
    }

    // A save that runs out of room (the file size limit, or a full disk) reports the failed
    // write and leaves the old file byte for byte as it was, with no temporary file behind:
    // when replacing through a temporary file, when writing in place (a file with a second name),
    // and when writing in place on a file system without fallocate. The whole case runs in a child,
    // which may mount the small disk in a mount namespace of its own.
    void failedWriteKeepsOldFile_data() {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("fallocate");
        QTest::addColumn<bool>("fullDisk");
        for (const bool fullDisk : {false, true}) {
            const char* limit = fullDisk ? ", full disk" : ", size limit";
            QTest::addRow("replace%s", limit) << true << true << fullDisk;
            QTest::addRow("in place%s", limit) << false << true << fullDisk;
            QTest::addRow("in place without fallocate%s", limit) << false << false << fullDisk;
        }
    }
    void failedWriteKeepsOldFile() {
        QFETCH(bool, replace);
        QFETCH(bool, fallocate);
        QFETCH(bool, fullDisk);
        const QByteArray old = QByteArray::fromStdString(AllByteValues());
        const std::string text(64 * 1024, 'n');

        const QString result = ReportInChild([&]() -> QString {
            if (fullDisk)
                if (const QString why = MountSmallDisk(dir_); !why.isEmpty()) return "skip: " + why;
            // The saving user's own file, so that replacing it is allowed.
            if (!WriteFile(At("text.txt"), old, 0666) ||
                (::geteuid() == 0 &&
                 ::chown(QFile::encodeName(At("text.txt")), Nobody, Nobody) != 0))
                return QStringLiteral("setup failed");
            if (!replace && ::link(QFile::encodeName(At("text.txt")),
                                   QFile::encodeName(At("anderer.txt"))) != 0)
                return QStringLiteral("link failed");
            if (fullDisk) FillDisk(At("voll"));
            if (!fallocate) detail::WholeFileSeams().reserveSpace = NoFallocate;
            detail::WholeFileSeams().tempFileReached = [](detail::TempFileStage, const char*) {
                TempFileSeen() << QString();
            };
            if (const QString why = Become(Unprivileged); !why.isEmpty()) return why;
            LimitFileSize(fullDisk ? RLIM_INFINITY : 4096);
            const QString outcome = Outcome([&] { WriteFileBytes(At("text.txt"), text); });
            return QStringList{outcome, TempFileSeen().isEmpty() ? "in place" : "temporary file",
                               Content(At("text.txt")) == old ? "intact" : "damaged",
                               Entries(dir_).join(u',')}
                .join(u'\n');
        });
        if (result.startsWith("skip: ")) QSKIP(qPrintable(result.mid(6)));
        const QString entries = replace ? "text.txt" : "anderer.txt,text.txt";
        QCOMPARE(result, QStringList({WriteFailed, replace ? "temporary file" : "in place",
                                      "intact", fullDisk ? entries + ",voll" : entries})
                             .join(u'\n'));
    }

    // A new file that could not be written whole goes again; a link it was made through stays.
    void failedNewFileLeavesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("new name") << "neu.txt" << QStringList();
        QTest::newRow("through a dangling link") << "link.txt" << QStringList{"link.txt"};
    }
    void failedNewFileLeavesNothing() {
        QFETCH(QString, name);
        QFETCH(QStringList, left);
        if (name == "link.txt") QVERIFY(QFile::link("neu.txt", At("link.txt")));
        const std::string text(64 * 1024, 'n');
        QCOMPARE(OutcomeInChild([&] { WriteFileBytes(At(name), text); }, Unprivileged, 4096),
                 WriteFailed);
        QCOMPARE(Entries(dir_), left);
    }
};

QTEST_GUILESS_MAIN(WholeFileTest)
#include "WholeFile_test.moc"
