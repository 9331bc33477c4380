// The whole road of the program on one large German DOS text - load, "DOS => Windows", save -
// and the keys a user presses in it, each beside what the machine itself needs for the same
// bytes, measured in the same run: a plain read() of the file, `tr` file to file, write() with
// fsync, the same road through a plain QPlainTextEdit, and one frame (16 ms) for the keys.
//
// The pane is driven only through the window's own commands and TMemo's public interface, so
// the table means the same whatever the pane is built on. A text the pane refuses gets a row
// saying so, and the run goes on with texts the pane takes. Every road runs in a child process
// of its own, so that its peak memory is its own.
//
//   road_bench [MiB]     the text size, 256 unless given
//
// Progress goes to stderr, the table to stdout.

#include "Application.h"
#include "CodepageText.h"
#include "DosToWin.h"
#include "GermanDosText.h"
#include "Memo.h"
#include "PaneDriving.h"
#include "UmlautConv.h"
#include "WholeFile.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t OneMiB = 1024 * 1024;
// The references are the best of a few runs: the goals are measured against the machine at its
// quickest.
constexpr int ReferenceRounds = 3;
// Keys are quick and noisy: the median of a few presses.
constexpr int KeyRounds = 5;
// The small text runs its whole road this often, each in a fresh process; its rows show medians.
constexpr int SmallRounds = 9;
constexpr std::size_t SmallMiB = 1;
// Beyond this the QPlainTextEdit road takes minutes; it runs on this much of the same kind of
// text, and its times are scaled linearly to the full size.
constexpr std::size_t PlainCapMiB = 64;
constexpr double FrameSeconds = 0.016;
constexpr std::size_t RoomToType = 64 * 1024;

using Values = std::map<std::string, double>;

double BestSeconds(int rounds, const std::function<void()>& body) {
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const double start = Now();
        body();
        best = std::min(best, Now() - start);
    }
    return best;
}

std::string ReadAll(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0) bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    bytes.resize(filled);
    return bytes;
}

// What any program that reads the file does: read() into memory it has just asked for. Fresh
// pages every time, whatever the size, so that the figure does not depend on what the heap kept.
std::size_t ReadFresh(const std::string& path, std::size_t size) {
    void* memory =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t filled = 0;
    while (memory != MAP_FAILED && fd >= 0 && filled < size) {
        const ssize_t got = ::read(fd, static_cast<char*>(memory) + filled, size - filled);
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (fd >= 0) ::close(fd);
    if (memory != MAP_FAILED) ::munmap(memory, size);
    return filled;
}

bool WriteAll(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced && done == bytes.size();
}

// Whether two files hold the same bytes, read piece by piece.
bool SameFiles(const std::string& first, const std::string& second) {
    std::FILE* a = std::fopen(first.c_str(), "rb");
    std::FILE* b = std::fopen(second.c_str(), "rb");
    bool same = a != nullptr && b != nullptr;
    std::vector<char> bufferA(OneMiB), bufferB(OneMiB);
    while (same) {
        const std::size_t gotA = std::fread(bufferA.data(), 1, bufferA.size(), a);
        const std::size_t gotB = std::fread(bufferB.data(), 1, bufferB.size(), b);
        same = gotA == gotB && std::memcmp(bufferA.data(), bufferB.data(), gotA) == 0;
        if (gotA == 0) break;
    }
    if (a) std::fclose(a);
    if (b) std::fclose(b);
    return same;
}

// The seven letters as `tr` takes them: octal escapes, so no byte is read as one of its own.
std::string TrSet(std::string_view bytes) {
    std::string set;
    for (const char byte : bytes) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned char>(byte));
        set += escape;
    }
    return set;
}

