// Throughput of the umlaut conversion on 64 MiB inputs, next to the two yardsticks that matter:
// memcpy (nothing can move bytes faster) and a plain per-byte table loop (what a simple
// command-line translator does); then the window's conversion of 256 MiB texts at every share of
// umlauts, with its undo and redo, next to one copy of the text and to `tr` run as a shell runs
// it. Every result is checked against the seven letters written out here (SevenLetters.h) and
// against `tr`'s output, never against the program's own table: a wrong table ends it with 1.
// `conversion_bench --check` (or its quick mode, ZW_BENCH_QUICK=1) runs the same checks on
// small texts, quickly.
#include "ByteTranslate.h"
#include "ChildRuns.h"
#include "FigureTable.h"
#include "FileReferences.h"
#include "ProcessMemory.h"
#include "ProgramWindow.h"
#include "QuickMode.h"
#include "SevenLetters.h"
#include "UmlautConv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t InputSize = 64u << 20;
constexpr int Repetitions = 15;

// UTF-8 words as written here, turned into DOS bytes below.
constexpr const char* GermanWords[] = {
    "der",       "die",        "und",       "in",          "den",      "von",      "zu",
    "das",       "mit",        "sich",      "des",         "auf",      "ist",      "im",
    "dem",       "nicht",      "ein",       "eine",        "als",      "auch",     "es",
    "an",        "werden",     "aus",       "er",          "hat",      "sie",      "nach",
    "wird",      "bei",        "einer",     "um",          "am",       "sind",     "noch",
    "wie",       "so",         "zum",       "war",         "haben",    "nur",      "oder",
    "aber",      "vor",        "zur",       "bis",         "mehr",     "durch",    "man",
    "schon",     "wenn",       "Jahr",      "Stadt",       "Zeit",     "Arbeit",   "Wasser",
    "Regierung", "Geschichte", "zwischen",  "Mittwoch",    "Haus",     "Kind",     "Frau",
    "Mann",      "Tag",        "Welt",      "Leben",       "Hand",     "Land",     "Weg",
    "Recht",     "Schule",     "Wort",      "Frage",       "Seite",    "immer",    "wieder",
    "heute",     "gegen",      "unter",     "Menschen",    "sagen",    "machen",   "geben",
    "kommen",    "sollen",     "wollen",    "gehen",       "wissen",   "sehen",    "lassen",
    "stehen",    "finden",     "bleiben",   "liegen",      "heißen",   "denken",   "nehmen",
    "tun",       "dürfen",     "glauben",   "halten",      "nennen",   "zeigen",   "führen",
    "sprechen",  "bringen",    "leben",     "fahren",      "meinen",   "fragen",   "kennen",
    "gelten",    "stellen",    "spielen",   "arbeiten",    "brauchen", "folgen",   "lernen",
    "bestehen",  "verstehen",  "setzen",    "bekommen",    "beginnen", "erzählen", "versuchen",
    "schreiben", "laufen",     "erklären",  "entsprechen", "sitzen",   "ziehen",   "scheinen",
    "fallen",    "gehören",    "entstehen", "erhalten",    "treffen",  "suchen",   "legen",
    "vor",       "allem",      "für",       "über",        "können",   "Straße",   "müssen",
    "Größe",     "Tür",        "Äpfel",     "Öl",          "Übung",    "schön",    "Mädchen",
    "Brücke",    "hören",      "Länder",    "Bücher",      "Fuß",      "Gemüse",   "natürlich",
    "während",   "Köln",       "München",   "Düsseldorf",  "Grüße",    "Frühling", "Hände",
    "gemütlich", "heißt",      "daß",       "würde",
};

std::string ToDos(std::string_view utf8) {
    static constexpr std::array<std::pair<std::string_view, char>, 7> Letters{{
        {"ä", '\x84'},
        {"ö", '\x94'},
        {"ü", '\x81'},
        {"ß", '\xE1'},
        {"Ä", '\x8E'},
        {"Ö", '\x99'},
        {"Ü", '\x9A'},
    }};
    std::string dos;
    for (std::size_t i = 0; i < utf8.size();) {
        bool replaced = false;
        for (const auto& [letter, byte] : Letters)
            if (utf8.substr(i, letter.size()) == letter) {
                dos += byte;
                i += letter.size();
                replaced = true;
                break;
            }
        if (!replaced) dos += utf8[i++];
    }
    return dos;
}

