// Cost of the text pane on large German DOS texts: loading, converting, copying and pasting,
// each beside one plain QPlainTextEdit::setPlainText of the same text, and the peak memory.
// Every size runs in a child process of its own so that its peak memory is its own.

#include "GermanDosText.h"
#include "Memo.h"
#include "UmlautConv.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t OneMiB = 1024 * 1024;

// Time of one command including the events it leaves behind (layout, painting).
double Seconds(const std::function<void()>& command) {
    const auto start = std::chrono::steady_clock::now();
    command();
    QApplication::processEvents();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long PeakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        long kib = 0;
        if (key == "VmHWM:" && status >> kib) return kib / 1024;
        status.ignore(256, '\n');
    }
    return -1;
}

// One child run: either the plain pane alone or the memo's commands; prints "name value" pairs.
int RunChild(int argc, char** argv, std::size_t mib, bool plainOnly) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string text = GermanDosText(mib * OneMiB, ProseLines);
    const std::string expected = DosUmlautsToWin(text);
    std::printf("inputs %ld\n", PeakMemoryMiB());

    if (plainOnly) {
        // Qt's own pane with the same text, already in its characters: the yardstick.
        QString characters = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        characters.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QPlainTextEdit plain;
        plain.resize(600, 300);
        plain.show();
        QApplication::processEvents();
        std::printf("setPlainText %.3f\n", Seconds([&] { plain.setPlainText(characters); }));
        std::printf("peak %ld\n", PeakMemoryMiB());
        return 0;
    }

    TMemo memo;
    memo.SetScrollBars(TMemo::ssBoth);
    memo.resize(600, 300);
    memo.show();
    QApplication::processEvents();

    std::printf("SetText %.3f\n", Seconds([&] { memo.SetText(text); }));
    std::printf("loaded %ld\n", PeakMemoryMiB());
    std::printf("conversion %.3f\n", Seconds([&] {
                    TStrings& lines = *memo.Lines();
                    lines.BeginUpdate();
                    const int count = lines.Count();
                    for (int i = 0; i < count; ++i)
                        lines.Put(i, DosUmlautsToWin(lines.Get(i)));
                    lines.EndUpdate();
                    memo.SetSelStart(0);
                    memo.SetSelLength(0);
                }));
    std::string saved;
    std::printf("Text %.3f\n", Seconds([&] { saved = memo.Text(); }));
    bool right = saved == expected;
    saved = {};
    std::printf("copy %.3f\n", Seconds([&] {
                    memo.SelectAll();
                    memo.CopyToClipboard();
                    memo.SetSelStart(0);
                    memo.SetSelLength(0);
                }));
    std::printf("paste %.3f\n", Seconds([&] {
                    memo.Clear();
                    memo.PasteFromClipboard();
                }));
    right = right && memo.Text() == expected;
    // The paste command itself pastes over the whole selected text, in one undoable edit.
    std::printf("pasteOver %.3f\n", Seconds([&] {
                    memo.SelectAll();
                    memo.PasteFromClipboard();
                }));
    right = right && memo.Text() == expected;
    std::printf("peak %ld\n", PeakMemoryMiB());
    // Loading another file replaces the whole text; one undo brings the old one back.
    std::printf("SetTextOver %.3f\n", Seconds([&] { memo.SetText(text); }));
    right = right && memo.TextLength() == text.size();
    std::printf("undo %.3f\n", Seconds([&] { memo.undo(); }));
    const bool undone = memo.TextLength() == expected.size() && memo.Text() == expected;
    std::printf("undone %d\n", undone ? 1 : 0);
    std::printf("Clear %.3f\n", Seconds([&] { memo.Clear(); }));
    right = right && memo.TextLength() == 0;
    std::printf("peakReplace %ld\n", PeakMemoryMiB());
    std::printf("right %d\n", right ? 1 : 0);
    return right ? 0 : 1;
}

// Lines the old document could not take: one line of 16 MiB without a space, and four times the
// million lines it stopped at. Prints "name value" pairs like RunChild.
constexpr std::size_t LongLine = 16 * OneMiB;
constexpr std::size_t ManyLines = std::size_t{4} << 20;