// `tr` with the byte map of the seven letters, file to file, as a shell runs it (no fsync).
bool RunTr(const std::string& from, const std::string& to) {
    const std::string dos = TrSet(DosUmlauts);
    const std::string win = TrSet(WinUmlauts);
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open(from.c_str(), O_RDONLY);
        const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0)
            ::_exit(126);
        ::setenv("LC_ALL", "C", 1);
        ::execl("/usr/bin/tr", "tr", dos.c_str(), win.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = -1;
    if (child > 0) ::waitpid(child, &status, 0);
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The same map as a 256-entry table applied in memory: the floor of any conversion.
void TableConvert(const std::string& in, std::string& out) {
    std::array<unsigned char, 256> map{};
    for (int b = 0; b < 256; ++b)
        map[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    for (std::size_t i = 0; i < DosUmlauts.size(); ++i)
        map[static_cast<unsigned char>(DosUmlauts[i])] = static_cast<unsigned char>(WinUmlauts[i]);
    const auto* source = reinterpret_cast<const unsigned char*>(in.data());
    auto* target = reinterpret_cast<unsigned char*>(out.data());
    for (std::size_t i = 0; i < in.size(); ++i)
        target[i] = map[source[i]];
}

// The resident high-water mark since the last ResetPeak(). getrusage's ru_maxrss would not
// do: it keeps the peak of the parent across fork and exec, which generated the whole text.
long PeakKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    long peak = 0;
    if (status) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1) break;
        std::fclose(status);
    }
    return peak;
}

// Starts the high-water mark anew at the present resident size.
void ResetPeak() {
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

long ResidentKiB() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    long size = 0, resident = 0;
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Times a key and the paint of its result, the median of a few presses; `before` puts the pane
// where the key starts from, untimed, and `done` tells whether the key did its job. Prints the
// time as `name`, and `name`Ignored when a press did nothing: then the time measures nothing.
void KeyRow(const char* name, QWidget& pane, const std::function<void()>& before,
            const std::function<void()>& key, const std::function<bool()>& done) {
    std::vector<double> times;
    bool worked = true;
    for (int round = 0; round < KeyRounds; ++round) {
        before();
        Paint(pane);
        const double start = Now();
        key();
        Paint(pane);
        times.push_back(Now() - start);
        worked = worked && done();
    }
    std::printf("%s %.9g\n", name, Median(times));
    if (!worked) std::printf("%sIgnored 1\n", name);
    std::fflush(stdout);
}

void Print(const char* name, double value) {
    std::printf("%s %.9g\n", name, value);
    std::fflush(stdout);
}

// The moments a road passed its steps, in seconds.
struct RoadTimes {
    double start, loaded, converted, saved;
};

// The figures both roads report: each step's time and the memory the road took, at its peak and
// after it, above the baseline taken before it.
void PrintRoad(const RoadTimes& at, long peakBefore, long residentBefore) {
    const long peakAfter = PeakKiB();
    const long residentAfter = ResidentKiB();
    Print("load", at.loaded - at.start);
    Print("convert", at.converted - at.loaded);
    Print("save", at.saved - at.converted);
    Print("road", at.saved - at.start);
    Print("peak", static_cast<double>(peakAfter - peakBefore) * 1024);
    Print("rest", static_cast<double>(residentAfter - residentBefore) * 1024);
}

void SetUpQt() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The program's road in the program's window: "Text laden" once its dialog named the file,
// "DOS => Windows", "Text speichern" over the same file once the user said "&Ja"; then the keys.
// Prints "name value" lines; "refused 1" when the pane does not take the text.
int RoadChild(const std::string& path, bool keys) {
    SetUpQt();
    int argc = 1;
    char name[] = "road_bench";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    TApplication application;
    Application->Initialize();
    Application->SetTitle(QStringLiteral("Zeichwandel"));
    Application->CreateForm(Form1);
    Form1->Show();
    TMemo& memo = *Form1->Memo1;
    memo.setFocus();
    Paint(memo);
    Print("width", memo.width());
    Print("height", memo.height());
    ResetPeak();
    const long peakBefore = PeakKiB();
    const long residentBefore = ResidentKiB();
    const QString file = QFile::decodeName(path.c_str());

    const double start = Now();
    try {
        Form1->LoadFile(file);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "road_bench: the pane refused the text: %s\n", error.what());
        Print("refused", 1);
        return 0;
    }
    Paint(memo);
    const double loaded = Now();
    Form1->AsciiAnsiBtnClick(nullptr);
    Paint(memo);
    const double converted = Now();
    WriteFileBytes(file, memo.TextView());
    const double saved = Now();
    QApplication::processEvents();
    PrintRoad({start, loaded, converted, saved}, peakBefore, residentBefore);
    Print("paint", BestSeconds(ReferenceRounds, [&] { Paint(memo); }));
    if (!keys) return 0;

    std::fprintf(stderr, "road_bench:   keys in the loaded text\n");
    const auto home = [&] { Press(memo, Qt::Key_Home, Qt::ControlModifier); };
    KeyRow(
        "pageDown", memo, home, [&] { Press(memo, Qt::Key_PageDown); },
        [&] { return memo.SelStart() > 0; });
    KeyRow(
        "end", memo, home, [&] { Press(memo, Qt::Key_End, Qt::ControlModifier); },
        [&] { return static_cast<std::size_t>(memo.SelStart()) == memo.TextLength(); });
    // Typing lands in the middle of the text, where a text held in one piece is dearest to change.
    std::size_t length = 0;
    KeyRow(
        "type", memo,
        [&] {
            length = memo.TextLength();
            memo.SetSelStart(static_cast<int>(length / 2));
            memo.SetSelLength(0);
        },
        [&] { Press(memo, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); },
        [&] { return memo.TextLength() == length + 1; });
    return 0;
}

