/*
 * Drives the program's window once through load, conversion, undo and redo, reporting figures as
 * it goes. The order matters: undo and redo act on the conversion made just before them. Each
 * clock stops before the pane is compared with a file, so the comparison is not timed. A mismatch
 * sets the exit code but lets the remaining steps run.
 */
#include "conversion_bench_window.h"

#include "ChildRuns.h"
#include "ProcessMemory.h"
#include "ProgramWindow.h"
#include "conversion_bench_texts.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Whether the pane holds exactly the bytes of the file at path.
bool PaneHolds(TMemo& memo, const std::string& path) {
    // Pane pieces and file reads need not line up: a pane piece of 2.5 MiB is checked in reads of
    // 1, 1 and 0.5 MiB. The closing one-byte read catches a file longer than the pane.
    PieceReader file(path);
    std::size_t total = 0;
    for (const std::string_view piece : memo.TextPieces())
        for (std::size_t done = 0; done < piece.size();) {
            const std::string_view bytes = file.Next(piece.size() - done);
            if (bytes.empty() || piece.substr(done, bytes.size()) != bytes) return false;
            done += bytes.size();
            total += bytes.size();
        }
    return total == memo.TextLength() && file.Next(1).empty();
}

} // namespace

int WindowChild(const std::string& dos, const std::string& converted) {
    ProgramWindow window;
    TMemo& memo = window.Memo();
    window.Form().LoadFile(QFile::decodeName(dos.c_str()));
    Paint(memo);
    Settle(memo);
    const std::size_t size = memo.TextLength();
    // The baseline that keeps history from before the click out of "record".
    const std::size_t history = memo.Document().HistoryBytes();

    const double start = Now();
    window.Form().AsciiAnsiBtnClick(nullptr);
    Paint(memo);
    Report("pass", Now() - start);
    Report("record", static_cast<double>(memo.Document().HistoryBytes() - history) /
                         static_cast<double>(size));
    Settle(memo);
    // Taken before PaneHolds and the copy below allocate buffers of their own, which could raise
    // the figure.
    Report("rest", static_cast<double>(RestBytes()) / static_cast<double>(size));
    int wrong = 0;
    if (!PaneHolds(memo, converted)) {
        std::fprintf(stderr, "conversion_bench: the pass is not what tr makes of the text\n");
        wrong = 1;
    }

    {
        // The enclosing block frees this buffer, as large as the text, before the undo is timed.
        std::vector<char> ready(size, 1); // already faulted in
        const double copied = Now();
        std::size_t at = 0;
        for (const std::string_view piece : memo.TextPieces()) {
            std::memcpy(ready.data() + at, piece.data(), piece.size());
            at += piece.size();
        }
        Report("memcpy", Now() - copied);
    }

    const double undone = Now();
    memo.undo();
    Paint(memo);
    Report("undo", Now() - undone);
    if (!PaneHolds(memo, dos)) {
        std::fprintf(stderr, "conversion_bench: the undo is not the text as loaded\n");
        wrong = 1;
    }
    const double redone = Now();
    memo.redo();
    Paint(memo);
    Report("redo", Now() - redone);
    if (!PaneHolds(memo, converted)) {
        std::fprintf(stderr, "conversion_bench: the redo is not what tr makes of the text\n");
        wrong = 1;
    }
    return wrong;
}
