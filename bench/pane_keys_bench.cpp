// The keys a user presses in a large text in the program's window, each with the paint of its
// result, beside one frame (16 ms). The keys run in rounds that jump between the text's start,
// its end and its middle (reached by the scroll bar and a click), so that every round's first
// key lands far from the last edit; the goal is the slowest key, not a typical one.
//
//   pane_keys_bench [MiB ...]     the text sizes, 256 and 1024 unless given (the largest is
//                                 kept 64 KiB below the pane's capacity, leaving room to type)
//
// A key that did not do its job (the caret not where it must be, the bytes before it not what was
// typed or what Backspace left, the text not grown or shrunk by that; in the line of 16 MiB, the
// whole text not what the key makes of it, written out here) is a wrong result: the benchmark
// then ends with 1.

#include "FigureTable.h"
#include "FileReferences.h"
#include "GermanDosText.h"
#include "ProgramWindow.h"
#include "QuickMode.h"

#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t OneMiB = 1024 * 1024;
constexpr double FrameSeconds = 0.016;
constexpr std::size_t RoomToType = 64 * 1024;
int Rounds(std::size_t size) {
    return QuickOr(size > 256 * OneMiB ? 3 : 5, 1);
}

// The bytes of the pane's text just before the caret, read where they lie (a whole view of the
// text would join its pieces and change what the next key meets).
std::string BeforeCaret(TMemo& memo, std::size_t count) {
    const auto caret = static_cast<std::size_t>(memo.SelStart());
    std::string bytes;
    for (std::size_t at = caret - std::min(caret, count); at < caret; ++at)
        bytes += memo.Document().At(at);
    return bytes;
}

// The kinds of keys in the order the tables show them.
const char* const FirstAtStart = "first key after Ctrl+Home (at the start)";
const char* const FirstAtEnd = "first key after Ctrl+End (at the end)";
const char* const FirstAfterClick = "first key after the click (in the middle)";
// Every string here must equal the kind that Round passes to Timed. A kind that differs by one
// character finds no times, and KeyRow then shows it as not met.
const std::vector<std::string> Kinds = {"Ctrl+Home",
                                        FirstAtStart,
                                        "typing, the next key",
                                        "Enter",
                                        "Backspace",
                                        "Page Down",
                                        "Ctrl+End",
                                        FirstAtEnd,
                                        "scroll bar to the middle",
                                        "a click far from the last edit",
                                        FirstAfterClick};

using Times = std::map<std::string, std::vector<double>>;

// Plays the rounds on the pane and adds each key's time to its kind.
class KeyRounds {
public:
    // The pane and the faults are held by reference and must outlive this object; the label is put
    // before every fault noted.
    KeyRounds(TMemo& memo, Faults& faults, std::string label)
        : memo_(memo), faults_(faults), label_(std::move(label)) {}

