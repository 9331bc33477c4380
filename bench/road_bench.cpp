// The whole road of the program on a large German DOS text - load, "DOS => Windows", save over
// the same file - in the program's own window, each step beside what the machine itself does
// with the same bytes in the same run: read() of the file, `tr` file to file, memcpy, and for
// the save, in the same process right beside it and taking turns with it in rounds, the same
// safe replacement of a file done by hand and write()+fsync of a new one.
//
// The window is driven through its own commands (LoadFile, the conversion button's handler,
// "Text speichern" with its real save dialog and question), so the figures mean the same
// whatever the window does inside. Every road runs in a child process of its own, so that its
// memory is its own, and every reference in a small helper process of its own, spawned as a
// shell would start it, in the same rounds as the roads. The saved file must be byte for byte
// what `tr` makes of the text and what the seven letters written out in SevenLetters.h make of
// it, else the benchmark ends with 1.
//
//   road_bench [MiB ...]     the text sizes, 256 and 1024 unless given
//
// Progress goes to stderr, the tables to stdout.

#include "ChildRuns.h"
#include "FigureTable.h"
#include "FileReferences.h"
#include "GermanDosText.h"
#include "ProcessMemory.h"
#include "ProgramWindow.h"
#include "QuickMode.h"
#include "SizeArguments.h"
#include "road_bench_children.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

// Each figure is the spread of this many rounds, each with the road in a fresh process and each
// reference in a fresh helper process, the save and its references SaveRounds times in each road.
// A 1 GiB road with the save's rounds costs about a minute, so they run fewer times.
int RoadRuns(std::size_t size) {
    return QuickOr(size > 256 * OneMiB ? 3 : 5, 1);
}
// The small text's roads beside the QPlainTextEdit yardstick, each in a fresh process.
const int SmallRuns = QuickOr(9, 1);
constexpr std::size_t SmallSize = OneMiB;

const std::vector<std::string> RoadValues = {"width", "height", "window", "load", "convert",
                                             "save",  "road",   "peak",   "rest"};

