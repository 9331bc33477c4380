// The window's load and "DOS => Windows" on large German DOS texts while a screen reader
// listens, beside the same steps with nobody listening and the machine's own work on the same
// bytes: read() of the file for the load, `tr` file to file and memcpy for the conversion.
//
// Three ways, each run in a fresh child process:
// - nobody listening;
// - a listener installed with QAccessible::installUpdateHandler that records every event as a
//   screen reader's bridge receives it: a huge load or conversion must reach it as exactly one
//   update of the whole text, never one event per line;
// - Qt's own bridge to the accessibility bus (AT-SPI) switched on, on a private session bus under
//   a private Xvfb, as the screen reader road runs the program, with a reader on the bus that
//   has asked for text changes (the bridge sends none before) and counts the signals it gets:
//   a removal and an insertion at most for each step.
// Beside them, a small text's load and conversion with the listener: every event applied to a
// reader's copy of the text must give the pane's text as shown.
//
// The pane's text after the conversion must be byte for byte what `tr` makes of the file, the
// listener must have heard what a screen reader needs, and every run must end well; anything
// else ends the benchmark with 1. A goal missed is no wrong result.
//
//   a11y_bench [MiB ...]     the text sizes, 256 and 1024 unless given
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
#include "a11y_bench_bridge.h"
#include "a11y_bench_children.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Runs of each way, each in a fresh process, and of each reference; a 1 GiB run costs seconds.
int RunsFor(std::size_t size) {
    return QuickOr(size > 256 * OneMiB ? 3 : 5, 1);
}

const std::vector<std::string> WayValues = {"load", "convert", "peak"};
const std::vector<std::string> HeardValues = {"loadEvents", "convertEvents"};

// ---------------------------------------------------------------------------------------------
// The parent.

struct WayFigures {
    const char* name;
    Series series;
    bool ran = false;
};

// A step of one way against a reference (with its goal, where `limit` is above 0) and against
// the same step with nobody listening.
void StepRow(Table& table, const std::string& step, const WayFigures& way, const char* value,
             const std::string& reference, const Spread& referenceTimes, double limit,
             const Spread& quiet) {
    const auto found = way.series.find(value);
    const Spread measured = found == way.series.end() ? Spread{} : SpreadOf(found->second);
    const bool known = measured.runs > 0 && referenceTimes.runs > 0;
    const double ratio = known ? measured.median / referenceTimes.median : 0;
    const std::string beside =
        std::string(way.name) == "nobody" || measured.runs == 0 || quiet.runs == 0
            ? "-"
            : Ratio(measured.median / quiet.median);
    const auto peak = way.series.find("peak");
    std::vector<double> mib;
    if (peak != way.series.end())
        for (const double bytes : peak->second)
            mib.push_back(bytes / double(OneMiB));
    table.Row({step, way.name, Durations(measured), Numbers(SpreadOf(mib), " MiB"), reference,
               Durations(referenceTimes), known ? Ratio(ratio) : "n/a",
               limit > 0 ? "≤ " + Ratio(limit) : "-",
               limit <= 0 ? "-"
               : known    ? Met(std::round(ratio * 100) / 100 <= limit + 1e-9)
                          : "no",
               beside});
}