// The same road through a plain QPlainTextEdit of the pane's size, the simplest sane way: the
// bytes as Windows-1252 characters, every changed line replaced through a QTextCursor in one
// edit block, the plain text written back with CR LF. Prints "name value" lines.
int PlainChild(const std::string& path, int width, int height) {
    SetUpQt();
    int argc = 1;
    char name[] = "road_bench";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    QPlainTextEdit edit;
    edit.resize(width, height);
    edit.show();
    edit.setFocus();
    Paint(edit);
    std::vector<char16_t> convert(65536);
    for (std::size_t c = 0; c < convert.size(); ++c)
        convert[c] = static_cast<char16_t>(c);
    for (std::size_t i = 0; i < DosUmlauts.size(); ++i)
        convert[Win1252ToUnicodeChar(static_cast<unsigned char>(DosUmlauts[i]))] =
            Win1252ToUnicodeChar(static_cast<unsigned char>(WinUmlauts[i]));
    ResetPeak();
    const long peakBefore = PeakKiB();
    const long residentBefore = ResidentKiB();

    const double start = Now();
    {
        QString text = Win1252ToUnicode(ReadAll(path));
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        edit.setPlainText(text);
    }
    Paint(edit);
    const double loaded = Now();
    {
        QTextDocument& document = *edit.document();
        QTextCursor cursor(&document);
        cursor.beginEditBlock();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            QString line = block.text();
            bool changed = false;
            for (QChar& c : line) {
                const char16_t to = convert[c.unicode()];
                changed = changed || to != c.unicode();
                c = QChar(to);
            }
            if (!changed) continue;
            cursor.setPosition(block.position());
            cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            cursor.insertText(line);
        }
        cursor.endEditBlock();
    }
    Paint(edit);
    const double converted = Now();
    bool written = false;
    {
        QString text = edit.toPlainText();
        text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        written = WriteAll(path, UnicodeToWin1252(text));
    }
    const double saved = Now();
    QApplication::processEvents();
    PrintRoad({start, loaded, converted, saved}, peakBefore, residentBefore);
    return written ? 0 : 1;
}

std::string SelfPath() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    path.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return path;
}

