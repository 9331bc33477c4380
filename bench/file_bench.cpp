// Cost of loading and saving whole text files: ReadFileBytes and WriteFileBytes beside a plain
// read() / write() of the same file, with the extra memory each needs at its peak. Reads come
// from the page cache (the file was just written); both write columns include fsync, since a
// save that says it is done must have reached the disk.
// A second table takes the same files through the text pane, as the load and save commands do
// once their dialog has named the file, beside a plain QPlainTextEdit::setPlainText of the same
// text: what the pane itself costs on top of the file I/O.

#include "CodepageText.h"
#include "LineBreaks.h"
#include "Memo.h"
#include "WholeFile.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::size_t OneMiB = 1024 * 1024;
constexpr int Rounds = 5;
constexpr int PaneRounds = 3;

std::string RawRead(const std::string& path, std::size_t size) {
    std::string bytes(size, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::read(fd, bytes.data() + filled, size - filled);
        if (got <= 0) break;
        filled += std::size_t(got);
    }
    ::close(fd);
    bytes.resize(filled);
    return bytes;
}

void RawWrite(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) break;
        done += std::size_t(put);
    }
    ::fsync(fd);
    ::close(fd);
}

// DOS text with CR LF line breaks, lines of about 90 bytes (64 MiB stay within the pane's line
// limit).
std::string Text(std::size_t size) {
    std::string text;
    text.reserve(size);
    const std::string line = "Der Br\x81"
                             "ckenw\x84rter \x94"
                             "ffnet t\x84glich um acht Uhr, "
                             "und abends schlie\xE1t er die Br\x81"
                             "cke wieder.\r\n";
    while (text.size() < size)
        text.append(line, 0, std::min(line.size(), size - text.size()));
    return text;
}

long StatusKiB(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long value = -1;
    const std::string format = std::string(field) + ": %ld";
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, format.c_str(), &value) == 1) break;
    std::fclose(status);
    return value;
}

// Highest resident size of this process so far, in KiB.
long OwnPeakKiB() {
    return StatusKiB("VmHWM");
}

// What the load command does once its dialog has named the file.
void LoadIntoPane(TMemo& memo, const QString& path) {
    const std::string text = NormalizeLineBreaks(ReadFileBytes(path, TMemo::Capacity));
    if (text.size() == memo.TextLength() && text == memo.Text()) return;
    memo.SetText(text);
}

// What the save command does once its dialog has named the file (and the user said "&Ja").
void SaveFromPane(TMemo& memo, const QString& path) {
    WriteFileBytes(path, memo.TextView());
}

// A shown pane in a window of ordinary size; laid out and painted before it returns.
template <class Pane> void ShowPane(Pane& pane) {
    pane.resize(800, 600);
    pane.show();
    QCoreApplication::processEvents();
}

// One pane step on `path` in a fresh copy of this program; prints the extra resident memory
// at its peak beyond what the process held right before the step (the window, and for a save
// the text already in the pane), found by resetting the kernel's peak mark.
int PaneStep(const std::string& step, const std::string& path, std::size_t size) {
    int argc = 1;
    char name[] = "file_bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    const QString file = QString::fromStdString(path);
    TMemo memo;
    QPlainTextEdit plain;
    QString shown;
    if (step == "plain-set") {
        shown = Win1252ToUnicode(Text(size));
        ShowPane(plain);
    } else {
        ShowPane(memo);
        if (step == "pane-save") LoadIntoPane(memo, file);
        QCoreApplication::processEvents();
    }
    const long before = StatusKiB("VmRSS");
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    const bool reset = clear && std::fputs("5", clear) >= 0 && std::fclose(clear) == 0;
    if (!reset) return 1;

    if (step == "pane-load") {
        LoadIntoPane(memo, file);
        QCoreApplication::processEvents();
    } else if (step == "pane-save") {
        SaveFromPane(memo, file);
    } else if (step == "plain-set") {
        plain.setPlainText(shown);
        QCoreApplication::processEvents();
    }
    std::printf("%ld\n", std::max(0L, OwnPeakKiB() - before));
    std::fflush(stdout);
    return step == "plain-set" || memo.TextLength() == size ? 0 : 1;
}