    // Clears the times but not the text: a second play goes on with what the first one typed. The
    // result is a copy, so the times of the first play survive the second.
    Times Play(int rounds) {
        times_.clear();
        for (int round = 0; round < rounds; ++round)
            Round();
        return times_;
    }

private:
    void Round() {
        TMemo& memo = memo_;
        Timed(
            "Ctrl+Home", [&] { Press(memo, Qt::Key_Home, Qt::ControlModifier); },
            [&] { return memo.SelStart() == 0; });
        Type(FirstAtStart, Qt::Key_X, "x");
        Type("typing, the next key", Qt::Key_Y, "y");
        std::size_t length = memo.TextLength();
        Timed(
            "Enter", [&] { Press(memo, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); },
            [&] { return memo.TextLength() == length + 2 && BeforeCaret(memo, 4) == "xy\r\n"; });
        Timed(
            "Backspace", [&] { Press(memo, Qt::Key_Backspace); },
            [&] {
                return memo.TextLength() == length && memo.SelStart() == 2 &&
                       BeforeCaret(memo, 2) == "xy";
            });
        const int before = memo.SelStart();
        Timed(
            "Page Down", [&] { Press(memo, Qt::Key_PageDown); },
            [&] { return memo.SelStart() > before; });
        Timed(
            "Ctrl+End", [&] { Press(memo, Qt::Key_End, Qt::ControlModifier); },
            [&] { return static_cast<std::size_t>(memo.SelStart()) == memo.TextLength(); });
        Type(FirstAtEnd, Qt::Key_X, "x");
        length = memo.TextLength();
        const std::string beforeX = BeforeCaret(memo, 3).substr(0, 2);
        Timed(
            "Backspace", [&] { Press(memo, Qt::Key_Backspace); },
            [&] { return memo.TextLength() == length - 1 && BeforeCaret(memo, 2) == beforeX; });
        QScrollBar& bar = *memo.verticalScrollBar();
        Timed(
            "scroll bar to the middle", [&] { bar.setValue(bar.maximum() / 2); },
            [&] { return bar.value() > 0; });
        Timed(
            "a click far from the last edit",
            [&] {
                const QPoint middle = memo.viewport()->rect().center();
                QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, middle);
            },
            [&] {
                const auto at = static_cast<std::size_t>(memo.SelStart());
                return at > memo.TextLength() / 10 && at < memo.TextLength() / 10 * 9;
            });
        Type(FirstAfterClick, Qt::Key_X, "x");
    }

    // The letter typed must be in the text just before the caret, which moved on by one.
    void Type(const std::string& kind, Qt::Key key, const char* letter) {
        const std::size_t length = memo_.TextLength();
        const int caret = memo_.SelStart();
        Timed(
            kind, [&] { Press(memo_, key, Qt::NoModifier, QString::fromLatin1(letter)); },
            [&] {
                return memo_.TextLength() == length + 1 && memo_.SelStart() == caret + 1 &&
                       BeforeCaret(memo_, 1) == letter;
            });
    }

    // The key and the paint of its result; the pane has painted what came before, untimed.
    void Timed(const std::string& kind, const std::function<void()>& key,
               const std::function<bool()>& done) {
        Paint(memo_);
        const double start = Now();
        key();
        Paint(memo_);
        // The clock stops before done() runs, so the check costs the key nothing. A key that fails
        // its check still keeps its time in the table, beside the fault noted for it.
        times_[kind].push_back(Now() - start);
        if (!done()) faults_.Note(label_ + ": " + kind + " did not do its job");
    }

    TMemo& memo_;
    Faults& faults_;
    std::string label_;
    Times times_;
};

