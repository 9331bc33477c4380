// The filter the name "-" stands for: standard input converted to standard output as it comes,
// over files and pipes, byte for byte; its counts for a probe; how a stop and a reader that went
// away end it.

#include "BatchMessages.h"
#include "ByteNamedFiles.h"
#include "FileOutcomes.h"
#include "InChild.h"
#include "StreamFilter.h"
#include "TestFolder.h"

#include <QtTest>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

Q_DECLARE_METATYPE(BatchMode)

namespace {

// Far more than one piece of the filter, with letters of both code pages on every seam between
// two pieces (256 KiB) and between two pipe fills (64 KiB).
std::string Long() {
    std::string text;
    for (int i = 0; i < 5 * 1024; ++i)
        text += EveryByte().substr(std::size_t(i % 7), 181);
    for (std::size_t seam = 64 << 10; seam + 2 < text.size(); seam += 64 << 10) {
        text[seam - 1] = '\x84';
        text[seam] = '\xE4';
        text[seam + 1] = '\x9A';
    }
    return text;
}

std::size_t CountOf(const std::string& text, const std::string& letters) {
    std::size_t count = 0;
    for (const char c : text)
        count += letters.find(c) != std::string::npos;
    return count;
}

// A file of the test's folder with `bytes`, open for reading.
int FileWith(const QString& path, const std::string& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) return -1;
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

volatile std::sig_atomic_t Stop = 0;

void SetStop(int) {
    Stop = 1;
}

// Whether thread `tid` of this process waits in a read(2).
// Whether the thread waits for input: in a read, or in the wait before it.
bool WaitsForInput(pid_t tid) {
    std::ifstream syscall("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    syscall >> number;
    return number == SYS_read || number == SYS_ppoll;
}

} // namespace

class FileConversionStreamTest : public QObject, TestFolder {
    Q_OBJECT

private slots:
    void init() {
        MakeTestFolder();
        Stop = 0;
    }
    void cleanup() { TidyTestFolder(); }

    // Every byte value, and a text of many pieces, both ways through files and through pipes:
    // exactly the letters written out byte by byte change, every other byte comes through, and
    // the outcome counts the letters. A probe counts both directions and writes nothing.
    void byteExact_data() {
        QTest::addColumn<BatchMode>("mode");
        QTest::addColumn<bool>("pipes");
        QTest::addColumn<bool>("longText");
        for (const bool pipes : {false, true})
            for (const bool longText : {false, true}) {
                const char* over = pipes ? "pipes" : "files";
                const char* text = longText ? "many pieces" : "every byte";
                QTest::addRow("DOS => Windows, %s, %s", over, text)
                    << BatchMode::DosToWindows << pipes << longText;
                QTest::addRow("Windows => DOS, %s, %s", over, text)
                    << BatchMode::WindowsToDos << pipes << longText;
                QTest::addRow("probe, %s, %s", over, text) << BatchMode::Probe << pipes << longText;
            }
    }
    void byteExact() {
        QFETCH(BatchMode, mode);
        QFETCH(bool, pipes);
        QFETCH(bool, longText);
        const std::string text = longText ? Long() : EveryByte() + "\r\n\r\n\n";
        std::string out;
        FileOutcome outcome;
        if (pipes) {
            int in[2], outPipe[2];
            QCOMPARE(::pipe(in), 0);
            QCOMPARE(::pipe(outPipe), 0);
            ssize_t written = 0;
            std::thread writer([&] {
                written = ::write(in[1], text.data(), text.size());
                ::close(in[1]);
            });
            std::thread reader([&] { out = ReadToEnd(outPipe[0]); });
            outcome = FilterStream(in[0], outPipe[1], mode, &Stop);
            ::close(outPipe[1]);
            writer.join();
            reader.join();
            ::close(in[0]);
            ::close(outPipe[0]);
            QCOMPARE(written, ssize_t(text.size()));
        } else {
            const int in = FileWith(At("ein"), text);
            const int outFile = FileWith(At("aus"), "");
            QVERIFY(in >= 0 && outFile >= 0);
            outcome = FilterStream(in, outFile, mode, &Stop);
            ::lseek(outFile, 0, SEEK_SET);
            out = ReadToEnd(outFile);
            ::close(in);
            ::close(outFile);
        }
        const std::size_t dos = CountOf(text, DosLetters);
        const std::size_t windows = CountOf(text, WinLetters);
        if (mode == BatchMode::Probe) {
            QCOMPARE(Shown(outcome), QStringLiteral("geprüft %1/%2").arg(dos).arg(windows));
            QCOMPARE(out.size(), std::size_t(0));
            return;
        }
        QCOMPARE(
            Shown(outcome),
            QStringLiteral("umgewandelt %1").arg(mode == BatchMode::DosToWindows ? dos : windows));
        QCOMPARE(out.size(), text.size());
        QVERIFY(out == Expected(mode, text));
    }