// One step of the table on `path`, run in a fresh copy of this program so that its peak is its
// own and not memory an earlier step left behind; prints that peak. The "idle" steps only set
// up (the text to save) and are the baseline the peak is measured from.
int Step(const std::string& step, const std::string& path, std::size_t size) {
    if (step.rfind("pane-", 0) == 0 || step.rfind("plain-", 0) == 0)
        return PaneStep(step, path, size);
    std::size_t done = 0;
    if (step == "read")
        done = ReadFileBytes(QString::fromStdString(path), TMemo::Capacity).size();
    else if (step == "raw-read")
        done = RawRead(path, size).size();
    else if (step == "idle-read")
        done = size;
    else {
        const std::string text = Text(size);
        if (step == "write")
            WriteFileBytes(QString::fromStdString(path), text);
        else if (step == "raw-write")
            RawWrite(path, text);
        done = text.size();
    }
    std::printf("%ld\n", OwnPeakKiB());
    std::fflush(stdout);
    return done == size ? 0 : 1;
}

long PeakKiB(const char* self, const std::string& step, const std::string& path, std::size_t size) {
    int output[2];
    if (::pipe(output) != 0) return -1;
    const std::string sizeText = std::to_string(size);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        ::execl(self, self, "--step", step.c_str(), path.c_str(), sizeText.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(output[1]);
    char answer[64] = {};
    const ssize_t got = child > 0 ? ::read(output[0], answer, sizeof answer - 1) : -1;
    ::close(output[0]);
    int status = -1;
    if (child > 0) ::waitpid(child, &status, 0);
    return got > 0 && status == 0 ? std::atol(answer) : -1;
}

struct Measure {
    double bestMs = 1e300;
    bool peakKnown = false;
    double peakMiB = 0; // extra resident memory at the peak
};

double BestMs(int rounds, const std::function<void()>& body) {
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
    }
    return best;
}

Measure Run(const char* self, const std::string& step, const std::string& path, std::size_t size,
            const std::function<void()>& body) {
    Measure measure;
    measure.bestMs = BestMs(Rounds, body);
    const std::string idle = step.find("read") != std::string::npos ? "idle-read" : "idle-write";
    const long peak = PeakKiB(self, step, path, size);
    const long baseline = PeakKiB(self, idle, path, size);
    measure.peakKnown = peak >= 0 && baseline >= 0;
    // A few KiB either way are noise of the process itself.
    measure.peakMiB = std::max(0.0, double(peak - baseline) / 1024.0);
    return measure;
}

// The pane steps print their extra memory themselves. Each round's body sets up untimed
// (emptying the pane, so a load really replaces the text) and returns the time of the step.
Measure RunPane(const char* self, const std::string& step, const std::string& path,
                std::size_t size,
                const std::function<std::chrono::steady_clock::duration()>& body) {
    Measure measure;
    for (int round = 0; round < PaneRounds; ++round)
        measure.bestMs =
            std::min(measure.bestMs, std::chrono::duration<double, std::milli>(body()).count());
    const long extra = PeakKiB(self, step, path, size);
    measure.peakKnown = extra >= 0;
    measure.peakMiB = double(extra) / 1024.0;
    return measure;
}