// Runs this program with `arguments` and collects the "name value" lines it prints; "failed"
// is set when it did not end well.
Values Child(const std::vector<std::string>& arguments) {
    Values values;
    int output[2];
    if (::pipe(output) != 0) return {{"failed", 1}};
    const std::string self = SelfPath();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(self.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(self.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(output[1]);
    std::string answer;
    char buffer[4096];
    ssize_t got = 0;
    while (child > 0 && (got = ::read(output[0], buffer, sizeof buffer)) > 0)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(output[0]);
    int status = -1;
    if (child > 0) ::waitpid(child, &status, 0);
    std::size_t from = 0;
    while (from < answer.size()) {
        std::size_t to = answer.find('\n', from);
        if (to == std::string::npos) to = answer.size();
        char name[64];
        double value = 0;
        if (std::sscanf(answer.substr(from, to - from).c_str(), "%63s %lf", name, &value) == 2)
            values[name] = value;
        from = to + 1;
    }
    if (!(child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)) values["failed"] = 1;
    return values;
}

std::string Duration(double seconds) {
    char text[32];
    if (seconds < 1)
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
    else
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::string Grouped(std::size_t number) {
    std::string digits = std::to_string(number);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

class Table {
public:
    void Row(const std::string& step, const std::string& measured, const std::string& reference,
             const std::string& referenceValue, const std::string& ratio, const std::string& goal,
             const std::string& met) {
        rows_.push_back({step, measured, reference, referenceValue, ratio, goal, met});
    }

    // A measured time against a reference time; the goal is met at most `limit` times it.
    void Timed(const std::string& step, double measured, const std::string& reference,
               double referenceSeconds, double limit, const std::string& goal) {
        const double ratio = measured / referenceSeconds;
        // Judged as shown, so that a ratio printed equal to its limit meets it.
        const double shown = std::round(ratio * 100) / 100;
        Row(step, Duration(measured), reference, Duration(referenceSeconds), Ratio(ratio), goal,
            shown <= limit + 1e-9 ? "yes" : "no");
    }

    void Refused(const std::string& step, const std::string& reference,
                 const std::string& referenceValue, const std::string& goal) {
        Row(step, "refused by the pane", reference, referenceValue, "-", goal, "no");
    }

    void Print() const {
        const std::array<const char*, 7> titles = {"step",  "measured", "reference", "ref. value",
                                                   "ratio", "goal",     "met"};
        std::array<std::size_t, 7> widths{};
        for (std::size_t c = 0; c < widths.size(); ++c)
            widths[c] = std::strlen(titles[c]);
        for (const auto& row : rows_)
            for (std::size_t c = 0; c < widths.size(); ++c)
                widths[c] = std::max(widths[c], Width(row[c]));
        const auto line = [&](const std::array<std::string, 7>& cells) {
            std::string text;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                if (c > 0) text += " | ";
                text += cells[c];
                if (c + 1 < cells.size()) text.append(widths[c] - Width(cells[c]), ' ');
            }
            std::printf("%s\n", text.c_str());
        };
        line({titles[0], titles[1], titles[2], titles[3], titles[4], titles[5], titles[6]});
        std::size_t total = 3 * (widths.size() - 1);
        for (const std::size_t width : widths)
            total += width;
        std::printf("%s\n", std::string(total, '-').c_str());
        for (const auto& row : rows_)
            line(row);
        std::printf("\n");
        std::fflush(stdout);
    }

    static std::string Number(double value) {
        char text[32];
        std::snprintf(text, sizeof text, value < 10 ? "%.2f" : "%.0f", value);
        return text;
    }
    static std::string Ratio(double ratio) { return Number(ratio) + "x"; }

private:
    // Columns are counted in characters; the goals hold UTF-8.
    static std::size_t Width(const std::string& text) {
        return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    }

    std::vector<std::array<std::string, 7>> rows_;
};

std::string PerByte(double bytes, std::size_t textBytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f B/byte (%.0f MiB)", bytes / double(textBytes),
                  bytes / double(OneMiB));
    return text;
}

std::string SizeName(std::size_t bytes) {
    const std::size_t mib = (bytes + OneMiB - 1) / OneMiB;
    const std::size_t missing = mib * OneMiB - bytes;
    if (missing == 0) return std::to_string(mib) + " MiB";
    if (missing % 1024 == 0)
        return std::to_string(mib) + " MiB less " + std::to_string(missing / 1024) + " KiB";
    return Grouped(bytes) + " bytes";
}

// One text of `size` bytes through the pane's road and beside its references; prints its
// table. Returns false when the pane refused the text.
bool RoadTable(const QTemporaryDir& folder, std::size_t size, LineLengths lengths) {
    const auto file = [&](const char* name) {
        return QFile::encodeName(folder.filePath(QString::fromLatin1(name))).toStdString();
    };
    const std::string dos = file("dos.txt"), trOut = file("tr.txt"), written = file("write.txt");
    const std::string plainIn = file("plain.txt"), plainTr = file("plain-tr.txt");
    const std::string label = SizeName(size);

    std::fprintf(stderr, "road_bench: %s: writing the text\n", label.c_str());
    std::size_t lines = 0;
    {
        const std::string text = GermanDosText(size, lengths);
        lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        WriteAll(dos, text);
    }

    std::fprintf(stderr, "road_bench: %s: references\n", label.c_str());
    std::size_t got = 0;
    const double readSeconds = BestSeconds(ReferenceRounds, [&] { got = ReadFresh(dos, size); });
    std::string bytes = ReadAll(dos);
    if (got != size || bytes.size() != size) std::fprintf(stderr, "road_bench: short read\n");
    std::string converted(bytes.size(), '\0');
    const double tableSeconds =
        BestSeconds(ReferenceRounds, [&] { TableConvert(bytes, converted); });
    bytes = {};
    const double writeSeconds = BestSeconds(ReferenceRounds, [&] { WriteAll(written, converted); });
    converted = {};
    std::remove(written.c_str());
    bool trRan = true;
    const double trSeconds =
        BestSeconds(ReferenceRounds, [&] { trRan = RunTr(dos, trOut) && trRan; });

    // The plain editor's road on at most PlainCapMiB of the same kind of text.
    const std::size_t plainSize = std::min(size, PlainCapMiB * OneMiB);
    WriteAll(plainIn, GermanDosText(plainSize, lengths));
    RunTr(plainIn, plainTr);

    std::fprintf(stderr, "road_bench: %s: the pane's road\n", label.c_str());
    const Values road = Child({"--road", dos, "keys"});
    const bool refused = road.count("refused") > 0;
    const bool failed = road.count("failed") > 0 || (!refused && road.count("road") == 0);
    const bool right = !refused && !failed && SameFiles(dos, trOut);
    const int width = road.count("width") ? static_cast<int>(road.at("width")) : 600;
    const int height = road.count("height") ? static_cast<int>(road.at("height")) : 300;

    std::fprintf(stderr, "road_bench: %s: the QPlainTextEdit road on %s\n", label.c_str(),
                 SizeName(plainSize).c_str());
    const Values plain = Child({"--plain", plainIn, std::to_string(width), std::to_string(height)});
    const bool plainRight = !plain.count("failed") && SameFiles(plainIn, plainTr);
    const double scale = double(size) / double(plainSize);
    for (const char* name : {plainIn.c_str(), plainTr.c_str(), dos.c_str(), trOut.c_str()})
        std::remove(name);

    std::printf("%s of German DOS text: %s lines of %d to %d bytes and CR LF, 3 %% DOS "
                "umlauts; pane %d x %d px\n",
                label.c_str(), Grouped(lines).c_str(), lengths.shortest, lengths.longest, width,
                height);
    if (!trRan) std::printf("(/usr/bin/tr did not run: its times are meaningless)\n");
    if (failed) std::printf("(the pane's road did not finish: its rows are missing)\n");
    if (!refused && !failed && !right)
        std::printf("(the saved file is NOT what tr makes of the text: the rows are void)\n");
    if (!plainRight) std::printf("(the QPlainTextEdit road went wrong: its figures are void)\n");

    Table table;
    const std::string plainName = plainSize == size
                                      ? std::string("QPlainTextEdit road")
                                      : "QPlainTextEdit road, " + SizeName(plainSize) + " x " +
                                            Table::Number(scale) + " (scaled)";
    const double plainRoad = plain.count("road") ? plain.at("road") * scale : 0;
    const bool measured = !refused && !failed;
    const auto timed = [&](const std::string& step, const char* name, const std::string& reference,
                           double referenceSeconds, double limit, const std::string& goal) {
        if (!measured)
            table.Refused(step, reference, Duration(referenceSeconds), goal);
        else if (road.count(std::string(name) + "Ignored"))
            table.Row(step, "the key did nothing", reference, Duration(referenceSeconds), "-", goal,
                      "no");
        else if (road.count(name))
            table.Timed(step, road.at(name), reference, referenceSeconds, limit, goal);
    };
    const auto memory = [&](const std::string& step, const char* name, double limit,
                            const std::string& goal) {
        if (!measured) return table.Refused(step, "text bytes", label, goal);
        const double perByte = road.at(name) / double(size);
        table.Row(step, PerByte(road.at(name), size), "text bytes", label, Table::Number(perByte),
                  goal, perByte <= limit ? "yes" : "no");
    };
    timed("load + first paint", "load", "read()", readSeconds, 3, "≤ 3x read()");
    timed("DOS => Windows + repaint", "convert", "tr file to file", trSeconds, 5, "≤ 5x tr");
    if (measured)
        table.Row("DOS => Windows + repaint", Duration(road.at("convert")),
                  "256-entry table in memory", Duration(tableSeconds),
                  Table::Ratio(road.at("convert") / tableSeconds), "(floor)", "-");
    timed("save", "save", "write()+fsync", writeSeconds, 1.5, "≤ 1.5x write()+fsync");
    timed("whole road", "road", "tr file to file", trSeconds, 10, "≤ 10x tr");
    timed("whole road", "road", plainName, plainRoad, 0.1, "≥ 10x faster (≤ 0.1x)");
    memory("peak memory over the road", "peak", 4, "≤ 4 B/byte");
    memory("memory at rest after the road", "rest", 1.5, "≤ 1.5 B/byte");
    if (plain.count("peak")) {
        table.Row("peak memory, QPlainTextEdit road", PerByte(plain.at("peak"), plainSize),
                  "text bytes", SizeName(plainSize),
                  Table::Number(plain.at("peak") / double(plainSize)), "(yardstick)", "-");
    }
    if (measured)
        table.Row("one repaint, nothing changed", Duration(road.at("paint")), "one frame",
                  Duration(FrameSeconds), Table::Ratio(road.at("paint") / FrameSeconds),
                  "(part of every row)", "-");
    timed("typing a character + paint", "type", "one frame", FrameSeconds, 1, "≤ 16 ms");
    timed("page down + paint", "pageDown", "one frame", FrameSeconds, 1, "≤ 16 ms");
    timed("Ctrl+End + paint", "end", "one frame", FrameSeconds, 1, "≤ 16 ms");
    table.Print();
    return !refused;
}

// The small text's road, as often as SmallRounds in fresh processes, each step's median beside
// the same step through a plain QPlainTextEdit in the same run. The goal is what the pane of
// version 1.1.0.1, built on QPlainTextEdit, took as a multiple of that yardstick (median of 31
// runs): a multiple carries over to another machine where a time would not. Single runs of the
// old pane scattered by about a tenth around these figures.
void SmallTable(const QTemporaryDir& folder) {
    const std::string path = QFile::encodeName(folder.filePath("small.txt")).toStdString();
    const std::string plainPath =
        QFile::encodeName(folder.filePath("small-plain.txt")).toStdString();
    const std::string text = GermanDosText(SmallMiB * OneMiB, ShortLines);
    std::map<std::string, std::vector<double>> pane, plain;
    bool ran = true;
    std::fprintf(stderr, "road_bench: %zu MiB: %d roads each\n", SmallMiB, SmallRounds);
    for (int round = 0; round < SmallRounds; ++round) {
        WriteAll(path, text);
        WriteAll(plainPath, text);
        const Values ours = Child({"--road", path, "nokeys"});
        const int width = ours.count("width") ? static_cast<int>(ours.at("width")) : 600;
        const int height = ours.count("height") ? static_cast<int>(ours.at("height")) : 300;
        const Values theirs =
            Child({"--plain", plainPath, std::to_string(width), std::to_string(height)});
        ran = ran && !ours.count("failed") && !ours.count("refused") && !theirs.count("failed");
        for (const char* step : {"load", "convert", "save", "road"}) {
            if (ours.count(step)) pane[step].push_back(ours.at(step));
            if (theirs.count(step)) plain[step].push_back(theirs.at(step));
        }
    }
    std::remove(path.c_str());
    std::remove(plainPath.c_str());

    std::printf("%zu MiB of the same text, median of %d runs each\n", SmallMiB, SmallRounds);
    if (!ran) std::printf("(a road did not finish: the rows are void)\n");
    Table table;
    struct Step {
        const char* name;
        const char* title;
        double before; // the old pane's multiple of the yardstick
    };
    const Step steps[] = {{"load", "load + first paint", 0.88},
                          {"convert", "DOS => Windows + repaint", 1.06},
                          {"save", "save", 0.62},
                          {"road", "whole road", 0.98}};
    for (const Step& step : steps)
        table.Timed(step.title, Median(pane[step.name]), "QPlainTextEdit, same step",
                    Median(plain[step.name]), step.before,
                    "≤ " + Table::Ratio(step.before) + " (as in 1.1.0.1)");
    table.Print();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--road") == 0)
        return RoadChild(argv[2], std::strcmp(argv[3], "keys") == 0);
    if (argc == 5 && std::strcmp(argv[1], "--plain") == 0)
        return PlainChild(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));

    std::size_t mib = 256;
    if (argc == 2) {
        char* end = nullptr;
        const unsigned long asked = std::strtoul(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || asked == 0 || asked > 64 * 1024) {
            std::fprintf(stderr, "usage: road_bench [MiB, 1 to 65536]\n");
            return 2;
        }
        mib = asked;
    } else if (argc > 2) {
        std::fprintf(stderr, "usage: road_bench [MiB, 1 to 65536]\n");
        return 2;
    }
    // The children inherit both: no screen is needed to measure the pane, and Qt wants a
    // private runtime folder (a temporary folder is one).
    SetUpQt();
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "road_bench: no temporary folder\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
    std::printf("The road of the program on German DOS text, in the program's window, beside "
                "the machine's\nown road for the same bytes in the same run. References are the "
                "best of %d runs, from the\npage cache (read() into fresh memory); tr runs as a "
                "shell runs it, without fsync; a save\nfsyncs. Paint = the pane's posted paint "
                "and one rendered screen. Memory is above the process\nbefore loading, in bytes "
                "per text byte.\n\n",
                ReferenceRounds);
    std::fflush(stdout);

    if (!RoadTable(folder, mib * OneMiB, ShortLines)) {
        // So that the table has figures: texts the pane takes, the larger one with lines long
        // enough to stay below its line limit, and a little room left, since a full pane
        // refuses every key that types.
        if (mib >= 64) RoadTable(folder, 64 * OneMiB - RoomToType, ProseLines);
        if (mib > 16) RoadTable(folder, 16 * OneMiB, ShortLines);
    }
    SmallTable(folder);
    return 0;
}
