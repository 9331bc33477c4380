/*
 * Runs one timed road (load, convert, save) inside the calling process and prints its figures
 * through Report. One function drives the program's own window, the other takes the same steps
 * through a plain QPlainTextEdit as a yardstick. In both, the clock reading that ends the load
 * also starts the conversion, and a repaint is counted into each of these two steps.
 */
#include "road_bench_children.h"

#include "ChildRuns.h"
#include "CodepageText.h"
#include "FileReferences.h"
#include "ProcessMemory.h"
#include "ProgramWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>
#include <string>
#include <vector>

int RoadChild(const std::string& path, const std::string& replaceTarget,
              const std::string& newTarget) {
    ProgramWindow window;
    TMemo& memo = window.Memo();
    Report("width", memo.width());
    Report("height", memo.height());
    Report("window", static_cast<double>(RestBytes()));
    const QString file = QFile::decodeName(path.c_str());
    const std::size_t size = static_cast<std::size_t>(QFileInfo(file).size());

    // The load meets memory readied as the read() it is compared with does.
    ReadyForWrite(size);
    const double start = Now();
    if (!LoadAndPaint(window, file, "road_bench")) return 1;
    const double loaded = Now();
    // A load that dropped or added bytes ends the run here, before any time is reported.
    if (memo.TextLength() != size) {
        std::fprintf(stderr, "road_bench: the pane holds %zu bytes of %zu\n", memo.TextLength(),
                     size);
        return 1;
    }
    window.Form().AsciiAnsiBtnClick(nullptr);
    Paint(memo);
    const double converted = Now();
    std::string problem;
    double saved = 0;
    // With no replaceTarget the file is saved once; otherwise the saves take turns with the
    // reference saves.
    if (replaceTarget.empty()) {
        const std::optional<double> save = SaveOverLoadedFile(window.Form(), file, problem);
        if (save) saved = *save;
    } else if (const auto rounds =
                   SaveBesideReferences(window.Form(), file, replaceTarget, newTarget, problem)) {
        // The road's own save is the first, right after the conversion.
        saved = rounds->front().save;
        ReportSaveRounds(*rounds);
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "road_bench: %s\n", problem.c_str());
        return 1;
    }
    Report("load", loaded - start);
    Report("convert", converted - loaded);
    Report("save", saved);
    // The sum leaves out the reference rounds: converted 2.0 s after start with a first save of
    // 0.5 s gives 2.5 s, however long the other rounds took.
    Report("road", converted - start + saved);
    // Read before Settle, so the peak covers the road and its save rounds but not the idle work.
    Report("peak", static_cast<double>(PeakBytes()));
    Settle(memo);
    Report("rest", static_cast<double>(RestBytes()));
    return 0;
}

int PlainChild(const std::string& path, int width, int height) {
    int argc = 1;
    char name[] = "road_bench";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    QPlainTextEdit edit;
    edit.resize(width, height);
    edit.show();
    edit.setFocus();
    Paint(edit);
    // One entry for each UTF-16 unit, at first mapped to itself, so the lookup below needs no
    // range check.
    std::vector<char16_t> convert(65536);
    for (std::size_t c = 0; c < convert.size(); ++c)
        convert[c] = static_cast<char16_t>(c);
    // The text is decoded as Windows-1252, so the keys are what the DOS bytes look like there:
    // 0x84, the DOS ä, reads as U+201E and maps to U+00E4.
    for (std::size_t i = 0; i < DosLetters.size(); ++i)
        convert[Win1252ToUnicodeChar(static_cast<unsigned char>(DosLetters[i]))] =
            Win1252ToUnicodeChar(static_cast<unsigned char>(WinLetters[i]));

    const double start = Now();
    {
        QString text = Win1252ToUnicode(ReadWhole(path));
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        edit.setPlainText(text);
    }
    Paint(edit);
    const double loaded = Now();
    {
        QTextDocument& document = *edit.document();
        QTextCursor cursor(&document);
        cursor.beginEditBlock();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            QString line = block.text();
            bool changed = false;
            for (QChar& c : line) {
                const char16_t to = convert[c.unicode()];
                changed = changed || to != c.unicode();
                c = QChar(to);
            }
            if (!changed) continue;
            cursor.setPosition(block.position());
            // length() counts the block's separator, which must stay: a block at 10 with 5
            // characters has length 6, so 10 to 15 is selected. The new line is equally long, so
            // later positions hold.
            cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            cursor.insertText(line);
        }
        cursor.endEditBlock();
    }
    Paint(edit);
    const double converted = Now();
    bool written = false;
    {
        QString text = edit.toPlainText();
        // Restores the CR LF pairs folded at loading; without it the file would differ from the
        // expected bytes.
        text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        OpenFile out(path, O_WRONLY | O_TRUNC);
        written = out.Fd() >= 0 && WriteFully(out.Fd(), UnicodeToWin1252(text)) &&
                  ::fsync(out.Fd()) == 0 && out.Close();
    }
    const double saved = Now();
    Report("load", loaded - start);
    Report("convert", converted - loaded);
    Report("save", saved - converted);
    Report("road", saved - start);
    return written ? 0 : 1;
}
