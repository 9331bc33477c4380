/*
 * Checks how FileExists, ReadFileBytes and WriteFileBytes treat real files, links, FIFOs, devices,
 * locks and permissions, comparing the exact message a refused call throws. Before each data row
 * init prepares an empty folder, the test lays out its files there, makes the call and then
 * inspects what is on disk. Calls that might block, or that need lower rights or a file size
 * limit, go through OutcomeInChild, which forks and passes back only the message text. The file
 * system is what parent and child share, so the parent can check contents, modes and inodes
 * afterwards. Finally cleanup restores the folder modes that a test took away.
 */
#include "FileBytes.h"
#include "FileStream.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Serves as both user id and group id when a child gives up root.
constexpr uid_t nobody = 65534;

// The path goes into the message exactly as the test passed it, so a message naming a link's
// target or a temporary file instead would not compare equal.
QString CannotOpen(const QString& path) {
    return QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(path);
}
QString CannotCreate(const QString& path) {
    return QStringLiteral("Datei %1 kann nicht erstellt werden").arg(path);
}
const QString overCapacity = QStringLiteral("Text überschreitet Memo-Kapazität");
const QString writeFailed = QStringLiteral("Stream-Write-Fehler");

// What a file call ended with: "" for success, else the message it threw.
QString Outcome(const std::function<void()>& call) {
    // Success is the empty string, so an exception with an empty message would look like success
    // here.
    try {
        call();
        return {};
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

// Self keeps the ids of the test process. Unprivileged changes them only when that process is
// root; otherwise the child already lacks root's rights.
enum class As { Self, Unprivileged };

// Runs a file call in a forked child and reports its outcome. The child may lower its file size
// limit or drop root (so permission cases hold when the tests run as root) without touching
// the test process; a call that blocks is reported instead of hanging the test.
QString OutcomeInChild(const std::function<void()>& call, As as = As::Self,
                       rlim_t fileSizeLimit = RLIM_INFINITY) {
    // The pipe is the child's only way to report. Variables that the call changes are changed in
    // the child's copy of memory, so a test that needs the bytes read must use Outcome instead.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return QStringLiteral("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // Groups go first and the user id last, because after setuid the process may no longer
        // change its groups. If a step fails the child exits with 3 rather than running the call
        // with too many rights.
        if (as == As::Unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(3);
        // RLIM_INFINITY stands for "leave the limit alone".
        if (fileSizeLimit != RLIM_INFINITY) {
            // Beyond the limit write() then fails with EFBIG instead of killing the process.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        const QByteArray message = Outcome(call).toUtf8();
        // Success writes 0 bytes, which also counts as sent. The child leaves through _exit so
        // that it runs no destructors or exit handlers; otherwise it could delete the temporary
        // folder the parent still uses.
        const bool sent = ::write(pipeFds[1], message.constData(), size_t(message.size())) ==
                          ssize_t(message.size());
        ::_exit(sent ? 0 : 4);
    }
    ::close(pipeFds[1]);
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child still runs, so the loop can watch the clock
    // instead of waiting forever.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        // After 10 seconds the child is killed and then waited for, so no zombie process stays
        // behind.
        if (clock.elapsed() > 10000) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ::close(pipeFds[0]);
            return QStringLiteral("blocked");
        }
        QTest::qSleep(5);
    }
    // Reading starts only after the child has ended, so a message must fit into the pipe's buffer;
    // a longer one would stall the child until it counts as blocked.
    QByteArray message;
    char buffer[512];
    // The read ends with 0 at end of file, which needs every write end closed: the parent closed
    // its own before waiting, and the child's went with the child.
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, got);
    ::close(pipeFds[0]);
    // The number shown is the raw wait status, not the exit code: an exit with 3 appears as 768 (3
    // * 256), a death by signal as a value with the signal in its low bits.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("child failed with status %1").arg(status);
    return QString::fromUtf8(message);
}

// Gives 3 * 256 = 768 bytes, NUL, CR and LF included, so text conversion or a stop at NUL would
// show.
std::string AllByteValues() {
    std::string bytes;
    for (int round = 0; round < 3; ++round)
        for (int value = 0; value < 256; ++value)
            bytes.push_back(char(value));
    return bytes;
}