std::string Grouped(std::size_t number) {
    std::string digits = std::to_string(number);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

// A step's times against a reference's; the goal is met when the ratio of the medians, as
// shown, is at most `limit`.
void TimedRow(Table& table, const std::string& step, const Spread& measured,
              const std::string& reference, const Spread& referenceTimes, double limit) {
    const double ratio = measured.median / referenceTimes.median;
    const bool known = measured.runs > 0 && referenceTimes.runs > 0;
    const double shown = std::round(ratio * 100) / 100;
    table.Row({step, Durations(measured), reference, Durations(referenceTimes),
               known ? Ratio(ratio) : "n/a", "≤ " + Ratio(limit),
               known ? Met(shown <= limit + 1e-9) : "no"});
}

// Whole-process memory of the roads in bytes per text byte, against `limit`.
void MemoryRow(Table& table, const std::string& step, const std::vector<double>& bytes,
               std::size_t size, double limit) {
    std::vector<double> perByte;
    for (const double value : bytes)
        perByte.push_back(value / double(size));
    const Spread spread = SpreadOf(perByte);
    table.Row({step, Numbers(spread, " B/byte"), "text bytes", SizeName(size),
               spread.runs ? figure_detail::Number(spread.median) : "n/a",
               "≤ " + figure_detail::Number(limit) + " B/byte",
               spread.runs ? Met(spread.median <= limit) : "no"});
}

std::vector<double> InMiB(const std::vector<double>& bytes) {
    std::vector<double> mib;
    for (const double value : bytes)
        mib.push_back(value / double(OneMiB));
    return mib;
}

// One text of `size` bytes with `umlauts` of them DOS umlauts through the window's road, beside
// its references; prints its table.
void RoadTable(const QTemporaryDir& folder, std::size_t size, double umlauts, Faults& faults) {
    const std::string dos = PathIn(folder, "dos.txt"), road = PathIn(folder, "road.txt");
    const std::string trOut = PathIn(folder, "tr.txt"), written = PathIn(folder, "write.txt");
    const std::string replaced = PathIn(folder, "replace.txt");
    const std::string tableOut = PathIn(folder, "table.txt");
    const std::string expected = PathIn(folder, "expected.txt");
    const std::string label = SizeName(size) + ", " + Percent(umlauts) + " umlauts";
    std::fprintf(stderr, "road_bench: %s: writing the text and the references\n", label.c_str());

    // The text, and what the seven letters written out make of it, kept on the disk only: this
    // process stays small beside the runs.
    std::size_t lines = 0;
    double share = 0;
    {
        const std::string text = GermanDosText(size, ShortLines, umlauts);
        lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        share = UmlautShare(text);
        std::remove(dos.c_str());
        std::remove(expected.c_str());
        if (!WriteNewSynced(dos, text) || !WriteNewSynced(expected, DosToWindows(text)))
            faults.Note(label + ": the text could not be written");
    }

    // Each round runs the references, each in a fresh helper process, and the road in its own,
    // the references first in one round and last in the next.
    const int runs = RoadRuns(size);
    std::fprintf(stderr, "road_bench: %s: %d rounds of the road and its references\n",
                 label.c_str(), runs);
    Series series, references;
    const auto referencesRun = [&](const std::string& what) {
        ReadyForWrite(size);
        AddReference(references, {"read", dos}, faults, what);
        AddReference(references, {"tr", dos, trOut}, faults, what);
        if (!SameFiles(trOut, expected))
            faults.Note(what + ": tr's output is not the text with the seven letters converted");
        AddReference(references, {"memcpy", dos}, faults, what);
        AddReference(references, {"table", dos, tableOut}, faults, what);
        if (!SameFiles(tableOut, trOut))
            faults.Note(what + ": the 256-entry table converted otherwise than tr");
    };
    const auto roadRun = [&](const std::string& what) {
        if (!CopySynced(dos, road) || !CopySynced(dos, replaced))
            faults.Note(label + ": the text could not be copied");
        std::vector<std::string> names = RoadValues;
        const std::vector<std::string> rounds = SaveRoundNames();
        names.insert(names.end(), rounds.begin(), rounds.end());
        if (!GatherRun({"--road", road, replaced, written}, names, series, faults, what)) return;
        if (!SameFiles(road, expected))
            faults.Note(what + ": the saved file is not byte for byte the text with the seven "
                               "letters converted");
        if (!SameFiles(road, trOut))
            faults.Note(what + ": the saved file is not byte for byte what tr makes of the text");
        if (!SameFiles(replaced, road) || !SameFiles(written, road))
            faults.Note(what + ": a reference save wrote other bytes than the pane's");
    };
    for (int run = 0; run < runs; ++run) {
        const std::string what = label + ", round " + std::to_string(run + 1);
        if (run % 2 == 0) referencesRun(what + ", references");
        roadRun(what + ", road");
        if (run % 2 == 1) referencesRun(what + ", references");
    }
    const Spread read = SpreadOf(references["read"]), tr = SpreadOf(references["tr"]);
    const Spread copy = SpreadOf(references["memcpy"]), floor = SpreadOf(references["table"]);
    for (const std::string& name : {dos, expected, road, trOut, tableOut, replaced, written})
        std::remove(name.c_str());

    std::printf("%s of German DOS text: %s lines of %d to %d bytes and CR LF, %s of the bytes "
                "DOS umlauts; %d rounds of the road, each save with %d rounds beside its "
                "references, and of the other references, each in a helper process of its own\n\n",
                SizeName(size).c_str(), Grouped(lines).c_str(), ShortLines.shortest,
                ShortLines.longest, Percent(share).c_str(), runs, SaveRounds);
    Table table({"step", "Zeichwandel", "reference", "reference time", "ratio", "goal", "met"});
    const auto times = [&](const char* name) { return SpreadOf(series[name]); };
    TimedRow(table, "load + first paint", times("load"), "read() into fresh memory", read, 1.5);
    TimedRow(table, "\"DOS => Windows\" + repaint", times("convert"), "tr file to file", tr, 0.3);
    TimedRow(table, "\"DOS => Windows\" + repaint", times("convert"), "memcpy of the text", copy,
             3);
    const Spread convert = times("convert");
    table.Row({"\"DOS => Windows\" + repaint", Durations(convert), "256-entry table in memory",
               Durations(floor), convert.runs ? Ratio(convert.median / floor.median) : "n/a",
               "(floor)", "-"});
    const Spread saves = SpreadOf(AllRounds(series, "save"));
    TimedRow(table, "save, from \"Ja\" to done", saves,
             "same work: temporary file, fsync, rename, folder fsync",
             SpreadOf(AllRounds(series, "replace")), 1.2);
    TimedRow(table, "save, from \"Ja\" to done", saves, "write()+fsync of a new file",
             SpreadOf(AllRounds(series, "writeNew")), 1.5);
    TimedRow(table, "whole road", times("road"), "tr file to file", tr, 10);
    MemoryRow(table, "peak memory, whole process", series["peak"], size, 4);
    MemoryRow(table, "memory at rest after the road, whole process", series["rest"], size, 1.5);
    table.Row({"the window before loading, whole process",
               Numbers(SpreadOf(InMiB(series["window"])), " MiB"), "-", "-", "-", "-", "-"});
    table.Print();
}

// The small text's road, SmallRuns times in fresh processes, beside the same road through a
// plain QPlainTextEdit in the same run. The goal is what the pane of version 1.1.0.1, built on
// QPlainTextEdit, took as a multiple of that yardstick: a multiple carries over to another
// machine where a time would not.
void SmallTable(const QTemporaryDir& folder, Faults& faults) {
    const std::string path = PathIn(folder, "small.txt"), plainPath = PathIn(folder, "plain.txt");
    const std::string text = GermanDosText(SmallSize, ShortLines, DenseUmlauts);
    const std::string expected = DosToWindows(text);
    const std::string label = SizeName(SmallSize);
    std::fprintf(stderr, "road_bench: %s: %d roads each\n", label.c_str(), SmallRuns);
    Series pane, plain;
    const std::vector<std::string> steps = {"load", "convert", "save", "road"};
    for (int run = 0; run < SmallRuns; ++run) {
        std::remove(path.c_str());
        std::remove(plainPath.c_str());
        if (!WriteNewSynced(path, text) || !WriteNewSynced(plainPath, text))
            faults.Note(label + ": the text could not be written");
        const std::string what = label + ", road " + std::to_string(run + 1);
        if (GatherRun({"--road", path, "", ""}, RoadValues, pane, faults, what) &&
            !FileHolds(path, expected))
            faults.Note(what + ": the saved file is not the converted text");
        // The yardstick gets a pane of the same size.
        const int width = pane["width"].empty() ? 600 : int(pane["width"].back());
        const int height = pane["height"].empty() ? 300 : int(pane["height"].back());
        if (GatherRun({"--plain", plainPath, std::to_string(width), std::to_string(height)}, steps,
                      plain, faults, what + " through QPlainTextEdit") &&
            !FileHolds(plainPath, expected))
            faults.Note(what + " through QPlainTextEdit: the saved file is not the converted text");
    }
    std::remove(path.c_str());
    std::remove(plainPath.c_str());

    std::printf("%s of the same kind of text, %d runs each, beside QPlainTextEdit\n\n",
                label.c_str(), SmallRuns);
    Table table({"step", "Zeichwandel", "QPlainTextEdit, same step", "ratio", "goal", "met"});
    struct Step {
        const char* name;
        const char* title;
        double before; // the old pane's multiple of the yardstick
    };
    const Step rows[] = {{"load", "load + first paint", 0.88},
                         {"convert", "\"DOS => Windows\" + repaint", 1.06},
                         {"save", "save", 0.62},
                         {"road", "whole road", 0.98}};
    for (const Step& step : rows) {
        const Spread ours = SpreadOf(pane[step.name]), theirs = SpreadOf(plain[step.name]);
        const bool known = ours.runs > 0 && theirs.runs > 0;
        const double ratio = ours.median / theirs.median;
        table.Row({step.title, Durations(ours), Durations(theirs), known ? Ratio(ratio) : "n/a",
                   "≤ " + Ratio(step.before) + " (as in 1.1.0.1)",
                   known ? Met(std::round(ratio * 100) / 100 <= step.before + 1e-9) : "no"});
    }
    table.Print();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--road") == 0)
        return RoadChild(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], "--plain") == 0)
        return PlainChild(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));

    const std::optional<std::vector<std::size_t>> sizes =
        SizesFromArguments("road_bench", argc, argv, {256 * OneMiB, 1024 * OneMiB});
    if (!sizes) return 2;
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "road_bench: no temporary folder\n");
        return 1;
    }
    UseOffscreenScreen(QFile::encodeName(folder.path()));

    std::printf(
        "The road of the program in its own window, beside the machine's own work on the same "
        "bytes in the\nsame rounds. Figures are min–median–max of the rounds; ratios and goals "
        "compare medians. Every\nreference runs in a small helper process of its own, spawned "
        "as a shell starts a program. Files\ncome from the page cache; tr runs as a shell runs "
        "it, into a new file, without fsync; saves fsync,\neach after a sync and after memory "
        "of its size was touched, so that none meets memory a virtual\nmachine's host has "
        "taken back. Memory is the whole process's resident memory (peak: VmHWM; at\nrest: "
        "VmRSS once the idle work has ended).\n\n");
    std::fflush(stdout);
    Faults faults;
    for (const std::size_t size : *sizes)
        for (const double umlauts : {SparseUmlauts, DenseUmlauts})
            RoadTable(folder, size, umlauts, faults);
    SmallTable(folder, faults);
    return faults.ExitCode();
}
