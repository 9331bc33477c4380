// Saves that cannot be made: refused ones create and change nothing, and one that runs out of
// room reports the failed write and leaves the old file as it was, or no new file behind.

#include "FileBytes.h"
#include "InChild.h"
#include "Outcome.h"
#include "TestFolder.h"
#include "WholeFile.h"
#include "WholeFileFixture.h"
#include "WholeFileSeams.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wholefile_fixture;

namespace {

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

class WholeFileRefusalTest : public QObject, TestFolder, SharedFileUsers {
    Q_OBJECT

private slots:
    // Each test's folder is open to an unprivileged child.
    void init() { MakeTestFolder(0777); }

    void cleanup() { TidyTestFolder(); }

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

QTEST_GUILESS_MAIN(WholeFileRefusalTest)
#include "WholeFile_refusal_test.moc"
