// The idle count of the screen rows after a large text is loaded into the program's window,
// wrap on: how long it takes, in how many slices of how long at most, how often the scroll bars
// follow it, and what the whole process spends in CPU time beside the slices' own work (Qt's
// event loop, the scroll bars' paints, any thread the style starts).
//
//   idle_bench [MiB ...]     the text sizes, 256 and 1024 unless given
//
// Every run is a fresh process. A run whose pane does not hold the text loaded byte for byte,
// whose count does not end, or whose scroll bar range at the end is not the rows of every line
// wrapped afresh, is a wrong result: the benchmark then ends with 1.

#include "ChildRuns.h"
#include "FigureTable.h"
#include "FileReferences.h"
#include "GermanDosText.h"
#include "ProgramWindow.h"
#include "QuickMode.h"

#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::size_t OneMiB = 1024 * 1024;
const int Runs = QuickOr(3, 1);
// Far beyond what a count of 1 GiB takes; a count still running then is a fault.
constexpr int CountTimeoutMilliseconds = 300'000;

const std::vector<std::string> Names = {"wall",  "slices",   "longest", "longestCpu", "updates",
                                        "ratio", "sliceCpu", "lines",   "paneWidth",  "paneHeight"};

// Counts are whole numbers.
std::string Counts(const Spread& spread) {
    if (spread.runs == 0) return "n/a";
    const auto whole = [](double value) { return std::to_string(std::llround(value)); };
    return whole(spread.min) + "–" + whole(spread.median) + "–" + whole(spread.max);
}

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The rows of every line wrapped one by one, as the count ought to have found them.
std::size_t FreshRowCount(const TMemo& memo) {
    std::size_t rows = 0;
    const std::size_t lines = memo.Document().LineCount();
    for (std::size_t line = 0; line < lines; ++line)
        rows += memo.RowStarts(line).size();
    return rows;
}