// Random German words in DOS bytes, sentences with commas, CR LF every line.
std::string GermanDosText(std::size_t size) {
    std::vector<std::string> words;
    for (const char* word : GermanWords)
        words.push_back(ToDos(word));
    std::mt19937 random(1989);
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string text;
    text.reserve(size + 100);
    std::size_t lineStart = 0;
    while (text.size() < size) {
        text += words[pick(random)];
        const int roll = percent(random);
        text += roll < 8 ? ". " : roll < 14 ? ", " : " ";
        if (text.size() - lineStart > 70) {
            text.back() = '\r';
            text += '\n';
            lineStart = text.size();
        }
    }
    text.resize(size);
    return text;
}

std::string AsciiText(std::size_t size) {
    const std::string_view line = "The quick brown fox jumps over the lazy dog, 0123456789.\r\n";
    std::string text;
    text.reserve(size + line.size());
    while (text.size() < size)
        text += line;
    text.resize(size);
    return text;
}

std::string UmlautsOnly(std::size_t size) {
    std::string text;
    text.reserve(size);
    while (text.size() < size)
        text += DosLetters;
    text.resize(size);
    return text;
}

double UmlautShare(const std::string& text) {
    const auto count = std::count_if(
        text.begin(), text.end(), [](char c) { return DosLetters.find(c) != std::string::npos; });
    return 100.0 * static_cast<double>(count) / static_cast<double>(text.size());
}

// The kernels are timed with the program's pairs.
constexpr ByteSubstitution DosToWin{DosUmlauts, WinUmlauts};

// The reference: the seven letters as written out in SevenLetters.h, not the program's table.
std::array<unsigned char, 256> LetterTable() {
    std::array<unsigned char, 256> map{};
    for (int b = 0; b < 256; ++b)
        map[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    for (std::size_t i = 0; i < DosLetters.size(); ++i)
        map[static_cast<unsigned char>(DosLetters[i])] = static_cast<unsigned char>(WinLetters[i]);
    return map;
}
const std::array<unsigned char, 256> Letters = LetterTable();

// The honest baseline: one table load per byte, compiled like everything else
// here. Kept out of line so it cannot be folded into the timing loop. On some
// processors a loop this small runs up to half again slower when it straddles
// a 32-byte boundary; aligning it gives the baseline its best speed, so the
// ratios against it are not flattered by bad luck in code placement.
#if defined(__GNUC__) && !defined(__clang__)
[[gnu::optimize("align-loops=32")]]
#endif
[[gnu::noinline]] void
TableLoop(const char* in, char* out, std::size_t size) {
    const auto& map = Letters;
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>(map[static_cast<unsigned char>(in[i])]);
}

// Best of several runs of `repeats` calls each; the last call's result stays
// alive until the clock has stopped, so freeing it is not counted.
double BestSeconds(int repeats, const std::function<std::string()>& call) {
    double best = 1e9;
    for (int r = 0; r < Repetitions; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 1; i < repeats; ++i)
            call();
        const std::string kept = call();
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(stop - start).count());
    }
    return best;
}

struct Row {
    std::string name;
    double seconds;
};

Faults faults;

void Check(bool same, const std::string& what) {
    if (!same) faults.Note(what + " disagrees with the seven letters' own conversion");
}

// Times every routine on input, `repeats` times per run (so small inputs that
// stay in cache are measured over as many bytes as large ones).
void Measure(const std::string& title, const std::string& input, int repeats = 1) {
    const std::size_t n = input.size();
    std::vector<char> ready(n); // already faulted in: no page faults timed
    const auto readyText = [&] { return std::string(ready.begin(), ready.end()); };
    const auto intoReady = [&](const std::function<void()>& work) {
        return BestSeconds(repeats, [&] {
            work();
            return std::string();
        });
    };

    std::vector<Row> rows;
    rows.push_back({"memcpy into a ready buffer",
                    intoReady([&] { std::memcpy(ready.data(), input.data(), n); })});
    rows.push_back({"copy into a new std::string", BestSeconds(repeats, [&] { return input; })});
    rows.push_back({"per-byte 256-entry table loop",
                    intoReady([&] { TableLoop(input.data(), ready.data(), n); })});
    const std::string expected = readyText();
    rows.push_back({"DosUmlautsToWin (new std::string)",
                    BestSeconds(repeats, [&] { return DosUmlautsToWin(input); })});
    Check(DosUmlautsToWin(input) == expected, "DosUmlautsToWin");
    for (Kernel kernel : AllKernels) {
        if (!KernelAvailable(kernel)) continue;
        std::string name = std::string(KernelName(kernel)) + " kernel into a ready buffer";
        if (kernel == FastestKernel()) name += " *";
        rows.push_back(
            {name, intoReady([&] { Translate(kernel, DosToWin, input.data(), ready.data(), n); })});
        Check(readyText() == expected, name);
    }
    std::sort(rows.begin() + 4, rows.end(),
              [](const Row& a, const Row& b) { return a.seconds < b.seconds; });

    const double bytes = static_cast<double>(n) * repeats;
    const double memcpySeconds = rows[0].seconds;
    const double copySeconds = rows[1].seconds;
    const double tableSeconds = rows[2].seconds;
    std::printf("\n%s: %.2f %% DOS umlaut bytes\n", title.c_str(), UmlautShare(input));
    std::printf("  %-44s %9s %8s %10s %9s\n", "routine", "ms", "GB/s", "x memcpy", "x table");
    for (const Row& row : rows)
        std::printf("  %-44s %9.2f %8.2f %10.2f %9.2f\n", row.name.c_str(), row.seconds * 1e3,
                    bytes / row.seconds / 1e9, memcpySeconds / row.seconds,
                    tableSeconds / row.seconds);
    std::printf("  DosUmlautsToWin reaches %.2f x the speed of copying into a new std::string\n",
                copySeconds / rows[3].seconds);
}