// The mask keeps the permission, setuid, setgid and sticky bits and drops the file type. A failed
// stat leaves the zeroed struct, so a missing file yields 0.
mode_t ModeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// An unchanged inode number tells a file rewritten in place from one replaced by a rename.
ino_t InodeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

// A failed QCOMPARE returns from this helper only; the failure is recorded, but the calling test
// goes on.
void SetMode(const QString& path, mode_t mode) {
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

} // namespace

// Qt Test runs each private slot as a test, once per row of the slot with the same name plus
// _data, with init before and cleanup after every row.
class FileStreamTest : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString dir_; // a fresh, empty folder for each test, reachable by an unprivileged child

    QString At(const QString& name) const { return dir_ + u'/' + name; }

private slots:
    void init() {
        QVERIFY(tmp_.isValid());
        // QTemporaryDir makes its folder accessible to the owner alone; without this a child that
        // dropped root could not reach anything below it.
        SetMode(tmp_.path(), 0755);
        // Function and row name together keep the folders apart, as in
        // "readBounded_one_byte_over". A test without rows has an empty tag and gets a name ending
        // in "_".
        dir_ = tmp_.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u'_' +
                             QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
        QVERIFY(QDir().mkpath(dir_));
        // Set explicitly because the umask trims the mode mkpath uses. The child must be able to
        // create and rename files here, or a refusal could come from the folder instead of the
        // case under test.
        SetMode(dir_, 0777);
    }

    void cleanup() {
        // Folders made read-only by a test must be removable again.
        for (const QString& sub : QDir(dir_).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            SetMode(At(sub), 0755);
        // Undoes the 0555 of the read-only folder tests; without write permission here a run
        // without root could not delete the entries.
        SetMode(dir_, 0755);
    }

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
        // A relative link target is resolved from the link's own folder, so this reaches brief.txt
        // whatever the working folder is.
        QVERIFY(QFile::link("brief.txt", At("link")));
        QVERIFY(QFile::link("nirgends.txt", At("dangling")));
        QCOMPARE(::mkfifo(QFile::encodeName(At("fifo")).constData(), 0644), 0);
        // The empty row passes a null QString, since At would turn an empty name into the path of
        // the existing test folder.
        QCOMPARE(FileExists(name.isEmpty() ? QString() : At(name)), exists);
    }

    // Every way a file can be refused, each checked in a child so that a FIFO or device that
    // blocks shows up as "blocked" and permissions bind even when the tests run as root.
    void readRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "fehlt.txt";
        QTest::newRow("folder") << "ordner";
        // A plain blocking open for reading waits here until a writer comes, which would show up
        // as "blocked".
        QTest::newRow("fifo without writer") << "fifo";
        // Must be refused as not openable; reading up to the capacity would give the over-capacity
        // message instead.
        QTest::newRow("endless device") << "/dev/zero";
        QTest::newRow("no read permission") << "geheim.txt";
        QTest::newRow("locked by a writer") << "gesperrt.txt";
    }
    void readRefused() {
        QFETCH(QString, name);
        const QString path = name.startsWith(u'/') ? name : At(name);
        QVERIFY(QDir(dir_).mkdir("ordner"));
        QCOMPARE(::mkfifo(QFile::encodeName(At("fifo")).constData(), 0666), 0);
        // Mode 0000 shuts out the owner too, so the case also holds when the tests run without
        // root.
        PutFile(At("geheim.txt"), "geheim", 0000);
        PutFile(At("gesperrt.txt"), "halb geschrieben");
        // A separate open file description conflicts like another program would.
        const int writer = ::open(QFile::encodeName(At("gesperrt.txt")).constData(), O_RDWR);
        QVERIFY(writer >= 0);
        // LOCK_NB makes a conflict fail at once instead of hanging. The lock lasts as long as the
        // descriptor, so writer stays open until the child has finished.
        QCOMPARE(::flock(writer, LOCK_EX | LOCK_NB), 0);

        const QString outcome =
            OutcomeInChild([&] { ReadFileBytes(path, 1024); }, As::Unprivileged);
        ::close(writer);
        QCOMPARE(outcome, CannotOpen(path));
    }

    void readBounded_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<bool>("fits");
        // The capacity is inclusive: 100 bytes fit into 100, and 101 are refused rather than cut
        // short.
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
        // Runs in this process because the bytes read are needed for the comparison.
        const QString outcome = Outcome([&] { read = ReadFileBytes(At("text.txt"), capacity); });
        QCOMPARE(outcome, fits ? QString() : overCapacity);
        if (fits) QCOMPARE(QByteArray::fromStdString(read), content);
    }

    // Files under /proc report size 0 but have content: the size must not cut the read short,
    // nor let it run past the capacity.
    void readIgnoresSizeHint() {
        const QString status = QStringLiteral("/proc/self/status");
        QVERIFY(FileExists(status));
        QVERIFY(ReadFileBytes(status, 1 << 20).find("Pid:") != std::string::npos);
        // A check of the reported size alone would pass, as 0 is below 16; only counting the bytes
        // actually read finds the excess.
        QCOMPARE(Outcome([&] { ReadFileBytes(status, 16); }), overCapacity);
    }

    // Counterpart to the "locked by a writer" row: shared locks coexist, so another reader must
    // not cause a refusal.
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
        // An empty old content means that no file exists before the save.
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QByteArray>("text");
        const QString name = QStringLiteral("text.txt");
        QTest::newRow("every byte value, new file")
            << name << QByteArray() << QByteArray::fromStdString(AllByteValues());
        // The new text has 6 bytes, so a save that failed to shorten the file would leave 4994 old
        // ones behind it.
        QTest::newRow("replaces a longer file")
            << name << QByteArray(5000, 'x') << QByteArray("kurz\r\n");
        QTest::newRow("empty text gives 0 bytes") << name << QByteArray("alt\r\n") << QByteArray();
        QTest::newRow("no final line break added") << name << QByteArray() << QByteArray("a\r\nb");
        // 255 bytes is the usual Linux limit for one name, so a temporary name formed by adding to
        // the file's name would be too long.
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
        // The folder must hold this one entry, which catches a temporary file left behind.
        QCOMPARE(Entries(dir_), QStringList{name});
    }

    void writeKeepsPermissions_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("private") << 0600;
        QTest::newRow("group readable") << 0640;
        QTest::newRow("everyone writes") << 0666;
    }
    // A file replaced through a new one would get default permissions unless the old mode is
    // carried over.
    void writeKeepsPermissions() {
        QFETCH(int, mode);
        PutFile(At("text.txt"), "alt", mode_t(mode));
        WriteFileBytes(At("text.txt"), "neu");
        QCOMPARE(Content(At("text.txt")), QByteArray("neu"));
        QCOMPARE(int(ModeOf(At("text.txt"))), mode);
    }

    void newFileFollowsUmask() {
        // A new file asks for 0666, and 0666 without the bits of 027 is 0640. The umask belongs to
        // the whole process, so it is restored before the comparison, which may return early.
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
        // The "@" stands for the test folder, which is filled in later because the rows are built
        // before init sets dir_.
        QTest::newRow("absolute link") << "@/ziel/text.txt"
                                       << "ziel/text.txt";
        // Two steps must be followed: link.txt to kette.txt to ziel/text.txt.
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

        // symLinkTarget gives an absolute path, so the expected target is made absolute as well.
        // It names the next step only, kette.txt in the chained case, which shows the link itself
        // was not redirected.
        QCOMPARE(QFileInfo(At("link.txt")).symLinkTarget(),
                 QFileInfo(linkTarget.startsWith(u'/') ? linkTarget : At(linkTarget))
                     .absoluteFilePath());
        QVERIFY(QFileInfo(At("link.txt")).isSymLink());
        QCOMPARE(Content(At(target)), QByteArray("neu"));
        // Only the file that existed before has a mode to keep; the newly created neu.txt has
        // none.
        if (target.endsWith("text.txt")) QCOMPARE(int(ModeOf(At(target))), 0640);
        QCOMPARE(Entries(dir_), (QStringList{"kette.txt", "link.txt", "ziel"}));
    }

    // Refused saves create nothing and change nothing; run unprivileged so a read-only file
    // stays read-only even for root.
    void writeRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("folder missing") << "fehlt/text.txt";
        QTest::newRow("name of a folder") << "ordner";
        QTest::newRow("read-only file") << "schreibgeschuetzt.txt";
        QTest::newRow("fifo") << "fifo";
    }
    void writeRefused() {
        QFETCH(QString, name);
        QVERIFY(QDir(dir_).mkdir("ordner"));
        // The folder is writable, so a rename over this file would succeed; the refusal has to
        // come from the file's own mode.
        PutFile(At("schreibgeschuetzt.txt"), "bleibt", 0444);
        QCOMPARE(::mkfifo(QFile::encodeName(At("fifo")).constData(), 0666), 0);
        const QStringList before = Entries(dir_);

        QCOMPARE(OutcomeInChild([&] { WriteFileBytes(At(name), "neu"); }, As::Unprivileged),
                 CannotCreate(At(name)));
        // Also shows that the missing folder was not created on the way.
        QCOMPARE(Entries(dir_), before);
        QCOMPARE(Content(At("schreibgeschuetzt.txt")), QByteArray("bleibt"));
    }

    // Without write permission on the folder the file is rewritten in place (same inode), with
    // the right length whether the text grows or shrinks.
    void writeInPlaceWhenFolderIsReadOnly_data() {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("grows") << QByteArray("kurz") << QByteArray(10000, 'l');
        // Without cutting the file to length, 9996 old bytes would follow the new 4.
        QTest::newRow("shrinks") << QByteArray(10000, 'l') << QByteArray("kurz");
        QTest::newRow("emptied") << QByteArray("alt") << QByteArray();
    }
    void writeInPlaceWhenFolderIsReadOnly() {
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, text);
        PutFile(At("text.txt"), old, 0666);
        const ino_t inode = InodeOf(At("text.txt"));
        // Comes after PutFile, since a run without root could no longer create the file. The
        // folder now forbids new entries, while the file's 0666 still allows writing to it.
        SetMode(dir_, 0555);

        // Root ignores permission bits and could still create files in the folder, so the child
        // must drop it for this case to arise.
        QCOMPARE(OutcomeInChild([&] { WriteFileBytes(At("text.txt"), text.toStdString()); },
                                As::Unprivileged),
                 QString());
        QCOMPARE(Content(At("text.txt")), text);
        QCOMPARE(InodeOf(At("text.txt")), inode);
        QCOMPARE(int(ModeOf(At("text.txt"))), 0666);
        QCOMPARE(Entries(dir_), QStringList{"text.txt"});
    }

    // A save that runs out of room (here: the file size limit) reports the failed write and
    // leaves the old file byte for byte as it was, with no temporary file behind, both when
    // replacing through a temporary file and when writing in place.
    void failedWriteKeepsOldFile_data() {
        QTest::addColumn<bool>("folderWritable");
        QTest::newRow("replace") << true;
        QTest::newRow("in place") << false;
    }
    void failedWriteKeepsOldFile() {
        QFETCH(bool, folderWritable);
        const QByteArray old = QByteArray::fromStdString(AllByteValues());
        PutFile(At("text.txt"), old, 0666);
        if (!folderWritable) SetMode(dir_, 0555);
        // 65536 bytes against a limit of 4096 must fail partway. The old 768 bytes lie below the
        // limit, so it does not stand in the way of keeping or putting back the old content.
        const std::string text(64 * 1024, 'n');

        QCOMPARE(
            OutcomeInChild([&] { WriteFileBytes(At("text.txt"), text); }, As::Unprivileged, 4096),
            writeFailed);
        QCOMPARE(Content(At("text.txt")), old);
        QCOMPARE(Entries(dir_), QStringList{"text.txt"});
    }
};

// Builds a main without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(FileStreamTest)
#include "FileStream_test.moc"
