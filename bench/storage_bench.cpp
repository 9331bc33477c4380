// The document's storage at the sizes the pane takes: what each edit and each line lookup costs
// when the place of the work jumps between the text's start and its end, the load's take-over of
// a text just read, and the whole process's memory once the text is in.
//
//   storage_bench [MiB ...]     the text sizes, 256 and 1024 unless given
//
// Every jump is followed by the keys a user presses there: two characters, Enter, Backspace over
// the new break, Backspace over the two characters; and by the reads a repaint makes there (the
// line of the place and a screen of lines after it). Each row gives the first key after a jump,
// the maximum over all jumps and the median. The edits cancel out, so the text must end as it
// began, and so must its undo and redo: the program fails when it does not.

#include "ByteDocument.h"
#include "GermanDosText.h"
#include "LineBreaks.h"
#include "QuickMode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t OneMiB = 1024 * 1024;
constexpr int Jumps = 40;
constexpr std::size_t ScreenLines = 40;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The resident memory of the whole process, from the kernel's own account.
std::size_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

bool failed = false;

void Expect(bool condition, const char* what) {
    if (condition) return;
    std::printf("WRONG: %s\n", what);
    failed = true;
}

// The times of one kind of step: the first after each jump, all of them.
struct Times {
    std::vector<double> first;
    std::vector<double> all;

    void Add(double seconds, bool afterJump) {
        if (afterJump) first.push_back(seconds);
        all.push_back(seconds);
    }
};

