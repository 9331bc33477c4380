// One file converted where it lies, in both directions, for every kind of file the tool may be
// given: what it makes of the bytes, what it keeps of the file, what it refuses before touching
// anything, and what its outcome says.

#include "BatchMessages.h"
#include "ByteNamedFiles.h"
#include "FileBytes.h"
#include "FileNames.h"
#include "FileOutcomes.h"
#include "InChild.h"
#include "Messages.h"
#include "SaveStandIns.h"
#include "TestFolder.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

Q_DECLARE_METATYPE(BatchMode)

namespace {

struct stat StatOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// What a save must keep of a file: owner, group, mode, names and every extended attribute (an
// ACL shows as system.posix_acl_access).
std::string Identity(const std::string& path) {
    const struct stat st = StatOf(path);
    std::ostringstream identity;
    identity << "owner " << st.st_uid << ", group " << st.st_gid << ", mode " << std::oct
             << st.st_mode << std::dec << ", links " << st.st_nlink;
    std::string names(64 * 1024, '\0');
    const ssize_t length = ::listxattr(path.c_str(), names.data(), names.size());
    for (std::size_t at = 0; length > 0 && at < std::size_t(length);) {
        const std::string name = names.c_str() + at;
        std::string value(64 * 1024, '\0');
        const ssize_t size = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        identity << '\n'
                 << name << '='
                 << Printable(value.substr(0, std::size_t(std::max<ssize_t>(size, 0))));
        at += name.size() + 1;
    }
    return identity.str();
}

// A time long past, so that any write of the file shows in its mtime.
void BackDate(const std::string& path) {
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Whether thread `tid` of this process is in the middle of an open(2).
bool InOpen(pid_t tid) {
    std::ifstream syscall("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    syscall >> number;
    return number == 2 /* open */ || number == 257 /* openat */;
}

} // namespace

class FileConversionFilesTest : public QObject, TestFolder {
    Q_OBJECT

private slots:
    void init() { MakeTestFolder(0777); }
    // Qt's removal would look for the names that are not UTF-8 under other names.
    void cleanup() {
        TidyTestFolder();
        EmptyFolder(QFile::encodeName(dir_).toStdString());
    }

    // Every kind of file, both ways. A converted file holds exactly what the letters written out
    // byte by byte make of it, and is still the same file (owner, group, mode, attributes, ACL,
    // other names); a file that needs nothing or is refused is not written at all (mtime, inode
    // and the folder's names as they were).
    void eachKindOfFile_data() {
        QTest::addColumn<BatchMode>("mode");
        QTest::addColumn<QString>("situation");
        // As Shown gives it; "either" where the save may convert or refuse, "interrupted" for the
        // window's message about the leftovers.
        QTest::addColumn<QString>("outcome");
        const std::pair<BatchMode, const char*> modes[] = {
            {BatchMode::DosToWindows, "DOS => Windows"},
            {BatchMode::WindowsToDos, "Windows => DOS"}};
        const QString converted = QStringLiteral("umgewandelt 7");
        for (const auto& [mode, direction] : modes) {
            const auto row = [&, mode = mode, direction = direction](const char* situation,
                                                                     const QString& outcome) {
                QTest::addRow("%s, %s", direction, situation) << mode << situation << outcome;
            };
            row("every byte, mixed breaks", converted);
            row("CR only", converted);
            row("LF only", converted);
            row("hard link", converted);
            row("user attribute", converted);
            row("colleague's shared file with ACL, saved by a group member", converted);
            row("name not UTF-8", converted);
            row("read-only folder", "either");
            row("empty", "unverändert");
            row("no letters of this direction", "unverändert");
            row("missing", QStringLiteral("Fehler: ") + Msg::NotFound);
            row("folder", QStringLiteral("Fehler: ") + Msg::IsAFolder);
            row("FIFO with a writer waiting", QStringLiteral("Fehler: ") + Msg::NotARegularFile);
            row("device", QStringLiteral("Fehler: ") + Msg::NotARegularFile);
            row("over 1 GiB", QStringLiteral("Fehler: ") + Msg::OverOneGiB);
            row("over ulimit -f", QStringLiteral("Fehler: ") + Msg::OverFileSizeLimit);
            row("backup of an interrupted save beside it", "interrupted");
            row("planted backup of another owner", converted);
        }
    }
    void eachKindOfFile() {
        QFETCH(BatchMode, mode);
        QFETCH(QString, situation);
        QFETCH(QString, outcome);
        const bool root = ::geteuid() == 0;
        if (situation.startsWith("colleague") || situation.startsWith("planted")) {
            if (!root) QSKIP("giving a file to another user needs root");
            if (situation.startsWith("colleague") &&
                QStandardPaths::findExecutable("setfacl").isEmpty())
                QSKIP("setfacl is not installed (package acl)");
        }
        std::string folder = QFile::encodeName(dir_).toStdString();
        std::string name = "text.txt";
        std::string old = EveryByte() + "Zeile\r\nZeile\nZeile\rEnde";
        if (situation == "CR only")
            old = "a\x84\xE4\rb\x94\xF6\rc\x81\xFC\xE1\xDF\r\x8E\xC4\x99\xD6\x9A\xDC\r";
        if (situation == "LF only")
            old = "a\x84\xE4\nb\x94\xF6\nc\x81\xFC\xE1\xDF\n\x8E\xC4\x99\xD6\x9A\xDC\n";
        if (situation == "empty") old.clear();
        if (situation == "no letters of this direction") old = Expected(mode, old);
        if (situation == "name not UTF-8") name = "\x8E\xFF\nname.txt";
        if (situation == "colleague's shared file with ACL, saved by a group member") {
            folder += "/geteilt";
            QCOMPARE(::mkdir(folder.c_str(), 0770), 0);
        }
        if (situation == "read-only folder") {
            folder += "/nur-lesen";
            QCOMPARE(::mkdir(folder.c_str(), 0755), 0);
        }
        std::string path = folder + '/' + name;
        std::function<QString()> prepare;
        std::thread writer;
        std::atomic<bool> writerWoken = false;

        if (situation == "missing") {
            // Nothing there.
        } else if (situation == "folder") {
            QCOMPARE(::mkdir(path.c_str(), 0755), 0);
        } else if (situation.startsWith("FIFO")) {
            QCOMPARE(::mkfifo(path.c_str(), 0666), 0);
        } else if (situation == "device") {
            path = "/dev/null";
        } else if (situation == "over 1 GiB") {
            PutNamedFile(path, "");
            QCOMPARE(::truncate(path.c_str(), off_t(LargestFileBytes) + 1), 0);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            QCOMPARE(::pwrite(fd, "\x84", 1, 0), ssize_t(1));
            ::close(fd);
        } else {
            PutNamedFile(path, old);
        }
        if (situation == "over ulimit -f") {
            prepare = [] {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{100, RLIM_INFINITY};
                return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? QString() : "setrlimit failed";
            };
        }
        if (situation == "hard link")
            QCOMPARE(::link(path.c_str(), (folder + "/anderer.txt").c_str()), 0);
        if (situation == "user attribute")
            QCOMPARE(::setxattr(path.c_str(), "user.herkunft", "DOS\0\xFF", 5, 0), 0);
        if (situation.startsWith("colleague")) {
            QCOMPARE(::chown(path.c_str(), Colleague, Team), 0);
            QCOMPARE(::chmod(path.c_str(), 0660), 0);
            QCOMPARE(::chown(folder.c_str(), Colleague, Team), 0);
            QCOMPARE(::chmod(folder.c_str(), 0770), 0);
            // Entries for others than the saver, who writes through the group.
            QCOMPARE(QProcess::execute("setfacl",
                                       {"-m", "u:4711:r,g:4712:r", QString::fromStdString(path)}),
                     0);
            prepare = [] { return BecomeNobody({Team}); };
        }
        if (situation == "read-only folder") {
            if (root) QCOMPARE(::chown(path.c_str(), Nobody, Nobody), 0);
            QCOMPARE(::chmod(folder.c_str(), 0555), 0);
            prepare = [root] { return root ? BecomeNobody() : QString(); };
        }
        const std::string backup = folder + "/." + name + ".zeichwandel-alt";
        if (situation == "backup of an interrupted save beside it") {
            PutNamedFile(backup, "der vorige Inhalt");
            outcome = QStringLiteral("Fehler: ") +
                      QString::fromStdString(Msg::SaveWasInterrupted(
                          FileNameFromBytes(path), {FileNameFromBytes(backup)}, {}, {}));
        }
        if (situation.startsWith("planted")) {
            PutNamedFile(backup, "von jemand anderem");
            QCOMPARE(::chown(backup.c_str(), Colleague, Team), 0);
        }
        if (QTest::currentTestFailed()) return;
        if (StatOf(path).st_mode != 0 && path != "/dev/null") BackDate(path);
        const struct stat before = StatOf(path);
        const std::string identity = Identity(path);
        const std::vector<std::string> entries = FolderListing(folder);
        std::atomic<pid_t> writerThread = 0;
        if (situation.startsWith("FIFO")) {
            // The writer waits in its open until a reader comes: the tool must not be one.
            writer = std::thread([&] {
                writerThread = pid_t(::gettid());
                const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
                writerWoken = true;
                if (fd >= 0) ::close(fd);
            });
        }
        // A failed check must not leave the writer waiting: a reader of our own lets it go.
        const auto releaseWriter = [&] {
            if (!writer.joinable()) return;
            const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            writer.join();
            if (reader >= 0) ::close(reader);
        };
        const std::unique_ptr<void, std::function<void(void*)>> writerGuard(
            &writer, [&](void*) { releaseWriter(); });
        if (writer.joinable()) {
            QTRY_VERIFY_WITH_TIMEOUT(writerThread != 0 && InOpen(writerThread), ChildHangBoundMs);
        }

        const QString got = ConvertedInChild(FileNameFromBytes(path), mode, prepare);

        const std::string expected = Expected(mode, old);
        if (outcome == "either") {
            // Where no backup can be made beside it and no new file either, the file is left
            // whole; a save that did find a way gives the whole new text.
            const bool converted = got == "umgewandelt 7";
            QVERIFY2(converted || got == QStringLiteral("Fehler: ") +
                                             QString::fromStdString(
                                                 Msg::BackupNotCreatable(FileNameFromBytes(path))),
                     qPrintable(got));
            QCOMPARE(NamedFileContent(path), converted ? expected : old);
            QCOMPARE(Identity(path), identity);
            QCOMPARE(FolderListing(folder), entries);
            return;
        }
        QCOMPARE(got, outcome);
        if (outcome == "umgewandelt 7") {
            QCOMPARE(Printable(NamedFileContent(path)), Printable(expected));
            QCOMPARE(Identity(path), identity);
            QCOMPARE(FolderListing(folder), entries);
            if (situation == "hard link") {
                QCOMPARE(NamedFileContent(folder + "/anderer.txt"), expected);
                QCOMPARE(StatOf(path).st_ino, before.st_ino);
                QCOMPARE(StatOf(path).st_nlink, nlink_t(2));
            }
            if (situation.startsWith("planted"))
                QCOMPARE(NamedFileContent(backup), std::string("von jemand anderem"));
            return;
        }
        // Not written: the same file, the same bytes, the same time, nothing beside it.
        const struct stat after = StatOf(path);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        QCOMPARE(FolderListing(folder), entries);
        if (S_ISREG(before.st_mode) && situation != "over 1 GiB")
            QCOMPARE(Printable(NamedFileContent(path)), Printable(old));
        if (situation.startsWith("FIFO")) {
            QVERIFY(!writerWoken);
            QVERIFY(InOpen(writerThread));
            // Now a reader comes, and the writer goes on.
            releaseWriter();
            QVERIFY(writerWoken);
        }
    }
};

QTEST_GUILESS_MAIN(FileConversionFilesTest)
#include "FileConversion_files_test.moc"