// Text with DOS letters making up `share` of the bytes (0 to 1) and Windows letters `already`,
// the rest lower-case words and spaces in CR LF lines of 60 to 80 bytes (no lines at all for a
// text of letters only), made a piece at a time, the same every run.
class LetterText {
public:
    LetterText(double share, double already)
        : perMillion_(static_cast<std::uint64_t>(share * 1e6)),
          alreadyPerMillion_(static_cast<std::uint64_t>(already * 1e6)) {}

    void Fill(char* out, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (perMillion_ + alreadyPerMillion_ < 1'000'000 && column_ >= lineLength_) {
                out[i] = column_ == lineLength_ ? '\r' : '\n';
                if (++column_ > lineLength_ + 1) {
                    column_ = 0;
                    lineLength_ = 60 + Below(21);
                }
                continue;
            }
            ++column_;
            const std::uint64_t roll = Below(1'000'000);
            const std::uint64_t letters = perMillion_ + alreadyPerMillion_;
            out[i] = roll < perMillion_          ? DosLetters[Below(DosLetters.size())]
                     : roll < letters            ? WinLetters[Below(WinLetters.size())]
                     : roll < letters + 150'000u ? ' '
                                                 : static_cast<char>('a' + Below(26));
        }
    }

private:
    std::uint64_t Below(std::uint64_t bound) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return ((state_ >> 32) * bound) >> 32;
    }

    std::uint64_t perMillion_;
    std::uint64_t alreadyPerMillion_;
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
    std::uint64_t column_ = 0;
    std::uint64_t lineLength_ = 70;
};

constexpr std::size_t Piece = std::size_t{1} << 20;

// Writes the text of `size` bytes at `share` and `already` to path; returns the share of its
// bytes that are DOS letters, or -1 when it could not be written.
double WriteLetterText(const std::string& path, std::size_t size, double share, double already) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    LetterText text(share, already);
    std::vector<char> piece(Piece);
    std::size_t letters = 0;
    for (std::size_t done = 0; done < size; done += piece.size()) {
        const std::size_t count = std::min(Piece, size - done);
        text.Fill(piece.data(), count);
        letters += static_cast<std::size_t>(
            std::count_if(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(count),
                          [](char c) { return DosLetters.find(c) != std::string::npos; }));
        out.write(piece.data(), static_cast<std::streamsize>(count));
    }
    out.close();
    return out ? static_cast<double>(letters) / static_cast<double>(size) : -1;
}

// A file read a piece at a time.
class PieceReader {
public:
    explicit PieceReader(const std::string& path) : in_(path, std::ios::binary), piece_(Piece) {}
    // The next count bytes, or fewer at the end.
    std::string_view Next(std::size_t count) {
        in_.read(piece_.data(), static_cast<std::streamsize>(std::min(count, Piece)));
        return {piece_.data(), static_cast<std::size_t>(in_.gcount())};
    }

private:
    std::ifstream in_;
    std::vector<char> piece_;
};

// Whether `converted` holds exactly the seven letters' own conversion of `original`.
bool IsLetterConversion(const std::string& original, const std::string& converted) {
    PieceReader from(original), to(converted);
    for (;;) {
        const std::string_view before = from.Next(Piece);
        std::string expected(before);
        for (char& c : expected)
            c = static_cast<char>(Letters[static_cast<unsigned char>(c)]);
        const std::string_view after = to.Next(Piece);
        if (after != expected) return false;
        if (before.empty()) return true;
    }
}

