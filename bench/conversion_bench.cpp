// Throughput of the umlaut conversion on 64 MiB inputs, next to the two
// yardsticks that matter: memcpy (nothing can move bytes faster) and a plain
// per-byte table loop (what a simple command-line translator does); then the
// pane's conversion of a 256 MiB document, next to one copy of its text.
#include "ByteDocument.h"
#include "ByteTranslate.h"
#include "FigureTable.h"
#include "UmlautConv.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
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
        text += DosUmlauts;
    text.resize(size);
    return text;
}

double UmlautShare(const std::string& text) {
    const auto count = std::count_if(text.begin(), text.end(), [](char c) {
        return DosUmlauts.find(c) != std::string_view::npos;
    });
    return 100.0 * static_cast<double>(count) / static_cast<double>(text.size());
}

constexpr ByteSubstitution DosToWin{DosUmlauts, WinUmlauts};

// The window's two conversions, each with the other as its way back.
constexpr PairRewriting DosToWinPairs{DosUmlauts, WinUmlauts, DosUmlautsToWinMarking,
                                      DosUmlautsToWinMarked, WinUmlautsToDosMarked};
constexpr PairRewriting WinToDosPairs{WinUmlauts, DosUmlauts, WinUmlautsToDosMarking,
                                      WinUmlautsToDosMarked, DosUmlautsToWinMarked};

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
    const auto& map = DosToWin.Map();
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

void Check(bool same, const std::string& what) {
    if (same) return;
    std::printf("%s disagrees with the reference conversion!\n", what.c_str());
    std::exit(1);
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

// CR LF lines of 60 to 80 bytes, words of lower-case letters, and DOS umlauts making up
// perMille thousandths of the bytes, the same every run.
std::string TextWithUmlauts(std::size_t size, unsigned perMille) {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto below = [&](std::uint64_t bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return ((state >> 32) * bound) >> 32;
    };
    std::string text;
    text.reserve(size + 82);
    while (text.size() < size) {
        const std::uint64_t length = 60 + below(21);
        for (std::uint64_t i = 0; i < length; ++i) {
            const std::uint64_t roll = below(1000);
            if (roll < perMille)
                text += DosUmlauts[below(DosUmlauts.size())];
            else if (roll < perMille + 150)
                text += ' ';
            else
                text += static_cast<char>('a' + below(26));
        }
        text += "\r\n";
    }
    text.resize(size);
    return text;
}

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The pane's conversion: one pass over the document's bytes where they lie, recording each
// changed byte for undo, beside a plain copy of the text, the per-byte table loop over it and the
// line-by-line way it replaced. Each pass's text and its undo are checked against the plain
// conversion.
void MeasureDocument(std::size_t size, unsigned perMille) {
    constexpr int Runs = 5;
    const std::string text = TextWithUmlauts(size, perMille);
    const std::string expected = DosUmlautsToWin(text);
    std::vector<char> ready(size, 1); // already faulted in
    ByteDocument document;
    document.SetText(text);
    document.ClearHistory();
    std::vector<double> copy, table, pass, back, undo;
    std::size_t record = 0;
    for (int run = 0; run < Runs; ++run) {
        copy.push_back(Seconds([&] { std::memcpy(ready.data(), text.data(), size); }));
        table.push_back(Seconds([&] { TableLoop(text.data(), ready.data(), size); }));
        Check(std::string_view(ready.data(), size) == expected, "the table loop");
        pass.push_back(Seconds([&] { document.Translate(DosToWinPairs); }));
        Check(document.View() == expected, "the document's pass");
        record = document.HistoryBytes();
        undo.push_back(Seconds([&] { document.Undo(); }));
        Check(document.View() == text, "the undo of the document's pass");
        document.Redo();
        Check(document.View() == expected, "the redo of the document's pass");
        document.ClearHistory();
        back.push_back(Seconds([&] { document.Translate(WinToDosPairs); }));
        Check(document.View() == text, "the document's pass back");
        document.ClearHistory();
    }
    // Each line read, converted and written over, as the window did it before: once.
    const double lines = Seconds([&] {
        document.BeginStep();
        for (std::size_t line = 0; line < document.LineCount(); ++line) {
            const std::size_t start = document.LineStart(line);
            document.Overwrite(
                start, DosUmlautsToWin(document.Bytes(start, document.LineEnd(line) - start)));
        }
    });
    Check(document.View() == expected, "the line-by-line way");

    const double changed = static_cast<double>(size) * UmlautShare(text) / 100;
    const Spread copies = SpreadOf(copy);
    std::printf("\nThe pane's document, %zu MiB, %.2f %% DOS umlaut bytes, min–median–max of %d "
                "runs\n",
                size >> 20, UmlautShare(text), Runs);
    std::printf("  %-46s %22s %10s %11s\n", "work", "time", "x memcpy", "ns/change");
    const auto row = [&](const char* name, const Spread& spread) {
        std::printf("  %-46s %22s %10.2f %11.2f\n", name, Durations(spread).c_str(),
                    spread.median / copies.median, spread.median * 1e9 / changed);
    };
    row("memcpy of the text into a ready buffer", copies);
    row("per-byte table loop into a ready buffer", SpreadOf(table));
    row("one pass DOS => Windows, with its undo step", SpreadOf(pass));
    row("one pass Windows => DOS, with its undo step", SpreadOf(back));
    row("undo of the pass", SpreadOf(undo));
    row("line by line (read, convert, overwrite), once", SpreadOf({lines}));
    std::printf("  undo step: %.2f bytes per changed byte (%.1f MiB)\n",
                static_cast<double>(record) / changed, static_cast<double>(record) / (1 << 20));
}

} // namespace

int main() {
    std::printf("Umlaut conversion throughput, best of %d runs per row\n", Repetitions);
    std::printf("fastest kernel on this processor: %s (row marked *)\n",
                KernelName(FastestKernel()));
    const std::string german = GermanDosText(InputSize);
    Measure("German text in DOS bytes, CR LF lines, 64 MiB", german);
    Measure("Pure ASCII, 64 MiB", AsciiText(InputSize));
    Measure("Only umlauts, 64 MiB", UmlautsOnly(InputSize));
    // The same German text in a slice that stays in the processor's cache: what
    // the routines cost when memory bandwidth is not the limit (the window
    // converts one line at a time).
    constexpr std::size_t Slice = 128u << 10;
    Measure("German text, 128 KiB slice in cache, 512 calls per run", german.substr(0, Slice),
            static_cast<int>(InputSize / Slice));
    for (const unsigned perMille : {8u, 30u})
        MeasureDocument(std::size_t{256} << 20, perMille);
    std::printf(
        "\nx memcpy / x table: speed relative to memcpy into a ready buffer / to the table loop.\n"
        "The table loop is out[i] = table[in[i]] for every byte, compiled like the rest (-O2):\n"
        "a byte load, a table load and a byte store per byte, not vectorised.\n"
        "Rows with a new std::string include its allocation and the page faults of its first\n"
        "touch; ready buffers were touched beforehand. The document's rows time the text as the\n"
        "pane holds it; x memcpy there is the multiple of one plain copy of the text (medians),\n"
        "ns/change the median time per changed byte.\n");
}
