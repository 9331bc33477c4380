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
#include "conversion_bench_texts.h"
#include "conversion_bench_window.h"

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

// The kernels are timed with the program's pairs.
constexpr ByteSubstitution DosToWin{DosUmlauts, WinUmlauts};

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
    if (!check)
        for (const double share : {0.008, 0.03, 0.09, 0.25, 1.0})
            WindowRow(table, folder, std::size_t{1} << 30, share, 3);
    std::printf("\nThe window's conversion, min–median–max of %d runs (the 1 GiB rows: 3), each "
                "in a fresh process right after a `tr` run on the same file:\n\n",
                runs);
    table.Print();
    std::printf("Goals: the pass, its undo and its redo ≤ 2.5 × memcpy, the pass ≤ 0.3 × `tr` "
                "(medians), the record ≤ 0.15 and VmRSS at rest ≤ 1.5 bytes per text byte "
                "(maxima).\n");
    return faults.ExitCode();
}