std::string Cell(const Measure& m) {
    char cell[64];
    if (!m.peakKnown)
        std::snprintf(cell, sizeof cell, "%9.1f ms      n/a", m.bestMs);
    else
        std::snprintf(cell, sizeof cell, "%9.1f ms %6.1f MiB", m.bestMs, m.peakMiB);
    return cell;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--step") == 0)
        return Step(argv[2], argv[3], std::stoul(argv[4]));

    // The pane rows need widgets; no screen is needed to measure them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const char* self = "/proc/self/exe";
    std::string selfPath(4096, '\0');
    const ssize_t length = ::readlink(self, selfPath.data(), selfPath.size() - 1);
    selfPath.resize(length > 0 ? std::size_t(length) : 0);

    std::printf("Whole-file load and save, best of %d rounds; memory = extra resident at the "
                "peak, beyond the text itself for saves\n",
                Rounds);
    std::printf("%-8s | %-24s | %-24s | %-24s | %-24s\n", "size", "ReadFileBytes", "read()",
                "WriteFileBytes", "write()+fsync");
    std::printf("%s\n", std::string(8 + 4 * 27, '-').c_str());
    const std::size_t sizesMiB[] = {1, 16, 64};
    std::vector<Measure> rawReads, rawWrites;
    for (const std::size_t mib : sizesMiB) {
        const std::size_t size = mib * OneMiB;
        const std::string text = Text(size);
        const std::string ours = folder.filePath(QStringLiteral("ours.txt")).toStdString();
        const std::string raw = folder.filePath(QStringLiteral("raw.txt")).toStdString();
        const QString oursPath = QString::fromStdString(ours);

        const Measure write =
            Run(selfPath.c_str(), "write", ours, size, [&] { WriteFileBytes(oursPath, text); });
        const Measure rawWrite =
            Run(selfPath.c_str(), "raw-write", raw, size, [&] { RawWrite(raw, text); });
        std::size_t sink = 0;
        const Measure read = Run(selfPath.c_str(), "read", ours, size,
                                 [&] { sink += ReadFileBytes(oursPath, TMemo::Capacity).size(); });
        const Measure rawRead = Run(selfPath.c_str(), "raw-read", raw, size,
                                    [&] { sink += RawRead(raw, size).size(); });
        if (sink != 2 * Rounds * size) {
            std::fprintf(stderr, "short read\n");
            return 1;
        }
        std::printf("%4zu MiB | %s | %s | %s | %s\n", mib, Cell(read).c_str(),
                    Cell(rawRead).c_str(), Cell(write).c_str(), Cell(rawWrite).c_str());
        rawReads.push_back(rawRead);
        rawWrites.push_back(rawWrite);
    }

    std::printf("\nThrough the text pane, best of %d rounds; memory = extra resident at the peak "
                "beyond the window as it was (for saves: already holding the text)\n",
                PaneRounds);
    std::printf("%-8s | %-24s | %-24s | %-24s | %-24s | %-24s\n", "size", "load: read+CRLF+SetText",
                "setPlainText alone", "read()", "save: Text+WriteBytes", "write()+fsync");
    std::printf("%s\n", std::string(8 + 5 * 27, '-').c_str());
    for (std::size_t row = 0; row < std::size(sizesMiB); ++row) {
        const std::size_t size = sizesMiB[row] * OneMiB;
        const std::string text = Text(size);
        const std::string loaded = folder.filePath(QStringLiteral("pane.txt")).toStdString();
        const QString loadedPath = QString::fromStdString(loaded);
        RawWrite(loaded, text);

        TMemo memo;
        ShowPane(memo);
        const Measure load = RunPane(selfPath.c_str(), "pane-load", loaded, size, [&] {
            memo.Clear();
            QCoreApplication::processEvents();
            const auto start = std::chrono::steady_clock::now();
            LoadIntoPane(memo, loadedPath);
            QCoreApplication::processEvents();
            return std::chrono::steady_clock::now() - start;
        });
        if (memo.TextLength() != size) {
            std::fprintf(stderr, "the pane did not take the %zu MiB text\n", sizesMiB[row]);
            return 1;
        }
        const Measure save = RunPane(selfPath.c_str(), "pane-save", loaded, size, [&] {
            const auto start = std::chrono::steady_clock::now();
            SaveFromPane(memo, loadedPath);
            return std::chrono::steady_clock::now() - start;
        });
        memo.Clear();

        QPlainTextEdit plain;
        ShowPane(plain);
        const QString shown = Win1252ToUnicode(text);
        const Measure setPlain = RunPane(selfPath.c_str(), "plain-set", loaded, size, [&] {
            plain.clear();
            QCoreApplication::processEvents();
            const auto start = std::chrono::steady_clock::now();
            plain.setPlainText(shown);
            QCoreApplication::processEvents();
            return std::chrono::steady_clock::now() - start;
        });
        std::printf("%4zu MiB | %s | %s | %s | %s | %s\n", sizesMiB[row], Cell(load).c_str(),
                    Cell(setPlain).c_str(), Cell(rawReads[row]).c_str(), Cell(save).c_str(),
                    Cell(rawWrites[row]).c_str());
    }
    return 0;
}