// One run in this process: the text loaded through the window's own load, then the count watched
// from the load's end to its last slice with the program's own event loop.
int RunOnce(std::size_t size) {
    const QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    UseOffscreenScreen(QFile::encodeName(folder.path()));
    ProgramWindow window;
    TMemo& memo = window.Memo();
    memo.SetWordWrap(true);
    const QString file = folder.filePath(QStringLiteral("idle.txt"));
    {
        const std::string text = GermanDosText(size, ShortLines, DenseUmlauts);
        if (!WriteNewSynced(QFile::encodeName(file).toStdString(), text)) return 1;
        window.Form().LoadFile(file);
        if (!PaneHolds(memo, text)) {
            std::fprintf(stderr, "idle_bench: the pane does not hold the text byte for byte\n");
            return 1;
        }
    }

    QScrollBar* bars[] = {memo.verticalScrollBar(), memo.horizontalScrollBar()};
    bool barChanged = false;
    for (QScrollBar* bar : bars) {
        QObject::connect(bar, &QScrollBar::rangeChanged, [&barChanged] { barChanged = true; });
        QObject::connect(bar, &QScrollBar::valueChanged, [&barChanged] { barChanged = true; });
    }
    int slices = 0, updates = 0;
    double longest = 0, longestCpu = 0, sliceCpu = 0;
    QEventLoop loop;
    memo.SetIdleSliceObserver([&](const ByteView::IdleSlice& slice) {
        ++slices;
        longest = std::max(longest, static_cast<double>(slice.nanoseconds) / 1e9);
        longestCpu = std::max(longestCpu, static_cast<double>(slice.cpuNanoseconds) / 1e9);
        sliceCpu += static_cast<double>(slice.cpuNanoseconds) / 1e9;
        if (barChanged) ++updates;
        barChanged = false;
        if (!memo.Counting()) loop.quit();
    });
    QTimer::singleShot(CountTimeoutMilliseconds, &loop, &QEventLoop::quit);
    const double start = Now();
    const double cpuStart = ProcessCpuSeconds();
    if (memo.Counting()) loop.exec();
    const double wall = Now() - start;
    const double cpu = ProcessCpuSeconds() - cpuStart;
    memo.SetIdleSliceObserver({});
    if (memo.Counting()) {
        std::fprintf(stderr, "idle_bench: the count did not end\n");
        return 1;
    }
    QScrollBar& bar = *memo.verticalScrollBar();
    const std::size_t shown = static_cast<std::size_t>(bar.maximum()) + bar.pageStep();
    const std::size_t rows = FreshRowCount(memo);
    if (shown != rows) {
        std::fprintf(stderr, "idle_bench: the scroll bar ends at %zu rows, the text has %zu\n",
                     shown, rows);
        return 1;
    }
    Report("wall", wall);
    Report("slices", slices);
    Report("longest", longest);
    Report("longestCpu", longestCpu);
    Report("updates", updates);
    Report("ratio", sliceCpu > 0 ? cpu / sliceCpu : 0);
    Report("sliceCpu", sliceCpu);
    Report("lines", static_cast<double>(memo.Document().LineCount()));
    Report("paneWidth", memo.viewport()->width());
    Report("paneHeight", memo.viewport()->height());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--run")
        return RunOnce(std::strtoull(argv[2], nullptr, 10));
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const unsigned long mib = std::strtoul(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || mib == 0 || mib * OneMiB > TMemo::Capacity) {
            std::fprintf(stderr, "usage: idle_bench [MiB, 1 to 1024] ...\n");
            return 2;
        }
        sizes.push_back(mib * OneMiB);
    }
    if (sizes.empty())
        sizes = QuickOr<std::vector<std::size_t>>({256 * OneMiB, 1024 * OneMiB}, {OneMiB});

    Faults faults;
    std::vector<Series> results;
    for (const std::size_t size : sizes) {
        const std::string label = SizeName(size);
        std::fprintf(stderr, "idle_bench: %s\n", label.c_str());
        Series series;
        for (int run = 0; run < Runs; ++run)
            GatherRun({"--run", std::to_string(size)}, Names, series, faults, label);
        results.push_back(std::move(series));
    }

    std::printf("The idle count of the screen rows after loading, wrap on, in the program's "
                "window; German DOS\ntext in lines of %d to %d bytes. From the load's end to the "
                "count's last slice, %d runs\neach in fresh processes, min–median–max.\n\n",
                ShortLines.shortest, ShortLines.longest, Runs);
    std::vector<std::string> titles{"figure"};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const Series& series = results[i];
        std::string title = SizeName(sizes[i]);
        if (series.count("lines"))
            title +=
                " (" + figure_detail::Number(SpreadOf(series.at("lines")).median / 1e6) +
                " million lines, pane " +
                std::to_string(static_cast<int>(SpreadOf(series.at("paneWidth")).median)) + " × " +
                std::to_string(static_cast<int>(SpreadOf(series.at("paneHeight")).median)) + " px)";
        titles.push_back(title);
    }
    Table table(titles);
    const auto row = [&](const std::string& figure, const std::string& name, auto format) {
        std::vector<std::string> cells{figure};
        for (const Series& series : results)
            cells.push_back(series.count(name) ? format(SpreadOf(series.at(name))) : "n/a");
        table.Row(cells);
    };
    row("the count, wall time", "wall", [](const Spread& s) { return Durations(s); });
    row("slices", "slices", Counts);
    row("the longest slice, on the clock", "longest", [](const Spread& s) { return Durations(s); });
    row("the longest slice, its thread's CPU time", "longestCpu",
        [](const Spread& s) { return Durations(s); });
    row("the slices' own CPU time", "sliceCpu", [](const Spread& s) { return Durations(s); });
    row("scroll bar updates", "updates", Counts);
    row("process CPU ÷ the slices' CPU", "ratio", [](const Spread& s) { return Numbers(s, "×"); });
    table.Print();
    return faults.ExitCode();
}