// Lets the idle count of the rows run to its end.
void CountRows(TMemo& memo) {
    // Gives up after 120 seconds, so that a count that does not end cannot hang the benchmark.
    // Each pass handles events for at most about 50 ms before the deadline is looked at again.
    const double until = Now() + 120;
    while (memo.Counting() && Now() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Joins the single times, not a figure per kind, so a kind pressed twice a round weighs twice: 5
// rounds give 60 times.
std::vector<double> All(const Times& times) {
    std::vector<double> all;
    for (const auto& [kind, seconds] : times)
        all.insert(all.end(), seconds.begin(), seconds.end());
    return all;
}

// Picks the keys pressed right after a jump, 15 times in 5 rounds. A kind without times adds
// nothing.
std::vector<double> FirstKeys(const Times& times) {
    std::vector<double> first;
    for (const char* kind : {FirstAtStart, FirstAtEnd, FirstAfterClick})
        if (const auto found = times.find(kind); found != times.end())
            first.insert(first.end(), found->second.begin(), found->second.end());
    return first;
}

// The verdict takes the slower of both phases: 12 ms after loading and 17 ms once counted is a
// maximum of 17 ms, over the 16 ms allowed. A phase without times gives "no". A missed goal shows
// only in the table and is not noted as a fault.
void KeyRow(Table& table, const std::string& kind, const std::vector<double>& loading,
            const std::vector<double>& counted) {
    const Spread early = SpreadOf(loading), late = SpreadOf(counted);
    const bool known = early.runs > 0 && late.runs > 0;
    table.Row({kind, Durations(early), Durations(late), "max ≤ " + Duration(FrameSeconds),
               known ? Met(std::max(early.max, late.max) <= FrameSeconds) : "no"});
}

bool LoadText(ProgramWindow& window, const QTemporaryDir& folder, const std::string& text,
              Faults& faults, const std::string& label) {
    const QString file = folder.filePath(QStringLiteral("keys.txt"));
    const std::string path = QFile::encodeName(file).toStdString();
    std::remove(path.c_str());
    if (!WriteNewSynced(path, text)) {
        faults.Note(label + ": the text could not be written");
        return false;
    }
    try {
        window.Form().LoadFile(file);
    } catch (const std::exception& error) {
        faults.Note(label + ": the window did not load the text: " + error.what());
    }
    std::remove(path.c_str());
    Paint(window.Memo());
    if (PaneHolds(window.Memo(), text)) return true;
    faults.Note(label + ": the pane does not hold the text byte for byte");
    return false;
}

void KeysTable(ProgramWindow& window, const QTemporaryDir& folder, std::size_t size,
               Faults& faults) {
    const std::string label = SizeName(size);
    std::fprintf(stderr, "pane_keys_bench: %s\n", label.c_str());
    if (!LoadText(window, folder, GermanDosText(size, ShortLines, DenseUmlauts), faults, label))
        return;
    TMemo& memo = window.Memo();
    const int rounds = Rounds(size);
    KeyRounds keys(memo, faults, label);
    // Has to come straight after the load, while the rows may still be being counted; CountRows
    // before it would make both columns measure the same state.
    const Times loading = keys.Play(rounds);
    CountRows(memo);
    const Times counted = keys.Play(rounds);

    std::printf("%s of German DOS text in %d lines of %d to %d bytes, wrap on, pane %d × %d px; "
                "%d rounds each, min–median–max\n\n",
                label.c_str(), memo.Lines()->Count(), ShortLines.shortest, ShortLines.longest,
                memo.width(), memo.height(), rounds);
    Table table({"key + paint", "right after loading", "once the rows are counted", "goal", "met"});
    // The maps are const, so a kind is looked up with count and at; one without times becomes an
    // empty list, which KeyRow can show.
    for (const std::string& kind : Kinds)
        KeyRow(table, kind, loading.count(kind) ? loading.at(kind) : std::vector<double>{},
               counted.count(kind) ? counted.at(kind) : std::vector<double>{});
    KeyRow(table, "every first key after a jump", FirstKeys(loading), FirstKeys(counted));
    KeyRow(table, "every key", All(loading), All(counted));
    table.Print();
}

// A key pressed in the long line: what it is called, the key, and what it does to the text at
// the caret, written out here rather than taken from the pane (the caret never stands between
// the CR and the LF of a break, so a break goes or comes whole).
struct LineKey {
    const char* name;
    Qt::Key key;
    QString typed;
};
const LineKey LineKeys[] = {
    {"typing", Qt::Key_X, QStringLiteral("x")},
    {"Backspace", Qt::Key_Backspace, {}},
    {"Delete", Qt::Key_Delete, {}},
    {"Return", Qt::Key_Return, {}},
};

std::string Edited(const std::string& text, std::size_t caret, Qt::Key key) {
    std::string out = text;
    const auto breakAt = [&](std::size_t at) { return text.compare(at, 2, "\r\n") == 0; };
    switch (key) {
    case Qt::Key_X:
        out.insert(caret, 1, 'x');
        break;
    case Qt::Key_Return:
        out.insert(caret, "\r\n");
        break;
    case Qt::Key_Backspace:
        out.erase(caret >= 2 && breakAt(caret - 2) ? caret - 2 : caret - 1,
                  caret >= 2 && breakAt(caret - 2) ? 2 : 1);
        break;
    default:
        out.erase(caret, breakAt(caret) ? 2 : 1);
        break;
    }
    return out;
}

// One line of 16 MiB without a space among short lines: every key inside it and at its two ends
// rewraps the line (Backspace at its start and Delete at its end join it with its neighbour).
void LongLineTable(ProgramWindow& window, const QTemporaryDir& folder, Faults& faults) {
    const std::string label = "a line of 16 MiB without a space";
    std::fprintf(stderr, "pane_keys_bench: %s\n", label.c_str());
    std::string text = GermanDosText(QuickOr(8 * OneMiB, OneMiB / 2), ShortLines, DenseUmlauts);
    const std::size_t lineStart = text.find("\r\n", text.size() / 2) + 2;
    std::string word(QuickOr(16 * OneMiB, OneMiB), 'w');
    for (std::size_t i = 0; i < word.size(); i += 7)
        word[i] = 'm';
    text.insert(lineStart, word + "\r\n");
    if (!LoadText(window, folder, text, faults, label)) return;
    TMemo& memo = window.Memo();
    CountRows(memo);
    const std::pair<const char*, std::size_t> places[] = {
        {"inside it", lineStart + word.size() / 2},
        {"at its start", lineStart},
        {"at its end", lineStart + word.size()},
    };
    std::vector<std::pair<std::string, std::vector<double>>> rows;
    for (const auto& [place, caret] : places)
        for (const LineKey& key : LineKeys)
            rows.push_back({std::string(key.name) + " " + place, {}});
    const int LongLineRounds = QuickOr(5, 1);
    for (int round = 0; round < LongLineRounds; ++round) {
        std::size_t row = 0;
        for (const auto& [place, caret] : places)
            for (const LineKey& key : LineKeys) {
                memo.SetSelStart(static_cast<int>(caret));
                memo.SetSelLength(0);
                Paint(memo);
                const double start = Now();
                Press(memo, key.key, Qt::NoModifier, key.typed);
                Paint(memo);
                rows[row].second.push_back(Now() - start);
                if (memo.Text() != Edited(text, caret, key.key))
                    faults.Note(label + ": " + rows[row].first + " did not do its job");
                // Back to the text as loaded for the next key, untimed.
                memo.undo();
                Paint(memo);
                if (memo.TextLength() != text.size())
                    faults.Note(label + ": undo of " + rows[row].first + " did not restore it");
                ++row;
            }
    }
    std::printf("%s among 8 MiB of short lines; %d presses each\n\n", label.c_str(),
                LongLineRounds);
    Table table({"key + paint", "time", "goal", "met"});
    for (const auto& [kind, times] : rows) {
        const Spread spread = SpreadOf(times);
        table.Row({kind, Durations(spread), "max ≤ " + Duration(FrameSeconds),
                   Met(spread.max <= FrameSeconds)});
    }
    table.Print();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const unsigned long mib = std::strtoul(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || mib == 0 || mib > 1024) {
            std::fprintf(stderr, "usage: pane_keys_bench [MiB, 1 to 1024] ...\n");
            return 2;
        }
        sizes.push_back(std::min(mib * OneMiB, TMemo::Capacity - RoomToType));
    }
    if (sizes.empty())
        sizes = QuickOr<std::vector<std::size_t>>({256 * OneMiB, TMemo::Capacity - RoomToType},
                                                  {OneMiB});
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "pane_keys_bench: no temporary folder\n");
        return 1;
    }
    UseOffscreenScreen(QFile::encodeName(folder.path()));
    ProgramWindow window;
    std::printf("Keys in the program's window, each with the paint of its result (the posted "
                "paint and one\nrendered screen). Rounds jump between the start, the end and the "
                "middle of the text; the\ngoal is the slowest key.\n\n");
    Faults faults;
    for (const std::size_t size : sizes)
        KeysTable(window, folder, size, faults);
    LongLineTable(window, folder, faults);
    return faults.ExitCode();
}