int RunLimit(int argc, char** argv, const std::string& which) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string text;
    if (which == "long") {
        text.assign(LongLine, 'x');
    } else {
        const std::string line = "0123456789\r\n";
        text.reserve(ManyLines * line.size());
        for (std::size_t i = 0; i < ManyLines; ++i)
            text += line;
    }
    std::printf("inputs %ld\n", PeakMemoryMiB());
    TMemo memo;
    memo.resize(600, 300);
    memo.show();
    QApplication::processEvents();
    std::printf("SetText %.3f\n", Seconds([&] { memo.SetText(text); }));
    // One key typed at the start: the line it lands in is laid out again.
    std::printf("key %.3f\n", Seconds([&] {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
                    QApplication::sendEvent(&memo, &press);
                }));
    std::printf("peak %ld\n", PeakMemoryMiB());
    return memo.TextLength() == text.size() + 1 ? 0 : 1;
}

// Keys in a large text, each with the painting it causes: a character typed in the middle, the
// next page, the jump to the end. Prints "name value" pairs like RunChild.
// With oneLine, the text is a single wrapped line without spaces: every row breaks at the edge.
int RunKeys(int argc, char** argv, std::size_t mib, bool oneLine = false) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TMemo memo;
    memo.SetScrollBars(oneLine ? TMemo::ssVertical : TMemo::ssBoth);
    memo.resize(600, 300);
    memo.show();
    {
        const std::string text =
            oneLine ? std::string(mib * OneMiB, 'x') : GermanDosText(mib * OneMiB, ProseLines);
        memo.SetText(text);
    }
    QApplication::processEvents();
    const auto key = [&](Qt::Key code, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(&memo, &press);
        memo.viewport()->repaint();
    };
    memo.SetSelStart(static_cast<int>(memo.TextLength() / 2));
    QApplication::processEvents();
    std::printf("firstKey %.4f\n", Seconds([&] { key(Qt::Key_A, Qt::NoModifier, "a"); }));
    std::printf("key %.4f\n", Seconds([&] { key(Qt::Key_B, Qt::NoModifier, "b"); }));
    std::printf("enter %.4f\n", Seconds([&] { key(Qt::Key_Return, Qt::NoModifier, "\r"); }));
    std::printf("pageDown %.4f\n", Seconds([&] { key(Qt::Key_PageDown, Qt::NoModifier, {}); }));
    std::printf("end %.4f\n", Seconds([&] { key(Qt::Key_End, Qt::ControlModifier, {}); }));
    std::printf("keyAtEnd %.4f\n", Seconds([&] { key(Qt::Key_C, Qt::NoModifier, "c"); }));
    std::printf("home %.4f\n", Seconds([&] { key(Qt::Key_Home, Qt::ControlModifier, {}); }));
    std::printf("keyAtStart %.4f\n", Seconds([&] { key(Qt::Key_D, Qt::NoModifier, "d"); }));
    std::printf("undo %.4f\n", Seconds([&] { key(Qt::Key_Z, Qt::ControlModifier, {}); }));
    std::printf("peak %ld\n", PeakMemoryMiB());
    return 0;
}