double Maximum(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void Row(const char* step, const Times& times) {
    std::printf("| %-40s | %9.3f ms | %9.3f ms | %9.3f ms |\n", step, Maximum(times.first) * 1e3,
                Maximum(times.all) * 1e3, Median(times.all) * 1e3);
}

template <typename Step> double Timed(Step&& step) {
    const double start = Now();
    step();
    return Now() - start;
}

// What a repaint reads at position: its line, and a screen of lines from there, each a copy.
std::size_t ReadScreen(const ByteDocument& document, std::size_t position) {
    const std::size_t line = document.LineOf(position);
    std::size_t bytes = 0;
    for (std::size_t at = line; at < std::min(line + ScreenLines, document.LineCount()); ++at) {
        const std::size_t start = document.LineStart(at);
        bytes += document.Bytes(start, document.LineEnd(at) - start).size();
    }
    return bytes;
}

void Measure(std::size_t mebibytes) {
    const std::size_t size = mebibytes * OneMiB;
    std::size_t lines = 0;
    ByteDocument document;
    double takeOver = 0;
    double indexing = 0;
    {
        // As a file is read: into memory of the text's own, which the document then takes.
        GapBuffer<char> read = GapBuffer<char>::WithRoom(size + 1);
        {
            const std::string original = GermanDosText(size, ShortLines, DenseUmlauts);
            lines =
                static_cast<std::size_t>(std::count(original.begin(), original.end(), '\n')) + 1;
            std::memcpy(read.Room().data(), original.data(), size);
        }
        read.Fill(size);
        const double start = Now();
        NormalizedText text = NormalizeLineBreaks(std::move(read));
        indexing = Now() - start;
        document.SetText(std::move(text.bytes), std::move(text.lineStarts));
        takeOver = Now() - start - indexing;
    }
    Expect(document.Size() == size && document.LineCount() == lines, "the text taken over");
    document.ClearHistory();
    const std::size_t resident = ResidentBytes();

    // Every byte through At, as the idle row count reads the lines it measures.
    std::size_t spaces = 0;
    const double scan = Timed([&] {
        for (std::size_t at = 0; at < size; ++at)
            spaces += document.At(at) == ' ' ? 1 : 0;
    });
    Expect(spaces > 0, "the bytes read one by one");

    Times typing;
    Times second;
    Times enter;
    Times backspaceBreak;
    Times backspace;
    Times screen;
    Times end;
    BenchRandom random;
    for (int jump = 0; jump < Jumps; ++jump) {
        // Alternately near the start and near the end, never twice at the same place.
        const std::size_t offset = random.Below(static_cast<std::uint32_t>(size / 64));
        const std::size_t position = jump % 2 == 0 ? offset : size - 1 - offset;
        // The caret lands between two bytes of a line, as a click puts it.
        const std::size_t line = document.LineOf(position);
        const std::size_t at = std::min(position, document.LineEnd(line));
        const char before = document.At(at);
        document.EndTyping();
        screen.Add(Timed([&] { ReadScreen(document, at); }), true);
        typing.Add(Timed([&] { document.Insert(at, "x", ByteDocument::Entry::Typed); }), true);
        second.Add(Timed([&] { document.Insert(at + 1, "y", ByteDocument::Entry::Typed); }), true);
        screen.Add(Timed([&] { ReadScreen(document, at); }), false);
        enter.Add(Timed([&] { document.Insert(at + 2, "\r\n", ByteDocument::Entry::Typed); }),
                  true);
        Expect(document.LineOf(at + 4) == line + 1 && document.LineStart(line + 1) == at + 4,
               "the line Enter made");
        backspaceBreak.Add(Timed([&] { document.Remove(at + 2, 2, ByteDocument::Entry::Typed); }),
                           true);
        backspace.Add(Timed([&] { document.Remove(at, 2, ByteDocument::Entry::Typed); }), true);
        Expect(document.At(at) == before, "the bytes after the keys");
        end.Add(Timed([&] { ReadScreen(document, document.Size()); }), true);
    }

    std::printf("\n%zu MiB, %zu lines, %d jumps between start and end\n\n", mebibytes, lines,
                Jumps);
    std::printf("| %-40s | %12s | %12s | %12s |\n", "step", "after jump", "maximum", "median");
    std::printf("|---|---:|---:|---:|\n");
    Row("typing a character", typing);
    Row("the next character", second);
    Row("Enter", enter);
    Row("Backspace over the line break", backspaceBreak);
    Row("Backspace over two characters", backspace);
    Row("reading a screen of lines at the place", screen);
    Row("reading the last screen (Ctrl+End)", end);

    Times undo;
    Times redo;
    while (document.CanUndo())
        undo.Add(Timed([&] { document.Undo(); }), true);
    const bool undone = document.Size() == size && document.LineCount() == lines;
    while (document.CanRedo())
        redo.Add(Timed([&] { document.Redo(); }), true);
    Row("Undo", undo);
    Row("Redo", redo);
    Expect(undone && document.Size() == size && document.LineCount() == lines,
           "the size and lines after undo and redo");
    {
        const std::string original = GermanDosText(size, ShortLines, DenseUmlauts);
        Expect(document.Text() == original, "the text after the keys, undo and redo");
        for (std::size_t line = 0; line < lines; line += lines / 1000 + 1) {
            const std::size_t start = document.LineStart(line);
            Expect(start == 0 || original[start - 1] == '\n', "a line start after the edits");
        }
    }

    std::printf("\n| load of %zu MiB | time |\n|---|---:|\n", mebibytes);
    std::printf("| the breaks checked and the lines indexed | %.3f s |\n", indexing);
    std::printf("| the text and its index taken over | %.6f s |\n", takeOver);
    std::printf("| every byte read one by one (At) | %.3f s, %.2f ns per byte |\n", scan,
                scan * 1e9 / static_cast<double>(size));
    std::printf("| memory at rest, the whole process | %.3f bytes per text byte "
                "(%zu MiB) |\n",
                static_cast<double>(resident) / static_cast<double>(size), resident / OneMiB);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = QuickOr<std::vector<std::size_t>>({256, 1024}, {1});
    for (const std::size_t mebibytes : sizes)
        Measure(mebibytes);
    return failed ? 1 : 0;
}
