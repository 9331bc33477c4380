// Loading and saving whole text files the way the program does, beside what the machine itself
// does with the same file: the load's reader (ReadFileBuffer) and the window's whole load
// (LoadFile: the file read into memory the pane takes over, the line breaks checked and
// indexed, the first paint) beside read() into fresh memory; the window's save ("Text
// speichern" over the loaded file, from the answer "&Ja" to the end) beside the same safe
// replacement done by hand and beside write()+fsync of a new file, both run right beside the
// save on the bytes it saved, taking turns with it in rounds.
//
// Every run is a child process of its own, with the whole process's peak memory; every reference
// runs in a small helper process of its own (reference_helper), spawned as a shell would start
// it, in the same rounds as the window's steps. Reads come from
// the page cache; every save fsyncs. A run that crashes, reads short, loads other bytes than the
// file's or saves other bytes than the pane's makes the benchmark end with 1.

#include "ChildRuns.h"
#include "FigureTable.h"
#include "FileReferences.h"
#include "GermanDosText.h"
#include "ProcessMemory.h"
#include "ProgramWindow.h"
#include "QuickMode.h"
#include "SizeArguments.h"
#include "WholeFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int Runs = QuickOr(3, 1);

void ReportStep(double seconds) {
    Report("seconds", seconds);
    Report("peak", static_cast<double>(PeakBytes()));
}

// One timed step on `path` in this fresh process.
int Step(const std::string& step, const std::string& path) {
    const QString file = QFile::decodeName(path.c_str());
    const std::size_t size = static_cast<std::size_t>(QFileInfo(file).size());
    if (step == "reader") {
        const double start = Now();
        const auto buffer = ReadFileBuffer(file, TMemo::Capacity);
        ReportStep(Now() - start);
        return buffer.size() == size ? 0 : 1;
    }
    ProgramWindow window;
    TMemo& memo = window.Memo();
    const double start = Now();
    window.Form().LoadFile(file);
    Paint(memo);
    const double loaded = Now() - start;
    if (memo.TextLength() != size || !FileHolds(path, memo.TextView())) {
        std::fprintf(stderr, "file_bench: the pane does not hold the file's bytes\n");
        return 1;
    }
    if (step == "load") {
        ReportStep(loaded);
        return 0;
    }
    std::string problem;
    const auto rounds =
        SaveBesideReferences(window.Form(), file, path + ".replace", path + ".new", problem);
    if (!rounds) {
        std::fprintf(stderr, "file_bench: %s\n", problem.c_str());
        return 1;
    }
    ReportStep(rounds->front().save);
    ReportSaveRounds(*rounds);
    return 0;
}

struct Measured {
    Spread seconds;
    Spread peakMiB;
};

Measured FromSeries(Series& series, const char* seconds, bool withPeak) {
    std::vector<double> mib;
    for (const double bytes : series["peak"])
        mib.push_back(bytes / double(OneMiB));
    return {SpreadOf(series[seconds]), withPeak ? SpreadOf(mib) : Spread{}};
}

// One run of `step` in a fresh process on the file at `path`, with `extra` values besides its
// time and peak, added to `series`.
void Measure(Series& series, const std::string& step, const std::string& path,
             const std::string& what, Faults& faults, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> names = {"seconds", "peak"};
    names.insert(names.end(), extra.begin(), extra.end());
    GatherRun({"--step", step, path}, names, series, faults, what);
}

// One run of read() into fresh memory in the references' helper process, added to `series`.
void MeasureRead(Series& series, const std::string& path, const std::string& what, Faults& faults) {
    const ChildRun run = RunProgram(ReferenceHelper(), {"reference_helper", "read", path});
    if (!run.ended || !run.values.count("seconds") || !run.values.count("peak")) {
        faults.Note(what + ": the reference read() " + (run.ended ? "gave no time" : run.how));
        return;
    }
    series["seconds"].push_back(run.values.at("seconds"));
    series["peak"].push_back(run.values.at("peak"));
}

void Row(Table& table, const std::string& step, const Measured& ours, const std::string& reference,
         const Measured& theirs) {
    const bool known = ours.seconds.runs > 0 && theirs.seconds.runs > 0;
    table.Row({step, Durations(ours.seconds), Numbers(ours.peakMiB, " MiB"), reference,
               Durations(theirs.seconds),
               theirs.peakMiB.runs ? Numbers(theirs.peakMiB, " MiB") : "-",
               known ? Ratio(ours.seconds.median / theirs.seconds.median) : "n/a"});
}

