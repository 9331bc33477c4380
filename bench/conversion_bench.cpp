// Throughput of the umlaut conversion on 64 MiB inputs, next to the two
// yardsticks that matter: memcpy (nothing can move bytes faster) and a plain
// per-byte table loop (what a simple command-line translator does).
#include "ByteTranslate.h"
#include "UmlautConv.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t InputSize = 64u << 20;
constexpr int Repetitions = 7;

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

// The honest baseline: one table load per byte, compiled like everything else
// here. Kept out of line so it cannot be folded into the timing loop.
[[gnu::noinline]] void TableLoop(const char* in, char* out, std::size_t size) {
    const auto& map = DosToWin.Map();
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>(map[static_cast<unsigned char>(in[i])]);
}

// Best of several runs; the measured call returns something to keep alive
// until the clock has stopped, so freeing a result is not counted.
double BestSeconds(const std::function<std::string()>& run) {
    double best = 1e9;
    for (int r = 0; r < Repetitions; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const std::string kept = run();
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(stop - start).count());
    }
    return best;
}

struct Row {
    std::string name;
    double seconds;
};

void Measure(const char* title, const std::string& input) {
    std::vector<char> ready(input.size()); // already faulted in: no page faults timed
    const std::size_t n = input.size();

    std::vector<Row> rows;
    auto intoReady = [&](const std::function<void()>& work) {
        return BestSeconds([&] {
            work();
            return std::string();
        });
    };
    rows.push_back({"memcpy into a ready buffer",
                    intoReady([&] { std::memcpy(ready.data(), input.data(), n); })});
    rows.push_back({"copy into a new std::string", BestSeconds([&] { return input; })});
    rows.push_back({"per-byte 256-entry table loop",
                    intoReady([&] { TableLoop(input.data(), ready.data(), n); })});
    const std::string tableResult(ready.begin(), ready.end());
    rows.push_back(
        {"DosUmlautsToWin (new std::string)", BestSeconds([&] { return DosUmlautsToWin(input); })});
    if (DosUmlautsToWin(input) != tableResult) {
        std::printf("DosUmlautsToWin disagrees with the table loop!\n");
        std::exit(1);
    }
    for (Kernel kernel : {Kernel::Avx2, Kernel::Sse2, Kernel::Scalar}) {
        if (!KernelAvailable(kernel)) continue;
        std::string name = std::string(KernelName(kernel)) + " kernel into a ready buffer";
        if (kernel == FastestKernel()) name += " *";
        rows.push_back(
            {name, intoReady([&] { Translate(kernel, DosToWin, input.data(), ready.data(), n); })});
        if (std::string(ready.begin(), ready.end()) != tableResult) {
            std::printf("%s kernel disagrees with the table loop!\n", KernelName(kernel));
            std::exit(1);
        }
    }

    const double memcpySeconds = rows[0].seconds;
    const double tableSeconds = rows[2].seconds;
    std::printf("\n%s: %zu MiB, %.2f %% DOS umlaut bytes\n", title, n >> 20, UmlautShare(input));
    std::printf("  %-44s %9s %8s %10s %9s\n", "routine", "ms", "GB/s", "x memcpy", "x table");
    for (const Row& row : rows)
        std::printf("  %-44s %9.2f %8.2f %10.2f %9.2f\n", row.name.c_str(), row.seconds * 1e3,
                    static_cast<double>(n) / row.seconds / 1e9, memcpySeconds / row.seconds,
                    tableSeconds / row.seconds);
}

} // namespace

int main() {
    std::printf("Umlaut conversion throughput, best of %d runs per row\n", Repetitions);
    std::printf("fastest kernel on this processor: %s (rows marked *)\n",
                KernelName(FastestKernel()));
    Measure("German text in DOS bytes, CR LF lines", GermanDosText(InputSize));
    Measure("Pure ASCII", AsciiText(InputSize));
    Measure("Only umlauts", UmlautsOnly(InputSize));
    std::printf(
        "\nx memcpy = time of memcpy into a ready buffer / time of the row; "
        "x table = the same against the table loop.\n"
        "Rows with a new std::string include its allocation and first-touch page faults.\n");
}