    // A stop before anything is read ends the filter at once, nothing written; a stop that
    // comes while it waits for input (a signal interrupting the read) ends it after what it has
    // passed on. Both are failures: the output is not the whole input converted.
    void stopEndsIt() {
        struct sigaction action {};
        action.sa_handler = SetStop;
        sigemptyset(&action.sa_mask);
        // Without SA_RESTART, as the tool catches its stop signals.
        QCOMPARE(::sigaction(SIGTERM, &action, nullptr), 0);
        int in[2], out[2];
        QCOMPARE(::pipe(in), 0);
        QCOMPARE(::pipe(out), 0);
        QCOMPARE(::write(in[1], "Gr\x81\xE1 ", 5), ssize_t(5));

        Stop = 1;
        QCOMPARE(Shown(FilterStream(in[0], out[1], BatchMode::DosToWindows, &Stop)),
                 QStringLiteral("Fehler: ") + Msg::Interrupted);
        Stop = 0;

        std::atomic<pid_t> filterThread = 0;
        FileOutcome outcome;
        std::thread filter([&] {
            filterThread = ::gettid();
            outcome = FilterStream(in[0], out[1], BatchMode::DosToWindows, &Stop);
        });
        // The filter has passed on what came and waits for more.
        std::string passed(5, '\0');
        QCOMPARE(::read(out[0], passed.data(), passed.size()), ssize_t(5));
        QTRY_VERIFY_WITH_TIMEOUT(filterThread != 0 && WaitsForInput(filterThread),
                                 ChildHangBoundMs);
        // One of the stop signals, which the filter holds back but while it waits: also one that
        // came just before the wait ends it, and is not lost.
        QCOMPARE(::pthread_kill(filter.native_handle(), SIGTERM), 0);
        filter.join();
        QCOMPARE(Shown(outcome), QStringLiteral("Fehler: ") + Msg::Interrupted);
        QCOMPARE(passed, std::string("Gr\xFC\xDF "));
        for (const int fd : {in[0], in[1], out[0], out[1]})
            ::close(fd);
        ::signal(SIGTERM, SIG_DFL);
    }

    // A reader that went away (the other end of the pipe closed) is a failure that says so; the
    // filter does not die of SIGPIPE, which the tool ignores.
    void closedOutput() {
        const ChildEnd end = InChild([] {
            ::signal(SIGPIPE, SIG_IGN);
            int out[2];
            if (::pipe(out) != 0) return QStringLiteral("pipe failed");
            ::close(out[0]);
            const int in = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
            const FileOutcome outcome = FilterStream(in, out[1], BatchMode::DosToWindows, &Stop);
            ::close(in);
            ::close(out[1]);
            return Shown(outcome);
        });
        QCOMPARE(end.exitCode, 0);
        QCOMPARE(end.report, QStringLiteral("Fehler: ") + Msg::OutputClosed);
    }
};

QTEST_GUILESS_MAIN(FileConversionStreamTest)
#include "FileConversion_stream_test.moc"
