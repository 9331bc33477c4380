// The pane's interactive costs on a large text with wrap on: each key a user presses and the
// paint of its result, beside one frame (16 ms), and "DOS => Windows" as the window runs it
// (every line through Get and Put in one update) beside the same bytes through a 256-entry table
// in memory, the floor of any conversion.
//
//   pane_keys_bench [MiB]     the text size, 256 unless given
//
// The text is short German DOS lines (about 6 million in 256 MiB); a second text holds one line
// of 16 MiB without a space, where typing rewraps the line behind the caret. Keys are timed
// twice: right after loading, while the rows are still being counted in idle time, and once the
// count has ended.

#include "CodepageText.h"
#include "GermanDosText.h"
#include "Memo.h"
#include "PaneDriving.h"
#include "UmlautConv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t OneMiB = 1024 * 1024;
constexpr int KeyRounds = 7;
constexpr double FrameSeconds = 0.016;
// The window's pane, about as large as it opens.
constexpr int PaneWidth = 560;
constexpr int PaneHeight = 300;

void Row(const char* step, double seconds, const char* reference, double referenceSeconds) {
    std::printf("| %-38s | %9.2f ms | %-26s | %9.2f ms | %6.2fx |\n", step, seconds * 1e3,
                reference, referenceSeconds * 1e3, seconds / referenceSeconds);
    std::fflush(stdout);
}

// A key and the paint of its result, the median of a few presses; `before` (untimed) puts the
// caret where the key starts from.
void KeyRow(const char* step, TMemo& memo, const std::function<void()>& before,
            const std::function<void()>& key) {
    std::vector<double> times;
    for (int round = 0; round < KeyRounds; ++round) {
        before();
        Paint(memo);
        const double start = Now();
        key();
        Paint(memo);
        times.push_back(Now() - start);
    }
    Row(step, Median(times), "one frame", FrameSeconds);
}

void PlaceCaret(TMemo& memo, std::size_t position) {
    memo.SetSelStart(static_cast<int>(position));
    memo.SetSelLength(0);
}

// Lets the idle count of the rows run to its end; returns how long it took.
double CountRows(TMemo& memo) {
    const double start = Now();
    while (memo.Counting())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return Now() - start;
}

void Keys(TMemo& memo, const char* when) {
    std::printf("| %-38s | %12s | %-26s | %12s | %7s |\n", when, "", "", "", "");
    const std::size_t middle = memo.TextLength() / 2;
    KeyRow(
        "  typing a character + paint", memo, [&] { PlaceCaret(memo, middle); },
        [&] { Press(memo, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); });
    KeyRow(
        "  Enter + paint", memo, [&] { PlaceCaret(memo, middle); },
        [&] { Press(memo, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); });
    KeyRow(
        "  Backspace over a break + paint", memo,
        [&] {
            PlaceCaret(memo, middle);
            Press(memo, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        },
        [&] { Press(memo, Qt::Key_Backspace); });
    KeyRow(
        "  page down + paint", memo, [&] { PlaceCaret(memo, middle); },
        [&] { Press(memo, Qt::Key_PageDown); });
    KeyRow(
        "  Ctrl+End + paint", memo, [&] { PlaceCaret(memo, 0); },
        [&] { Press(memo, Qt::Key_End, Qt::ControlModifier); });
    KeyRow(
        "  Ctrl+Home + paint", memo, [&] { PlaceCaret(memo, middle); },
        [&] { Press(memo, Qt::Key_Home, Qt::ControlModifier); });
}

} // namespace

int main(int argc, char** argv) {
    std::size_t mib = 256;
    if (argc == 2) mib = std::max<std::size_t>(1, std::strtoul(argv[1], nullptr, 10));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);

    const std::string text = GermanDosText(mib * OneMiB, ShortLines);
    std::vector<unsigned char> table(256);
    for (int b = 0; b < 256; ++b)
        table[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    for (std::size_t i = 0; i < DosUmlauts.size(); ++i)
        table[static_cast<unsigned char>(DosUmlauts[i])] =
            static_cast<unsigned char>(WinUmlauts[i]);
    std::string converted = text;
    double tableSeconds = 1e9;
    for (int round = 0; round < 3; ++round) {
        const double start = Now();
        for (std::size_t i = 0; i < text.size(); ++i)
            converted[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
        tableSeconds = std::min(tableSeconds, Now() - start);
    }

    TMemo memo;
    memo.resize(PaneWidth, PaneHeight);
    memo.show();
    memo.setFocus();
    memo.SetText(text);
    Paint(memo);
    std::printf("%zu MiB, %d lines, wrap on, pane %d x %d; keys: median of %d presses\n\n", mib,
                memo.Lines()->Count(), PaneWidth, PaneHeight, KeyRounds);
    std::printf("| %-38s | %12s | %-26s | %12s | %7s |\n", "step", "time", "reference", "time",
                "ratio");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(40, '-').c_str(), std::string(14, '-').c_str(),
                std::string(28, '-').c_str(), std::string(14, '-').c_str(),
                std::string(9, '-').c_str());
    Keys(memo, "right after loading");
    const double counted = CountRows(memo);
    Row("idle count of the rows (in slices)", counted, "one frame", FrameSeconds);
    Keys(memo, "once the rows are counted");

    {
        const double start = Now();
        TStrings& lines = *memo.Lines();
        const int count = lines.Count();
        lines.BeginUpdate();
        for (int i = 0; i < count; ++i)
            lines.Put(i, DosUmlautsToWin(lines.Get(i)));
        lines.EndUpdate();
        PlaceCaret(memo, 0);
        Paint(memo);
        Row("DOS => Windows + paint", Now() - start, "256-entry table in memory", tableSeconds);
    }
    const double recounted = CountRows(memo);
    Row("idle recount after it (in slices)", recounted, "one frame", FrameSeconds);

    // One line of 16 MiB without a space among short lines.
    {
        std::string longText = GermanDosText(8 * OneMiB, ShortLines);
        const std::size_t at = longText.size() / 2;
        std::string word(16 * OneMiB, 'w');
        for (std::size_t i = 0; i < word.size(); i += 7)
            word[i] = 'm';
        longText.insert(longText.find("\r\n", at) + 2, word + "\r\n");
        TMemo wide;
        wide.resize(PaneWidth, PaneHeight);
        wide.show();
        wide.setFocus();
        wide.SetText(longText);
        CountRows(wide);
        const std::size_t inWord = longText.find("\r\n", at) + 2 + word.size() / 2;
        std::printf("| %-38s | %12s | %-26s | %12s | %7s |\n", "a line of 16 MiB without a space",
                    "", "", "", "");
        KeyRow(
            "  typing a character + paint", wide, [&] { PlaceCaret(wide, inWord); },
            [&] { Press(wide, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); });
        KeyRow(
            "  Backspace + paint", wide, [&] { PlaceCaret(wide, inWord); },
            [&] { Press(wide, Qt::Key_Backspace); });
    }
    return 0;
}