void SizeTable(const QTemporaryDir& folder, std::size_t size, Faults& faults) {
    const std::string label = SizeName(size);
    std::fprintf(stderr, "file_bench: %s\n", label.c_str());
    const std::string path = QFile::encodeName(folder.filePath("text.txt")).toStdString();
    const std::string source = path + ".source";
    const std::string text = GermanDosText(size, ShortLines, DenseUmlauts);
    std::remove(source.c_str());
    if (!WriteNewSynced(source, text)) faults.Note(label + ": the text could not be written");
    const auto fresh = [&] {
        if (!CopySynced(source, path)) faults.Note(label + ": the text could not be copied");
    };
    const auto holdsText = [&](const std::string& what, const std::string& file) {
        if (!FileHolds(file, text)) faults.Note(label + ": " + what + " left other bytes");
    };
    // Each round runs every step once, each in a fresh process, the reference among them.
    Series read, reader, load, save;
    const std::string replaced = path + ".replace", written = path + ".new";
    for (int run = 0; run < Runs; ++run) {
        const std::string round = ", round " + std::to_string(run + 1);
        fresh();
        MeasureRead(read, path, label + ", read()" + round, faults);
        Measure(reader, "reader", path, label + ", ReadFileBuffer" + round, faults);
        Measure(load, "load", path, label + ", the window's load" + round, faults);
        if (!CopySynced(source, replaced)) faults.Note(label + ": the text could not be copied");
        Measure(save, "save", path, label + ", the window's save" + round, faults,
                SaveRoundNames());
    }
    holdsText("the window's save", path);
    holdsText("the replacement by hand", replaced);
    holdsText("write()+fsync", written);
    for (const std::string& name : {path, source, replaced, written})
        std::remove(name.c_str());

    std::printf("%s\n\n", label.c_str());
    Table table({"step", "Zeichwandel", "peak memory", "reference", "reference time",
                 "reference peak memory", "ratio"});
    const Measured readTimes = FromSeries(read, "seconds", true);
    // Every round's save; the peak is the process's, once for all rounds.
    const Measured saveTimes{SpreadOf(AllRounds(save, "save")),
                             FromSeries(save, "seconds", true).peakMiB};
    Row(table, "ReadFileBuffer (the load's reader)", FromSeries(reader, "seconds", true),
        "read() into fresh memory", readTimes);
    Row(table, "the window's load (LoadFile + first paint)", FromSeries(load, "seconds", true),
        "read() into fresh memory", readTimes);
    Row(table, "the window's save, from \"Ja\" to done", saveTimes,
        "same work: temporary file, fsync, rename, folder fsync",
        Measured{SpreadOf(AllRounds(save, "replace")), {}});
    Row(table, "the window's save, from \"Ja\" to done", saveTimes, "write()+fsync of a new file",
        Measured{SpreadOf(AllRounds(save, "writeNew")), {}});
    table.Print();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--step") == 0) return Step(argv[2], argv[3]);

    const std::optional<std::vector<std::size_t>> sizes =
        SizesFromArguments("file_bench", argc, argv, {OneMiB, 16 * OneMiB, 256 * OneMiB});
    if (!sizes) return 2;
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "file_bench: no temporary folder\n");
        return 1;
    }
    UseOffscreenScreen(QFile::encodeName(folder.path()));
    std::printf("Loading and saving German DOS text (%s umlauts) as the program does, beside the "
                "machine's own\nwork on the same file: min–median–max of %d runs, each in a "
                "process of its own; memory is the\nwhole process's peak (VmHWM). Reads come "
                "from the page cache; saves fsync. The save and its\nreferences take turns %d "
                "times in each run, each after a sync and after memory of its size was\ntouched, "
                "so that none meets memory a virtual machine's host has taken back. Ratios "
                "compare\nmedians.\n\n",
                Percent(DenseUmlauts).c_str(), Runs, SaveRounds);
    Faults faults;
    for (const std::size_t size : *sizes)
        SizeTable(folder, size, faults);
    return faults.ExitCode();
}
