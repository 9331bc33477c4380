// Loading a whole file: which names count as files, every way a file is refused, the capacity
// bound whatever size the file reports, readers alongside, and FIFOs that are never opened.

#include "FileBytes.h"
#include "Outcome.h"
#include "TestFolder.h"
#include "WholeFile.h"
#include "WholeFileFixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace wholefile_fixture;

namespace {

// Whether the process is blocked in an openat() call, as a peer waiting at its end of a FIFO is.
bool WaitsInOpen(pid_t pid) {
    QFile where(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!where.open(QIODevice::ReadOnly)) return false;
    return where.readAll().split(' ').value(0).trimmed() == QByteArray::number(SYS_openat);
}

} // namespace

class WholeFileReadTest : public QObject, TestFolder {
    Q_OBJECT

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
};

QTEST_GUILESS_MAIN(WholeFileReadTest)
#include "WholeFile_read_test.moc"
