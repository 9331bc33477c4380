// What the text pane of the program's window costs on large German DOS texts - taking a text,
// "DOS => Windows", copying and pasting through the window's buttons, replacing the text and
// undoing that - beside one plain QPlainTextEdit::setPlainText of the same text, and the whole
// process's memory. Every run is a child process of its own, so that its memory is its own; a
// run that crashes, fails a check of the text it leaves or gives no value makes the benchmark
// end with 1.
//
//   memo_bench [MiB ...]     the text sizes, 1, 16 and 64 unless given

#include "ChildRuns.h"
#include "FigureTable.h"
#include "GermanDosText.h"
#include "ProcessMemory.h"
#include "ProgramWindow.h"
#include "QuickMode.h"
#include "SevenLetters.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t OneMiB = 1024 * 1024;
const int Runs = QuickOr(3, 1);

// Time of one command including the events it leaves behind (layout, painting).
double Seconds(const std::function<void()>& command) {
    const double start = Now();
    command();
    QApplication::processEvents();
    return Now() - start;
}

void ReportMemory() {
    Report("peak", static_cast<double>(PeakBytes()));
    Report("rest", static_cast<double>(RestBytes()));
}

// Qt's own pane with the same text, already in its characters: the yardstick.
int PlainChild(std::size_t mib) {
    int argc = 1;
    char name[] = "memo_bench";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    QString characters;
    {
        const std::string text = GermanDosText(mib * OneMiB, ProseLines, DenseUmlauts);
        characters = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    characters.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QPlainTextEdit plain;
    plain.resize(600, 300);
    plain.show();
    QApplication::processEvents();
    Report("setPlainText", Seconds([&] { plain.setPlainText(characters); }));
    ReportMemory();
    return plain.document()->characterCount() > 1 ? 0 : 1;
}

// Ends the child with 1 and says why when the pane does not hold what it must.
bool Holds(TMemo& memo, const std::string& expected, const char* after) {
    if (memo.TextLength() == expected.size() && memo.TextView() == expected) return true;
    std::fprintf(stderr, "memo_bench: after %s the pane does not hold the text it must\n", after);
    return false;
}

// The pane's commands in the program's window, in the order a user might give them.
int PaneChild(std::size_t mib) {
    ProgramWindow window;
    TForm1& form = window.Form();
    TMemo& memo = window.Memo();
    const std::string text = GermanDosText(mib * OneMiB, ProseLines, DenseUmlauts);
    const std::string expected = DosToWindows(text);

    Report("SetText", Seconds([&] { memo.SetText(text); }));
    if (!Holds(memo, text, "SetText")) return 1;
    Report("convert", Seconds([&] { form.AsciiAnsiBtnClick(nullptr); }));
    if (!Holds(memo, expected, "\"DOS => Windows\"")) return 1;
    std::string copied;
    Report("Text", Seconds([&] { copied = memo.Text(); }));
    if (copied != expected) {
        std::fprintf(stderr, "memo_bench: Text() is not the pane's text\n");
        return 1;
    }
    copied = {};
    Report("copy", Seconds([&] { form.BitBtn1Click(nullptr); }));
    Report("paste", Seconds([&] {
               memo.Clear();
               memo.PasteFromClipboard();
           }));
    if (!Holds(memo, expected, "pasting into the emptied pane")) return 1;
    Report("pasteOver", Seconds([&] { form.PasteBtnClick(nullptr); }));
    if (!Holds(memo, expected, "pasting over the whole text")) return 1;
    // Loading another file replaces the whole text; one undo brings the old one back.
    Report("replace", Seconds([&] { memo.SetText(text); }));
    if (!Holds(memo, text, "replacing the text")) return 1;
    Report("undo", Seconds([&] { memo.undo(); }));
    if (!Holds(memo, expected, "undoing the replacement")) return 1;
    Report("Clear", Seconds([&] { memo.Clear(); }));
    if (!Holds(memo, {}, "Clear")) return 1;
    ReportMemory();
    return 0;
}

// Lines the old document could not take: one line of 16 MiB without a space, and four times the
// million lines it stopped at; one key typed at the start lays out the line it lands in again.
const std::size_t LongLine = QuickOr<std::size_t>(16 * OneMiB, 64 * 1024);
const std::size_t ManyLines = QuickOr<std::size_t>(std::size_t{4} << 20, 4096);

int LimitChild(const std::string& which) {
    ProgramWindow window;
    TMemo& memo = window.Memo();
    std::string text;
    if (which == "long") {
        text.assign(LongLine, 'x');
    } else {
        const std::string line = "0123456789\r\n";
        text.reserve(ManyLines * line.size());
        for (std::size_t i = 0; i < ManyLines; ++i)
            text += line;
    }
    Report("SetText", Seconds([&] { memo.SetText(text); }));
    memo.SetSelStart(0);
    memo.SetSelLength(0);
    Report("key", Seconds([&] {
               Press(memo, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
               Paint(memo);
           }));
    ReportMemory();
    if (memo.TextLength() == text.size() + 1 &&
        memo.TextView().substr(0, 2) == "a" + text.substr(0, 1))
        return 0;
    std::fprintf(stderr, "memo_bench: the key typed did not land at the start\n");
    return 1;
}

std::vector<double> InMiB(const std::vector<double>& bytes) {
    std::vector<double> mib;
    for (const double value : bytes)
        mib.push_back(value / double(OneMiB));
    return mib;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--plain") == 0)
        return PlainChild(std::strtoul(argv[2], nullptr, 10));
    if (argc == 3 && std::strcmp(argv[1], "--pane") == 0)
        return PaneChild(std::strtoul(argv[2], nullptr, 10));
    if (argc == 3 && std::strcmp(argv[1], "--limit") == 0) return LimitChild(argv[2]);

    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const unsigned long mib = std::strtoul(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || mib == 0 || mib > 512) {
            std::fprintf(stderr, "usage: memo_bench [MiB, 1 to 512] ...\n");
            return 2;
        }
        sizes.push_back(mib);
    }
    if (sizes.empty()) sizes = QuickOr<std::vector<std::size_t>>({1, 16, 64}, {1});
    const QTemporaryDir runtime;
    UseOffscreenScreen(QFile::encodeName(runtime.path()));

    Faults faults;
    std::vector<Series> plain(sizes.size()), pane(sizes.size());
    const std::vector<std::string> plainValues = {"setPlainText", "peak", "rest"};
    const std::vector<std::string> paneValues = {"SetText", "convert",   "Text",    "copy",
                                                 "paste",   "pasteOver", "replace", "undo",
                                                 "Clear",   "peak",      "rest"};
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        const std::string size = std::to_string(sizes[s]);
        std::fprintf(stderr, "memo_bench: %s MiB\n", size.c_str());
        for (int run = 0; run < Runs; ++run) {
            const std::string what = size + " MiB, run " + std::to_string(run + 1);
            GatherRun({"--plain", size}, plainValues, plain[s], faults,
                      what + " of QPlainTextEdit");
            GatherRun({"--pane", size}, paneValues, pane[s], faults, what + " of the pane");
        }
    }

    std::printf("The pane of the program's window on German DOS text (lines of %d to %d bytes, "
                "%s umlauts):\nmin–median–max of %d runs, each in a process of its own; in "
                "brackets the median as a multiple\nof QPlainTextEdit::setPlainText of the same "
                "text. Memory is the whole process's: peak (VmHWM)\nand at the end (VmRSS).\n\n",
                ProseLines.shortest, ProseLines.longest, Percent(DenseUmlauts).c_str(), Runs);
    std::vector<std::string> titles = {"step"};
    for (const std::size_t mib : sizes)
        titles.push_back(std::to_string(mib) + " MiB");
    Table table(titles);
    const auto timeRow = [&](const std::string& title, const char* name, bool yardstick) {
        std::vector<std::string> cells = {title};
        for (std::size_t s = 0; s < sizes.size(); ++s) {
            const Spread base = SpreadOf(plain[s]["setPlainText"]);
            const Spread spread = SpreadOf(yardstick ? plain[s][name] : pane[s][name]);
            std::string cell = Durations(spread);
            if (!yardstick && spread.runs && base.runs)
                cell += " (" + Ratio(spread.median / base.median) + ")";
            cells.push_back(cell);
        }
        table.Row(cells);
    };
    const auto memoryRow = [&](const std::string& title, std::vector<Series>& from,
                               const char* name) {
        std::vector<std::string> cells = {title};
        for (std::size_t s = 0; s < sizes.size(); ++s)
            cells.push_back(Numbers(SpreadOf(InMiB(from[s][name])), " MiB"));
        table.Row(cells);
    };
    timeRow("QPlainTextEdit::setPlainText", "setPlainText", true);
    timeRow("SetText", "SetText", false);
    timeRow("\"DOS => Windows\" (the window's command)", "convert", false);
    timeRow("Text() (a copy of the text)", "Text", false);
    timeRow("copy button (all to the clipboard)", "copy", false);
    timeRow("paste into the emptied pane", "paste", false);
    timeRow("paste button (over the whole text)", "pasteOver", false);
    timeRow("SetText over the text (as loading another file)", "replace", false);
    timeRow("undo of that", "undo", false);
    timeRow("Clear", "Clear", false);
    memoryRow("peak memory, QPlainTextEdit process", plain, "peak");
    memoryRow("peak memory, the window's process", pane, "peak");
    memoryRow("memory at the end, the window's process (emptied, undo kept)", pane, "rest");
    table.Print();

    std::printf("Lines beyond what Qt's text document could hold, %d runs each\n\n", Runs);
    Table limits({"text", "SetText", "key typed at the start + paint", "peak memory"});
    const std::pair<const char*, const char*> texts[] = {{"long", "1 line of 16 MiB, no space"},
                                                         {"lines", "4,194,304 lines of 10 bytes"}};
    for (const auto& [which, title] : texts) {
        Series series;
        for (int run = 0; run < Runs; ++run)
            GatherRun({"--limit", which}, {"SetText", "key", "peak"}, series, faults,
                      std::string(title) + ", run " + std::to_string(run + 1));
        limits.Row({title, Durations(SpreadOf(series["SetText"])),
                    Durations(SpreadOf(series["key"])),
                    Numbers(SpreadOf(InMiB(series["peak"])), " MiB")});
    }
    limits.Print();
    return faults.ExitCode();
}