void SizeTable(const QTemporaryDir& folder, std::size_t size, const std::string& display,
               Faults& faults) {
    const std::string dos = PathIn(folder, "dos.txt"), trOut = PathIn(folder, "tr.txt");
    const std::string label = SizeName(size);
    std::fprintf(stderr, "a11y_bench: %s: writing the text and the references\n", label.c_str());
    std::size_t lines = 0;
    double share = 0;
    const int runs = RunsFor(size);
    // The text, and what the seven letters written out make of it, kept on the disk only: this
    // process stays small beside the runs.
    const std::string expected = PathIn(folder, "expected.txt");
    {
        const std::string text = GermanDosText(size, ShortLines, DenseUmlauts);
        lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        share = UmlautShare(text);
        std::remove(dos.c_str());
        std::remove(expected.c_str());
        if (!WriteNewSynced(dos, text) || !WriteNewSynced(expected, DosToWindows(text)))
            faults.Note(label + ": the text could not be written");
    }
    // The references of each run, each in a fresh helper process, before the run's ways.
    Series references;
    const auto referencesRun = [&](const std::string& what) {
        AddReference(references, {"read", dos}, faults, what);
        AddReference(references, {"tr", dos, trOut}, faults, what);
        AddReference(references, {"memcpy", dos}, faults, what);
        if (!SameFiles(trOut, expected))
            faults.Note(what + ": tr's output is not the text with the seven letters converted");
    };

    WayFigures ways[] = {{"nobody"}, {"listener"}, {"Qt's AT-SPI bridge"}};
    for (int run = 0; run < runs; ++run) {
        const std::string what = label + ", run " + std::to_string(run + 1);
        std::fprintf(stderr, "a11y_bench: %s\n", what.c_str());
        referencesRun(what + ", references");
        ways[0].ran = true;
        GatherRun({"--way", "quiet", dos, trOut}, WayValues, ways[0].series, faults,
                  what + ", nobody listening");
        std::vector<std::string> heard = WayValues;
        heard.insert(heard.end(), HeardValues.begin(), HeardValues.end());
        ways[1].ran = true;
        GatherRun({"--way", "listener", dos, trOut}, heard, ways[1].series, faults,
                  what + ", with the listener");
        if (display.empty()) continue;
        // A fresh session bus for each run, so that no run meets what another left on it.
        const PrivateSessionBus bus;
        // Without dbus-launch or at-spi2-core (test packages) the bridge's rows are left out.
        if (bus.Address().empty()) {
            std::fprintf(stderr, "a11y_bench: no session bus with an accessibility bus here\n");
            continue;
        }
        const BridgeEnvironment environment(display, bus.Address());
        ways[2].ran = true;
        std::vector<std::string> bridgeValues = WayValues;
        bridgeValues.insert(bridgeValues.end(), {"loadSignals", "convertSignals"});
        GatherRun({"--way", "bridge", dos, trOut}, bridgeValues, ways[2].series, faults,
                  what + ", with Qt's AT-SPI bridge");
    }
    std::remove(dos.c_str());
    std::remove(trOut.c_str());
    std::remove(expected.c_str());
    const Spread read = SpreadOf(references["read"]), tr = SpreadOf(references["tr"]);
    const Spread copy = SpreadOf(references["memcpy"]);

    const auto counts = [&](const WayFigures& way, const char* name) {
        const auto found = way.series.find(name);
        if (found == way.series.end()) return std::string("n/a");
        const Spread spread = SpreadOf(found->second);
        return spread.min == spread.max
                   ? std::to_string(int(spread.min))
                   : std::to_string(int(spread.min)) + "–" + std::to_string(int(spread.max));
    };
    std::printf("%s of German DOS text: %zu lines of %d to %d bytes and CR LF, %s of the bytes "
                "DOS umlauts; %d runs of each way, each in a fresh process; references: %d runs.\n"
                "Events the listener heard (one update of the whole text, then caret and "
                "selection): load %s, conversion %s.\nText-changed signals the reader on the "
                "accessibility bus heard: load %s, conversion %s.\n\n",
                label.c_str(), lines, ShortLines.shortest, ShortLines.longest,
                Percent(share).c_str(), runs, runs, counts(ways[1], "loadEvents").c_str(),
                counts(ways[1], "convertEvents").c_str(), counts(ways[2], "loadSignals").c_str(),
                counts(ways[2], "convertSignals").c_str());
    Table table({"step", "listening", "Zeichwandel", "peak memory", "reference", "reference time",
                 "ratio", "goal", "met", "÷ nobody listening"});
    const auto quietOf = [&](const char* value) {
        const auto found = ways[0].series.find(value);
        return found == ways[0].series.end() ? Spread{} : SpreadOf(found->second);
    };
    for (const WayFigures& way : ways)
        if (way.ran)
            StepRow(table, "load + first paint", way, "load", "read() into fresh memory", read, 1.5,
                    quietOf("load"));
    for (const WayFigures& way : ways)
        if (way.ran)
            StepRow(table, "\"DOS => Windows\" + repaint", way, "convert", "tr file to file", tr,
                    0.3, quietOf("convert"));
    for (const WayFigures& way : ways)
        if (way.ran)
            StepRow(table, "\"DOS => Windows\" + repaint", way, "convert", "memcpy of the text",
                    copy, 0, quietOf("convert"));
    table.Print();
}

