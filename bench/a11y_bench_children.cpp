#include "a11y_bench_children.h"

#include "ChildRuns.h"
#include "FileReferences.h"
#include "ProcessMemory.h"
#include "ProgramWindow.h"
#include "a11y_bench_bridge.h"
#include "a11y_bench_listener.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The window's load and conversion of `path`; the pane's text must then be what `expected`
// holds. With the listener, what it heard of each step is checked.
int WayChild(Way way, const std::string& path, const std::string& expected) {
    ProgramWindow window;
    TMemo& memo = window.Memo();
    Listener& listener = TheListener();
    BusReader reader;
    if (way == Way::Listener) {
        listener.pane = &memo;
        QAccessible::installUpdateHandler(&Hear);
    }
    if (way == Way::Bridge) {
        // The bridge comes up once the accessibility bus has answered.
        const double until = Now() + 20;
        while (!QAccessible::isActive() && Now() < until)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!QAccessible::isActive()) {
            std::fprintf(stderr, "a11y_bench: the accessibility bridge did not come up\n");
            return 1;
        }
        if (!reader.Listen()) {
            std::fprintf(stderr, "a11y_bench: the reader could not listen on the bus\n");
            return 1;
        }
        // A key typed until the reader hears it: then the bridge knows that someone listens.
        const double heard = Now() + 20;
        while (reader.Heard() == 0 && Now() < heard) {
            Press(memo, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            reader.Drain();
        }
        if (reader.Heard() == 0) {
            std::fprintf(stderr, "a11y_bench: the reader heard no typing\n");
            return 1;
        }
    }
    const QString file = QFile::decodeName(path.c_str());
    const std::size_t size = static_cast<std::size_t>(QFileInfo(file).size());

    listener.events.clear();
    const int typed = reader.Heard();
    const double start = Now();
    if (!LoadAndPaint(window, file, "a11y_bench")) return 1;
    const double loaded = Now();
    reader.Drain();
    const int loadSignals = reader.Heard() - typed;
    const std::vector<Heard> loadHeard = std::move(listener.events);
    listener.events.clear();
    if (memo.TextLength() != size) {
        std::fprintf(stderr, "a11y_bench: the pane holds %zu bytes of %zu\n", memo.TextLength(),
                     size);
        return 1;
    }
    const double convertStart = Now();
    window.Form().AsciiAnsiBtnClick(nullptr);
    Paint(memo);
    const double converted = Now();
    reader.Drain();
    const int convertSignals = reader.Heard() - typed - loadSignals;
    const std::vector<Heard> convertHeard = std::move(listener.events);
    QAccessible::installUpdateHandler(nullptr);
    Report("load", loaded - start);
    Report("convert", converted - convertStart);
    Report("peak", static_cast<double>(PeakBytes()));
    if (!FileHolds(expected, memo.TextView())) {
        std::fprintf(stderr, "a11y_bench: the pane's text is not what tr makes of the file\n");
        return 1;
    }
    if (way == Way::Bridge) {
        std::fprintf(stderr,
                     "a11y_bench: the reader heard %d text changes for the load, %d for "
                     "the conversion\n",
                     loadSignals, convertSignals);
        Report("loadSignals", loadSignals);
        Report("convertSignals", convertSignals);
        // A removal and an insertion at most, never one per line.
        if (loadSignals > 2 || convertSignals > 2) return 1;
    }
    if (way != Way::Listener) return 0;
    Report("loadEvents", double(loadHeard.size()));
    Report("convertEvents", double(convertHeard.size()));
    const qsizetype length = AccessibleLength(memo);
    const std::string loadWrong = WrongForHugeStep(loadHeard, length);
    const std::string convertWrong = WrongForHugeStep(convertHeard, length);
    if (!loadWrong.empty())
        std::fprintf(stderr, "a11y_bench: the listener heard of the load: %s\n", loadWrong.c_str());
    if (!convertWrong.empty())
        std::fprintf(stderr, "a11y_bench: the listener heard of the conversion: %s\n",
                     convertWrong.c_str());
    return loadWrong.empty() && convertWrong.empty() ? 0 : 1;
}

// A small text's load and conversion with the listener: a few lines told change by change, and
// a text of some hundred KiB told as one update with the whole text handed over. Each step's
// events, applied to the copy of the text before it, must give the pane's text after it.
int SmallChild(const std::vector<std::string>& paths) {
    ProgramWindow window;
    TMemo& memo = window.Memo();
    Listener& listener = TheListener();
    listener.pane = &memo;
    QAccessible::installUpdateHandler(&Hear);
    bool right = true;
    const auto step = [&](const char* what, std::size_t text, const std::function<void()>& change) {
        const QString before = AccessibleText(memo);
        listener.events.clear();
        change();
        Paint(memo);
        const std::optional<QString> copy = Applied(before, listener.events);
        std::size_t changes = 0;
        for (const Heard& heard : listener.events)
            changes += IsTextChange(heard) ? 1 : 0;
        if (changes == 0 || !copy || *copy != AccessibleText(memo)) {
            std::fprintf(stderr,
                         "a11y_bench: %s of %s: the reader's copy is not the pane's text "
                         "after %zu changes heard\n",
                         what, paths[text].c_str(), changes);
            right = false;
        }
        Report((std::string(what) + "Changes" + std::to_string(text)).c_str(), double(changes));
    };
    for (std::size_t text = 0; text < paths.size(); ++text) {
        step("load", text, [&] { window.Form().LoadFile(QFile::decodeName(paths[text].c_str())); });
        step("convert", text, [&] { window.Form().AsciiAnsiBtnClick(nullptr); });
    }
    QAccessible::installUpdateHandler(nullptr);
    return right ? 0 : 1;
}
