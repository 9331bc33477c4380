#include "FailingAllocations.h"
#include "FileBytes.h"
#include "InChild.h"
#include "LineBreaks.h"
#include "Outcome.h"
#include "TestFolder.h"
#include "WholeFile.h"

#include <QtTest>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZW_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZW_SANITIZED 1
#endif
#endif

namespace {

constexpr std::size_t Piece = ReadPieceBytes;

// Each line's first byte, then the text's length.
std::vector<std::size_t> ReferenceStarts(const std::string& text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    starts.push_back(text.size());
    return starts;
}

// "" when the loaded text holds exactly the file's text normalised and the start of every line.
QString Mismatch(NormalizedText& loaded, const std::string& file) {
    const std::string expected = NormalizeLineBreaks(std::string_view(file));
    if (loaded.View() != expected) return QStringLiteral("other bytes");
    const std::span<const std::size_t> starts = loaded.lineStarts.Whole();
    if (std::vector<std::size_t>(starts.begin(), starts.end()) != ReferenceStarts(expected))
        return QStringLiteral("other line starts");
    return {};
}

// CR LF lines of 20 to 80 bytes, `size` bytes in all.
std::string CrLfLines(std::size_t size) {
    std::mt19937 random(850);
    std::string text;
    while (text.size() < size) {
        text.append(20 + random() % 60, 'a' + char(random() % 26));
        text += "\r\n";
    }
    text.resize(size - 2);
    return text + "\r\n";
}

std::string Repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Lets the process map no more than room bytes beyond what it has mapped now.
bool LimitAddressSpace(rlim_t room) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) return false;
    limit.rlim_cur = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + room;
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

// `text` with `bytes` put in at `at`.
std::string With(std::string text, std::size_t at, const std::string& bytes) {
    return text.replace(at, bytes.size(), bytes);
}

} // namespace

class ReadFileTextTest : public QObject, TestFolder {
    Q_OBJECT

    std::string Put(const std::string& text) {
        PutFile(At("text.txt"), Bytes(text));
        return text;
    }

private slots:
    void init() { MakeTestFolder(); }
    void cleanup() { TidyTestFolder(); }

    // The lines are found piece by piece as the file arrives: breaks on either side of a
    // piece's edge, a lone break in a later piece, more lines than the index first makes room
    // for.
    void holdsTheTextAndEveryLine_data() {
        QTest::addColumn<std::string>("text");
        const std::string lines = CrLfLines(3 * Piece + 1000);
        QTest::newRow("empty") << std::string();
        QTest::newRow("no break") << std::string(Piece + 5, 'x');
        QTest::newRow("CR LF lines over several pieces") << lines;
        QTest::newRow("CR LF split by a piece's edge") << With(lines, Piece - 1, "\r\n");
        QTest::newRow("CR LF after a piece's edge") << With(lines, Piece, "\r\n");
        QTest::newRow("lone CR ending a piece") << With(lines, Piece - 1, "\rx");
        QTest::newRow("lone LF starting a piece") << With(lines, 2 * Piece, "x\n");
        QTest::newRow("lone LF in the last piece") << With(lines, 3 * Piece + 10, "y\nz");
        QTest::newRow("lone CR ending the text") << lines + "\r";
        QTest::newRow("LF only") << std::string(Piece * 2, '\n');
        QTest::newRow("empty lines only") << Repeated("\r\n", Piece);
    }

    void holdsTheTextAndEveryLine() {
        QFETCH(std::string, text);
        Put(text);
        NormalizedText loaded = ReadFileText(At("text.txt"), std::size_t{1} << 30);
        QCOMPARE(Mismatch(loaded, text), QString());
    }

    // A file that reports no size (as under /proc) grows its buffer while it is read, which
    // moves the bytes: the lines are then found after the read.
    void indexesAFileThatGrowsWhileRead() {
        NormalizedText loaded = ReadFileText(QStringLiteral("/proc/self/status"), 1 << 20);
        const std::string text(loaded.View());
        QVERIFY(text.find("Pid:") != std::string::npos);
        QCOMPARE(Mismatch(loaded, text), QString());
    }

    void keepsTheSizeLimit() {
        Put(CrLfLines(Piece + 100));
        QCOMPARE(Outcome([&] { ReadFileText(At("text.txt"), Piece); }),
                 QStringLiteral("Text überschreitet Memo-Kapazität"));
    }

    // Where no thread can be started, the reader finds the lines itself.
    void findsTheLinesWithoutAThread() {
#ifdef ZW_SANITIZED
        QSKIP("the sanitizers reserve address space of their own and abort where it runs out");
#endif
        const std::string text = Put(CrLfLines(2 * Piece + Piece / 2));
        const ChildEnd end = InChild([&]() -> QString {
            // No room for another thread's stack: threads that wait take up the stacks the
            // process has kept from threads that ended, until no more can start.
            if (!LimitAddressSpace(0)) return QStringLiteral("no limit");
            std::mutex mutex;
            std::condition_variable released;
            bool release = false;
            std::vector<std::thread> waiting;
            waiting.reserve(64);
            bool full = false;
            while (!full && waiting.size() < 64) {
                try {
                    waiting.emplace_back([&] {
                        std::unique_lock lock(mutex);
                        released.wait(lock, [&] { return release; });
                    });
                } catch (const std::system_error&) {
                    full = true;
                }
            }
            // Room for the text and its lines, not for a thread's stack.
            QString problem = full ? QString() : QStringLiteral("threads could still be started");
            if (problem.isEmpty() && !LimitAddressSpace(6 << 20)) problem = "no limit";
            if (problem.isEmpty()) {
                NormalizedText loaded;
                problem =
                    Outcome([&] { loaded = ReadFileText(At("text.txt"), std::size_t{1} << 30); });
                if (problem.isEmpty()) problem = Mismatch(loaded, text);
            }
            {
                const std::lock_guard lock(mutex);
                release = true;
            }
            released.notify_all();
            for (std::thread& thread : waiting)
                thread.join();
            return problem;
        });
        QCOMPARE(end.report, QString());
        QCOMPARE(end.exitCode, 0);
    }

    // Memory running out at any allocation of the load, the thread's own among them (its
    // start, the line index growing on it), ends the load with std::bad_alloc, or the load
    // holds the whole text: never a part of it.
    void allOrNothingWhenMemoryRunsOut_data() {
        QTest::addColumn<bool>("staysShort");
        QTest::newRow("one allocation fails") << false;
        QTest::newRow("memory stays short") << true;
    }

    void allOrNothingWhenMemoryRunsOut() {
        QFETCH(bool, staysShort);
        // Short lines: the index outgrows the room it is first given, more than once.
        const std::string text = Put(Repeated("ab\r\n", 3 * Piece / 4));
        const QString path = At("text.txt");
        for (long left = 0;; ++left) {
            QVERIFY(left < 1000);
            NormalizedText loaded;
            bool outOfMemory = false;
            FailingAllocations::StaysShort = staysShort;
            FailingAllocations::Left = left;
            try {
                loaded = ReadFileText(path, std::size_t{1} << 30);
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            }
            // Still counting down: nothing failed.
            const bool noneFailed = FailingAllocations::Left > 0;
            FailingAllocations::Left = -1;
            FailingAllocations::StaysShort = false;
            if (!outOfMemory) QCOMPARE(Mismatch(loaded, text), QString());
            if (noneFailed) break;
        }
    }
};

QTEST_MAIN(ReadFileTextTest)
#include "ReadFileText_test.moc"