// Whether the pane holds exactly the bytes of the file at path.
bool PaneHolds(TMemo& memo, const std::string& path) {
    PieceReader file(path);
    std::size_t total = 0;
    for (const std::string_view piece : memo.TextPieces())
        for (std::size_t done = 0; done < piece.size();) {
            const std::string_view bytes = file.Next(piece.size() - done);
            if (bytes.empty() || piece.substr(done, bytes.size()) != bytes) return false;
            done += bytes.size();
            total += bytes.size();
        }
    return total == memo.TextLength() && file.Next(1).empty();
}

// Lets the idle work a command left (counting rows) run out, so that memory is taken at rest.
void Settle(TMemo& memo) {
    const double until = Now() + 60;
    while (memo.Counting() && Now() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
}

// One run in the program's window, in a process of its own: the DOS text at `dos` loaded,
// "DOS => Windows" clicked and the pane repainted, memory taken at rest, then one copy of the
// pane's text into a ready buffer, the conversion's undo and its redo (each with the repaint).
// After each the pane must hold what it should: `tr`'s output, or the text as loaded.
int WindowChild(const std::string& dos, const std::string& converted) {
    ProgramWindow window;
    TMemo& memo = window.Memo();
    window.Form().LoadFile(QFile::decodeName(dos.c_str()));
    Paint(memo);
    Settle(memo);
    const std::size_t size = memo.TextLength();
    const std::size_t history = memo.Document().HistoryBytes();

    const double start = Now();
    window.Form().AsciiAnsiBtnClick(nullptr);
    Paint(memo);
    Report("pass", Now() - start);
    Report("record", static_cast<double>(memo.Document().HistoryBytes() - history) /
                         static_cast<double>(size));
    Settle(memo);
    Report("rest", static_cast<double>(RestBytes()) / static_cast<double>(size));
    int wrong = 0;
    if (!PaneHolds(memo, converted)) {
        std::fprintf(stderr, "conversion_bench: the pass is not what tr makes of the text\n");
        wrong = 1;
    }

    {
        std::vector<char> ready(size, 1); // already faulted in
        const double copied = Now();
        std::size_t at = 0;
        for (const std::string_view piece : memo.TextPieces()) {
            std::memcpy(ready.data() + at, piece.data(), piece.size());
            at += piece.size();
        }
        Report("memcpy", Now() - copied);
    }

    const double undone = Now();
    memo.undo();
    Paint(memo);
    Report("undo", Now() - undone);
    if (!PaneHolds(memo, dos)) {
        std::fprintf(stderr, "conversion_bench: the undo is not the text as loaded\n");
        wrong = 1;
    }
    const double redone = Now();
    memo.redo();
    Paint(memo);
    Report("redo", Now() - redone);
    if (!PaneHolds(memo, converted)) {
        std::fprintf(stderr, "conversion_bench: the redo is not what tr makes of the text\n");
        wrong = 1;
    }
    return wrong;
}

// The window's conversion of a text of `size` bytes at `share` DOS letters and `already` Windows
// letters, `runs` times, each in a fresh process and after a `tr` run on the same file; one row
// of `table`.
void WindowRow(Table& table, const QTemporaryDir& folder, std::size_t size, double share, int runs,
               double already = 0) {
    const std::string dos = QFile::encodeName(folder.filePath("dos.txt")).toStdString();
    const std::string converted = QFile::encodeName(folder.filePath("tr.txt")).toStdString();
    const std::string label = SizeName(size) + " at " + Percent(share) +
                              (already > 0 ? " and " + Percent(already) + " already" : "");
    std::fprintf(stderr, "conversion_bench: %s\n", label.c_str());
    const double letters = WriteLetterText(dos, size, share, already);
    if (letters < 0) {
        faults.Note(label + ": the text could not be written");
        return;
    }
    std::vector<double> tr;
    Series series;
    const std::vector<std::string> names{"pass", "record", "rest", "memcpy", "undo", "redo"};
    for (int run = 0; run < runs; ++run) {
        ReadyForWrite(size); // tr's output meets memory as on a machine of its own
        const std::optional<double> seconds = RunTr(dos, converted);
        if (!seconds) {
            faults.Note(label + ": /usr/bin/tr did not run");
            return;
        }
        tr.push_back(*seconds);
        if (run == 0 && !IsLetterConversion(dos, converted)) {
            faults.Note(label + ": tr's output is not the seven letters' conversion");
            return;
        }
        if (!GatherRun({"--window-child", dos, converted}, names, series, faults, label)) return;
    }
    const Spread pass = SpreadOf(series["pass"]);
    const Spread copy = SpreadOf(series["memcpy"]);
    const Spread trSpread = SpreadOf(tr);
    const Spread record = SpreadOf(series["record"]);
    const Spread rest = SpreadOf(series["rest"]);
    const double toCopy = pass.median / copy.median;
    const double toTr = pass.median / trSpread.median;
    const bool met = toCopy <= 2.5 && toTr <= 0.3 && record.max <= 0.15 && rest.max <= 1.5 &&
                     SpreadOf(series["undo"]).median / copy.median <= 2.5 &&
                     SpreadOf(series["redo"]).median / copy.median <= 2.5;
    const std::string there =
        already > 0 ? ", " + Percent(already) + " Windows letters there already" : "";
    table.Row({SizeName(size) + ", " + Percent(letters) + " letters" + there, Durations(copy),
               Durations(pass), Ratio(toCopy), Durations(trSpread), Ratio(toTr),
               Durations(SpreadOf(series["undo"])), Durations(SpreadOf(series["redo"])),
               Numbers(record, ""), Numbers(rest, ""), Met(met)});
    std::remove(dos.c_str());
    std::remove(converted.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 3 && arguments[0] == "--window-child")
        return WindowChild(arguments[1], arguments[2]);
    const bool check = (arguments.size() == 1 && arguments[0] == "--check") || QuickMode();
    if (!check && !arguments.empty()) {
        std::fprintf(stderr, "usage: conversion_bench [--check]\n");
        return 2;
    }

    // The texts, tr's output and Qt's runtime folder for the window's runs, all our own.
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir(folder.path()).mkdir("runtime") ||
        !QFile::setPermissions(folder.filePath("runtime"), QFileDevice::ReadOwner |
                                                               QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner)) {
        faults.Note("no temporary folder");
        return faults.ExitCode();
    }
    UseOffscreenScreen(QFile::encodeName(folder.filePath("runtime")));

    std::printf("Umlaut conversion throughput, best of %d runs per row\n", Repetitions);
    std::printf("fastest kernel on this processor: %s (row marked *)\n",
                KernelName(FastestKernel()));
    const std::size_t inputSize = check ? std::size_t{1} << 20 : InputSize;
    const std::string german = GermanDosText(inputSize);
    Measure("German text in DOS bytes, CR LF lines, " + SizeName(inputSize), german);
    if (!check) {
        Measure("Pure ASCII, 64 MiB", AsciiText(InputSize));
        Measure("Only umlauts, 64 MiB", UmlautsOnly(InputSize));
        // The same German text in a slice that stays in the processor's cache: what the
        // routines cost when memory bandwidth is not the limit.
        constexpr std::size_t Slice = 128u << 10;
        Measure("German text, 128 KiB slice in cache, 512 calls per run", german.substr(0, Slice),
                static_cast<int>(InputSize / Slice));
    }
    std::printf(
        "\nx memcpy / x table: speed relative to memcpy into a ready buffer / to the table loop.\n"
        "The table loop is out[i] = table[in[i]] for every byte, compiled like the rest (-O2):\n"
        "a byte load, a table load and a byte store per byte, not vectorised.\n"
        "Rows with a new std::string include its allocation and the page faults of its first\n"
        "touch; ready buffers were touched beforehand.\n");

    const int runs = check ? 1 : 5;
    Table table({"text", "memcpy of the text", "DOS => Windows with its undo step, repainted",
                 "× memcpy", "`tr` file to file", "× `tr`", "its undo", "its redo", "record B/byte",
                 "VmRSS B/byte after", "met"});
    const std::size_t size = check ? std::size_t{4} << 20 : std::size_t{256} << 20;
    for (const double share : {0.008, 0.03, 0.09, 0.25, 1.0})
        WindowRow(table, folder, size, share, runs);
    // Letters of both sets: the record keeps a mark for each Windows letter after the pass.
    WindowRow(table, folder, size, 0.48, runs, 0.48);
    if (!check) WindowRow(table, folder, std::size_t{1} << 30, 0.03, 3);
    std::printf("\nThe window's conversion, min–median–max of %d runs (the 1 GiB row: 3), each "
                "in a fresh process right after a `tr` run on the same file:\n\n",
                runs);
    table.Print();
    std::printf("Goals: the pass, its undo and its redo ≤ 2.5 × memcpy, the pass ≤ 0.3 × `tr` "
                "(medians), the record ≤ 0.15 and VmRSS at rest ≤ 1.5 bytes per text byte "
                "(maxima).\n");
    return faults.ExitCode();
}