// The small texts' check: a few lines, and some hundred KiB (more than one announcement holds,
// less than the whole text handed over).
void SmallCheck(const QTemporaryDir& folder, Faults& faults) {
    const std::string few = PathIn(folder, "few.txt"), some = PathIn(folder, "some.txt");
    std::remove(few.c_str());
    std::remove(some.c_str());
    if (!WriteNewSynced(few, "Gr\x81\xE1"
                             "e aus K\x94ln\r\n\r\nzwei Zeilen ohne\r\n\x8E"
                             "rger \x9A"
                             "ber M\x84use\r\n") ||
        !WriteNewSynced(some, GermanDosText(300 * 1024, ShortLines, DenseUmlauts)))
        faults.Note("the small texts could not be written");
    std::fprintf(stderr, "a11y_bench: small texts with the listener\n");
    const ChildRun run = RunSelf({"--small", few, some});
    if (!run.ended) faults.Note("small texts with the listener: the run " + run.how);
    std::remove(few.c_str());
    std::remove(some.c_str());
    const auto changes = [&](const std::string& name) {
        const auto found = run.values.find(name);
        return found == run.values.end() ? std::string("n/a") : std::to_string(int(found->second));
    };
    std::printf("Small texts with the listener, each step's events applied to a reader's copy of "
                "the text (%s): 4 lines, %s text changes heard for the load and %s for the "
                "conversion; 300 KiB, %s and %s.\n\n",
                run.ended ? "the copy was the pane's text after each" : "WRONG",
                changes("loadChanges0").c_str(), changes("convertChanges0").c_str(),
                changes("loadChanges1").c_str(), changes("convertChanges1").c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--way") == 0) {
        const std::string way = argv[2];
        return WayChild(way == "listener" ? Way::Listener
                        : way == "bridge" ? Way::Bridge
                                          : Way::Quiet,
                        argv[3], argv[4]);
    }
    if (argc >= 3 && std::strcmp(argv[1], "--small") == 0)
        return SmallChild(std::vector<std::string>(argv + 2, argv + argc));

    const std::optional<std::vector<std::size_t>> sizes =
        SizesFromArguments("a11y_bench", argc, argv, {256 * OneMiB, 1024 * OneMiB});
    if (!sizes) return 2;
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "a11y_bench: no temporary folder\n");
        return 1;
    }
    UseOffscreenScreen(QFile::encodeName(folder.path()));

    // Without Xvfb or dbus-launch here the bridge's rows are left out, which is no wrong result.
    // So they are in the quick mode, whose checks are of the text the pane holds.
    std::optional<PrivateXServer> x;
    if (!QuickMode()) x.emplace();
    const std::string display = x ? x->Display() : std::string();
    if (display.empty())
        std::fprintf(stderr, "a11y_bench: no Xvfb here, the bridge's rows are left out\n");
    std::printf("The window's load and conversion while a screen reader listens: nobody; a "
                "listener installed with\nQAccessible::installUpdateHandler, recording every "
                "event; Qt's own AT-SPI bridge, on a private session\nbus under Xvfb (xcb). "
                "Figures are min–median–max of the runs; ratios and goals compare medians.\n"
                "Files come from the page cache; the references run in a helper process each, tr "
                "as a shell "
                "runs it. Peak memory is the "
                "whole process's VmHWM.\n\n");
    std::fflush(stdout);
    Faults faults;
    for (const std::size_t size : *sizes)
        SizeTable(folder, size, display, faults);
    SmallCheck(folder, faults);
    return faults.ExitCode();
}