std::map<std::string, double> Child(const std::string& self, const std::string& arguments) {
    const std::string command = "\"" + self + "\" " + arguments;
    std::map<std::string, double> values;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return values;
    char name[64];
    double value = 0;
    while (std::fscanf(pipe, "%63s %lf", name, &value) == 2)
        values[name] = value;
    pclose(pipe);
    return values;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--size")
        return RunChild(argc, argv, std::stoul(argv[2]), argc == 4);
    if (argc == 3 && std::string(argv[1]) == "--limit") return RunLimit(argc, argv, argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--keys")
        return RunKeys(argc, argv, std::stoul(argv[2]));
    if (argc == 3 && std::string(argv[1]) == "--keys-one-line")
        return RunKeys(argc, argv, std::stoul(argv[2]), true);

    std::vector<std::size_t> sizes = {1, 16, 64};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes.push_back(std::stoul(argv[i]));
    }
    std::printf("TMemo on German DOS text: seconds, and in brackets the multiple of one\n"
                "QPlainTextEdit::setPlainText of the same text; memory is peak RSS in MiB\n"
                "above the input strings (text and its converted copy) of the run.\n\n");
    std::printf("%5s | %8s | %14s | %14s | %14s | %14s | %14s | %7s | %9s | %9s | %s\n", "MiB",
                "setPlain", "SetText", "conversion", "copy", "paste", "paste over", "Text()",
                "plain mem", "memo mem", "result");
    int failures = 0;
    std::vector<std::pair<std::size_t, std::map<std::string, double>>> replacements;
    for (const std::size_t mib : sizes) {
        auto plain = Child(argv[0], "--size " + std::to_string(mib) + " --plain");
        auto memo = Child(argv[0], "--size " + std::to_string(mib));
        const double base = plain["setPlainText"];
        const auto cell = [&](const char* name) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%6.3f (%4.2fx)", memo[name],
                          base > 0 ? memo[name] / base : 0.0);
            return std::string(buffer);
        };
        const bool right = memo["right"] == 1;
        failures += right ? 0 : 1;
        std::printf("%5zu | %8.3f | %s | %s | %s | %s | %s | %7.3f | %9.0f | %9.0f | %s\n", mib,
                    base, cell("SetText").c_str(), cell("conversion").c_str(), cell("copy").c_str(),
                    cell("paste").c_str(), cell("pasteOver").c_str(), memo["Text"],
                    plain["peak"] - plain["inputs"], memo["peak"] - memo["inputs"],
                    right ? "ok" : "WRONG");
        std::fflush(stdout);
        memo["setPlainText"] = base;
        replacements.emplace_back(mib, memo);
    }

    std::printf("\nReplacing the whole text of the pane (as loading another file does), one undo\n"
                "of that, and emptying the pane; memory is the peak after all of them.\n\n");
    std::printf("%5s | %14s | %14s | %14s | %9s | %s\n", "MiB", "SetText over", "undo", "Clear",
                "memo mem", "undo brings the old text");
    for (auto& [mib, memo] : replacements) {
        const double base = memo["setPlainText"];
        const auto cell = [&](const char* name) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%6.3f (%4.2fx)", memo[name],
                          base > 0 ? memo[name] / base : 0.0);
            return std::string(buffer);
        };
        std::printf("%5zu | %s | %s | %s | %9.0f | %s\n", mib, cell("SetTextOver").c_str(),
                    cell("undo").c_str(), cell("Clear").c_str(),
                    memo["peakReplace"] - memo["inputs"], memo["undone"] == 1 ? "yes" : "no");
    }

    std::printf("\nLines beyond the old document's limits (seconds; memory as above)\n\n");
    std::printf("%-40s | %8s | %9s | %8s\n", "text", "SetText", "key typed", "memo mem");
    const std::pair<const char*, std::string> limits[] = {{"long", "1 line of 16 MiB, no space"},
                                                          {"lines", "4,194,304 lines of 10 bytes"}};
    for (const auto& [which, title] : limits) {
        auto memo = Child(argv[0], std::string("--limit ") + which);
        std::printf("%-40s | %8.3f | %9.3f | %8.0f\n", title.c_str(), memo["SetText"], memo["key"],
                    memo["peak"] - memo["inputs"]);
    }

    const std::size_t largest = *std::max_element(sizes.begin(), sizes.end());
    std::printf("\nKeys in %zu MiB, each with its repaint (seconds)\n\n", largest);
    auto keys = Child(argv[0], "--keys " + std::to_string(largest));
    for (const char* name :
         {"firstKey", "key", "enter", "pageDown", "end", "keyAtEnd", "home", "keyAtStart", "undo"})
        std::printf("%-12s %8.4f\n", name, keys[name]);
    return failures == 0 ? 0 : 1;
}
