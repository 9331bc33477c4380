// The window's load and "DOS => Windows" on large German DOS texts while a screen reader
// listens, beside the same steps with nobody listening and the machine's own work on the same
// bytes: read() of the file for the load, `tr` file to file and memcpy for the conversion.
//
// Three ways, each run in a fresh child process:
// - nobody listening;
// - a listener installed with QAccessible::installUpdateHandler that records every event as a
//   screen reader's bridge receives it: a huge load or conversion must reach it as exactly one
//   update of the whole text, never one event per line;
// - Qt's own bridge to the accessibility bus (AT-SPI) switched on, on a private session bus under
//   a private Xvfb, as the screen reader road runs the program, with a reader on the bus that
//   has asked for text changes (the bridge sends none before) and counts the signals it gets:
//   a removal and an insertion at most for each step.
// Beside them, a small text's load and conversion with the listener: every event applied to a
// reader's copy of the text must give the pane's text as shown.
//
// The pane's text after the conversion must be byte for byte what `tr` makes of the file, the
// listener must have heard what a screen reader needs, and every run must end well; anything
// else ends the benchmark with 1. A goal missed is no wrong result.
//
//   a11y_bench [MiB ...]     the text sizes, 256 and 1024 unless given
//
// Progress goes to stderr, the tables to stdout.

#include "ChildRuns.h"
#include "FigureTable.h"
#include "FileReferences.h"
#include "GermanDosText.h"
#include "ProcessMemory.h"
#include "ProgramWindow.h"
#include "QuickMode.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t OneMiB = 1024 * 1024;
// Runs of each way, each in a fresh process, and of each reference; a 1 GiB run costs seconds.
int RunsFor(std::size_t size) {
    return QuickOr(size > 256 * OneMiB ? 3 : 5, 1);
}

const std::vector<std::string> WayValues = {"load", "convert", "peak"};
const std::vector<std::string> HeardValues = {"loadEvents", "convertEvents"};

// ---------------------------------------------------------------------------------------------
// What the listener hears: each event of the pane as a bridge receives it, its texts kept.

struct Heard {
    QAccessible::Event type;
    int position = -1;
    QString removed;
    QString inserted;
};

struct Listener {
    QObject* pane = nullptr;
    std::vector<Heard> events;
    int others = 0; // events of other objects
};

Listener& TheListener() {
    static Listener listener;
    return listener;
}

void Hear(QAccessibleEvent* event) {
    Listener& listener = TheListener();
    if (event->object() != listener.pane) {
        ++listener.others;
        return;
    }
    Heard heard{event->type()};
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        heard.position = inserted->changePosition();
        heard.inserted = inserted->textInserted();
        break;
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        heard.position = removed->changePosition();
        heard.removed = removed->textRemoved();
        break;
    }
    case QAccessible::TextUpdated: {
        const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        heard.position = updated->changePosition();
        heard.removed = updated->textRemoved();
        heard.inserted = updated->textInserted();
        break;
    }
    case QAccessible::TextCaretMoved:
        heard.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
        break;
    default:
        break;
    }
    listener.events.push_back(std::move(heard));
}

bool IsTextChange(const Heard& heard) {
    return heard.type == QAccessible::TextInserted || heard.type == QAccessible::TextRemoved ||
           heard.type == QAccessible::TextUpdated;
}

// Beyond this many characters the pane does not hand the whole text over.
constexpr qsizetype HandedOverCharacters = qsizetype{1} << 20;

// What a huge step must sound like: one update of the whole text from its start, with the whole
// text of `length` characters where that is handed over, the caret and selection told after
// it, and nothing else. Returns what is wrong, or nothing.
std::string WrongForHugeStep(const std::vector<Heard>& events, qsizetype length) {
    int changes = 0;
    for (const Heard& heard : events) {
        if (!IsTextChange(heard)) {
            if (heard.type != QAccessible::TextCaretMoved &&
                heard.type != QAccessible::TextSelectionChanged)
                return "an event of type " + std::to_string(int(heard.type));
            continue;
        }
        ++changes;
        if (heard.type != QAccessible::TextUpdated || heard.position != 0)
            return "a text change of type " + std::to_string(int(heard.type)) + " at " +
                   std::to_string(heard.position) + ", not one update of the whole text";
        const qsizetype handedOver = length <= HandedOverCharacters ? length : 0;
        if (heard.inserted.size() != handedOver)
            return "an update that handed over " + std::to_string(heard.inserted.size()) +
                   " characters of " + std::to_string(length);
    }
    if (changes != 1) return std::to_string(changes) + " text changes, not 1";
    // Caret and selection: at most one of each per change told.
    if (events.size() > 3) return std::to_string(events.size()) + " events in all";
    return {};
}

// A reader's copy of the text after `events`, or nothing where one does not fit the copy.
std::optional<QString> Applied(QString copy, const std::vector<Heard>& events) {
    for (const Heard& heard : events) {
        if (!IsTextChange(heard)) continue;
        if (heard.position < 0 || heard.position + heard.removed.size() > copy.size())
            return std::nullopt;
        // A removed text of placeholders says how much went where the pane no longer knew what.
        const QString gone = copy.mid(heard.position, heard.removed.size());
        if (heard.removed.count(QChar()) != heard.removed.size() && gone != heard.removed)
            return std::nullopt;
        copy.remove(heard.position, heard.removed.size());
        copy.insert(heard.position, heard.inserted);
    }
    return copy;
}

QAccessibleTextInterface* AccessibleTextOf(TMemo& memo) {
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(&memo);
    return pane ? pane->textInterface() : nullptr;
}

QString AccessibleText(TMemo& memo) {
    QAccessibleTextInterface* text = AccessibleTextOf(memo);
    return text ? text->text(0, text->characterCount()) : QStringLiteral("<no text interface>");
}

// The pane's length in characters as a screen reader counts them; -1 without a text interface.
qsizetype AccessibleLength(TMemo& memo) {
    QAccessibleTextInterface* text = AccessibleTextOf(memo);
    return text ? text->characterCount() : -1;
}

// A screen reader on the accessibility bus, in the program's process for simplicity: it asks
// the registry for text changes, as every reader does (the bridge sends none before), and counts
// the text-changed signals the bridge sends it.
class BusReader : public QObject {
    Q_OBJECT

public:
    // Whether it is on the bus and registered.
    bool Listen() {
        const QDBusReply<QString> address =
            QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
        if (!address.isValid()) return false;
        bus_ = QDBusConnection::connectToBus(address.value(), QStringLiteral("reader"));
        if (!bus_.isConnected() ||
            !bus_.connect({}, {}, QStringLiteral("org.a11y.atspi.Event.Object"),
                          QStringLiteral("TextChanged"), this, SLOT(TextChanged(QDBusMessage))))
            return false;
        QDBusMessage registering =
            QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                           "org.a11y.atspi.Registry", "RegisterEvent");
        registering << QStringLiteral("object:text-changed");
        return bus_.call(registering).type() == QDBusMessage::ReplyMessage;
    }

    int Heard() const { return heard_; }

    // Lets the signals sent so far arrive: until none came for a while.
    void Drain() {
        const double until = Now() + 10;
        int before = -1;
        while (before != heard_ && Now() < until) {
            before = heard_;
            const double quiet = Now() + 0.3;
            while (Now() < quiet)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

private slots:
    void TextChanged(const QDBusMessage&) { ++heard_; }

private:
    QDBusConnection bus_{QString()};
    int heard_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The children.

enum class Way { Quiet, Listener, Bridge };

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
    try {
        window.Form().LoadFile(file);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "a11y_bench: the window did not load the text: %s\n", error.what());
        return 1;
    }
    Paint(memo);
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

// ---------------------------------------------------------------------------------------------
// The bridge's surroundings: a private X server and a private session bus, gone with the
// objects.

class PrivateXServer {
public:
    PrivateXServer() {
        int pipe[2];
        if (::pipe(pipe) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(pipe[0]);
            const int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
            const std::string fd = std::to_string(pipe[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24",
                     "-dpi", "96", "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipe[1]);
        std::string number;
        char c = 0;
        while (pid_ > 0 && ::read(pipe[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipe[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~PrivateXServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const std::string& Display() const { return display_; } // empty when none came up

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A session bus from dbus-launch; the accessibility bus starts on it when Qt first asks.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        std::FILE* launch = ::popen("dbus-launch --sh-syntax 2>/dev/null", "r");
        if (launch == nullptr) return;
        char line[1024];
        while (std::fgets(line, sizeof line, launch)) {
            const std::string text = line;
            const std::string addressKey = "DBUS_SESSION_BUS_ADDRESS='";
            const std::string pidKey = "DBUS_SESSION_BUS_PID=";
            if (text.rfind(addressKey, 0) == 0)
                address_ = text.substr(addressKey.size(),
                                       text.find('\'', addressKey.size()) - addressKey.size());
            else if (text.rfind(pidKey, 0) == 0)
                pid_ = std::atoi(text.c_str() + pidKey.size());
        }
        ::pclose(launch);
        // Qt's bridge waits for the accessibility bus to appear on the session bus; a screen
        // reader is what starts it, so it is asked for here, before the program starts.
        if (!address_.empty() &&
            std::system(("DBUS_SESSION_BUS_ADDRESS='" + address_ +
                         "' dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                         "org.a11y.Bus.GetAddress >/dev/null 2>&1")
                            .c_str()) != 0)
            address_.clear();
    }
    ~PrivateSessionBus() {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const std::string& Address() const { return address_; } // empty when none came up

private:
    pid_t pid_ = -1;
    std::string address_;
};

// The environment a child with the bridge gets, for as long as this lives.
class BridgeEnvironment {
public:
    BridgeEnvironment(const std::string& display, const std::string& bus) {
        Set("QT_QPA_PLATFORM", "xcb");
        Set("DISPLAY", display);
        Set("DBUS_SESSION_BUS_ADDRESS", bus);
        Set("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        Set("NO_AT_BRIDGE", "0");
    }
    ~BridgeEnvironment() {
        for (const auto& [name, value] : saved_)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
    }
    BridgeEnvironment(const BridgeEnvironment&) = delete;
    BridgeEnvironment& operator=(const BridgeEnvironment&) = delete;

private:
    void Set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// ---------------------------------------------------------------------------------------------
// The parent.

std::string PathIn(const QTemporaryDir& folder, const char* name) {
    return QFile::encodeName(folder.filePath(QString::fromLatin1(name))).toStdString();
}

struct WayFigures {
    const char* name;
    Series series;
    bool ran = false;
};

// A step of one way against a reference (with its goal, where `limit` is above 0) and against
// the same step with nobody listening.
void StepRow(Table& table, const std::string& step, const WayFigures& way, const char* value,
             const std::string& reference, const Spread& referenceTimes, double limit,
             const Spread& quiet) {
    const auto found = way.series.find(value);
    const Spread measured = found == way.series.end() ? Spread{} : SpreadOf(found->second);
    const bool known = measured.runs > 0 && referenceTimes.runs > 0;
    const double ratio = known ? measured.median / referenceTimes.median : 0;
    const std::string beside =
        std::string(way.name) == "nobody" || measured.runs == 0 || quiet.runs == 0
            ? "-"
            : Ratio(measured.median / quiet.median);
    const auto peak = way.series.find("peak");
    std::vector<double> mib;
    if (peak != way.series.end())
        for (const double bytes : peak->second)
            mib.push_back(bytes / double(OneMiB));
    table.Row({step, way.name, Durations(measured), Numbers(SpreadOf(mib), " MiB"), reference,
               Durations(referenceTimes), known ? Ratio(ratio) : "n/a",
               limit > 0 ? "≤ " + Ratio(limit) : "-",
               limit <= 0 ? "-"
               : known    ? Met(std::round(ratio * 100) / 100 <= limit + 1e-9)
                          : "no",
               beside});
}

void SizeTable(const QTemporaryDir& folder, std::size_t size, const std::string& display,
               Faults& faults) {
    const std::string dos = PathIn(folder, "dos.txt"), trOut = PathIn(folder, "tr.txt");
    const std::string label = SizeName(size);
    std::fprintf(stderr, "a11y_bench: %s: writing the text and the references\n", label.c_str());
    std::size_t lines = 0;
    double share = 0;
    const int runs = RunsFor(size);
    // The text, and what the seven letters written out make of it, kept on the disk only: this
    // process stays small beside the runs.
    const std::string expected = PathIn(folder, "expected.txt");
    {
        const std::string text = GermanDosText(size, ShortLines, DenseUmlauts);
        lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        share = UmlautShare(text);
        std::remove(dos.c_str());
        std::remove(expected.c_str());
        if (!WriteNewSynced(dos, text) || !WriteNewSynced(expected, DosToWindows(text)))
            faults.Note(label + ": the text could not be written");
    }
    // The references of each run, each in a fresh helper process, before the run's ways.
    Series references;
    const auto referencesRun = [&](const std::string& what) {
        AddReference(references, {"read", dos}, faults, what);
        AddReference(references, {"tr", dos, trOut}, faults, what);
        AddReference(references, {"memcpy", dos}, faults, what);
        if (!SameFiles(trOut, expected))
            faults.Note(what + ": tr's output is not the text with the seven letters converted");
    };

    WayFigures ways[] = {{"nobody"}, {"listener"}, {"Qt's AT-SPI bridge"}};
    for (int run = 0; run < runs; ++run) {
        const std::string what = label + ", run " + std::to_string(run + 1);
        std::fprintf(stderr, "a11y_bench: %s\n", what.c_str());
        referencesRun(what + ", references");
        ways[0].ran = true;
        GatherRun({"--way", "quiet", dos, trOut}, WayValues, ways[0].series, faults,
                  what + ", nobody listening");
        std::vector<std::string> heard = WayValues;
        heard.insert(heard.end(), HeardValues.begin(), HeardValues.end());
        ways[1].ran = true;
        GatherRun({"--way", "listener", dos, trOut}, heard, ways[1].series, faults,
                  what + ", with the listener");
        if (display.empty()) continue;
        // A fresh session bus for each run, so that no run meets what another left on it.
        const PrivateSessionBus bus;
        // Without dbus-launch or at-spi2-core (test packages) the bridge's rows are left out.
        if (bus.Address().empty()) {
            std::fprintf(stderr, "a11y_bench: no session bus with an accessibility bus here\n");
            continue;
        }
        const BridgeEnvironment environment(display, bus.Address());
        ways[2].ran = true;
        std::vector<std::string> bridgeValues = WayValues;
        bridgeValues.insert(bridgeValues.end(), {"loadSignals", "convertSignals"});
        GatherRun({"--way", "bridge", dos, trOut}, bridgeValues, ways[2].series, faults,
                  what + ", with Qt's AT-SPI bridge");
    }
    std::remove(dos.c_str());
    std::remove(trOut.c_str());
    std::remove(expected.c_str());
    const Spread read = SpreadOf(references["read"]), tr = SpreadOf(references["tr"]);
    const Spread copy = SpreadOf(references["memcpy"]);

    const auto counts = [&](const WayFigures& way, const char* name) {
        const auto found = way.series.find(name);
        if (found == way.series.end()) return std::string("n/a");
        const Spread spread = SpreadOf(found->second);
        return spread.min == spread.max
                   ? std::to_string(int(spread.min))
                   : std::to_string(int(spread.min)) + "–" + std::to_string(int(spread.max));
    };
    std::printf("%s of German DOS text: %zu lines of %d to %d bytes and CR LF, %s of the bytes "
                "DOS umlauts; %d runs of each way, each in a fresh process; references: %d runs.\n"
                "Events the listener heard (one update of the whole text, then caret and "
                "selection): load %s, conversion %s.\nText-changed signals the reader on the "
                "accessibility bus heard: load %s, conversion %s.\n\n",
                label.c_str(), lines, ShortLines.shortest, ShortLines.longest,
                Percent(share).c_str(), runs, runs, counts(ways[1], "loadEvents").c_str(),
                counts(ways[1], "convertEvents").c_str(), counts(ways[2], "loadSignals").c_str(),
                counts(ways[2], "convertSignals").c_str());
    Table table({"step", "listening", "Zeichwandel", "peak memory", "reference", "reference time",
                 "ratio", "goal", "met", "÷ nobody listening"});
    const auto quietOf = [&](const char* value) {
        const auto found = ways[0].series.find(value);
        return found == ways[0].series.end() ? Spread{} : SpreadOf(found->second);
    };
    for (const WayFigures& way : ways)
        if (way.ran)
            StepRow(table, "load + first paint", way, "load", "read() into fresh memory", read, 1.5,
                    quietOf("load"));
    for (const WayFigures& way : ways)
        if (way.ran)
            StepRow(table, "\"DOS => Windows\" + repaint", way, "convert", "tr file to file", tr,
                    0.3, quietOf("convert"));
    for (const WayFigures& way : ways)
        if (way.ran)
            StepRow(table, "\"DOS => Windows\" + repaint", way, "convert", "memcpy of the text",
                    copy, 0, quietOf("convert"));
    table.Print();
}

// The small texts' check: a few lines, and some hundred KiB (more than one announcement holds,
// less than the whole text handed over).
void SmallCheck(const QTemporaryDir& folder, Faults& faults) {
    const std::string few = PathIn(folder, "few.txt"), some = PathIn(folder, "some.txt");
    std::remove(few.c_str());
    std::remove(some.c_str());
    if (!WriteNewSynced(few, "Gr\x81\xE1"
                             "e aus K\x94ln\r\n\r\nzwei Zeilen ohne\r\n\x8E"
                             "rger \x9A"
                             "ber M\x84use\r\n") ||
        !WriteNewSynced(some, GermanDosText(300 * 1024, ShortLines, DenseUmlauts)))
        faults.Note("the small texts could not be written");
    std::fprintf(stderr, "a11y_bench: small texts with the listener\n");
    const ChildRun run = RunSelf({"--small", few, some});
    if (!run.ended) faults.Note("small texts with the listener: the run " + run.how);
    std::remove(few.c_str());
    std::remove(some.c_str());
    const auto changes = [&](const std::string& name) {
        const auto found = run.values.find(name);
        return found == run.values.end() ? std::string("n/a") : std::to_string(int(found->second));
    };
    std::printf("Small texts with the listener, each step's events applied to a reader's copy of "
                "the text (%s): 4 lines, %s text changes heard for the load and %s for the "
                "conversion; 300 KiB, %s and %s.\n\n",
                run.ended ? "the copy was the pane's text after each" : "WRONG",
                changes("loadChanges0").c_str(), changes("convertChanges0").c_str(),
                changes("loadChanges1").c_str(), changes("convertChanges1").c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--way") == 0) {
        const std::string way = argv[2];
        return WayChild(way == "listener" ? Way::Listener
                        : way == "bridge" ? Way::Bridge
                                          : Way::Quiet,
                        argv[3], argv[4]);
    }
    if (argc >= 3 && std::strcmp(argv[1], "--small") == 0)
        return SmallChild(std::vector<std::string>(argv + 2, argv + argc));

    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const unsigned long mib = std::strtoul(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || mib == 0 || mib > 1024) {
            std::fprintf(stderr, "usage: a11y_bench [MiB, 1 to 1024] ...\n");
            return 2;
        }
        sizes.push_back(mib * OneMiB);
    }
    if (sizes.empty())
        sizes = QuickOr<std::vector<std::size_t>>({256 * OneMiB, 1024 * OneMiB}, {OneMiB});
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "a11y_bench: no temporary folder\n");
        return 1;
    }
    UseOffscreenScreen(QFile::encodeName(folder.path()));

    // Without Xvfb or dbus-launch here the bridge's rows are left out, which is no wrong result.
    // So they are in the quick mode, whose checks are of the text the pane holds.
    std::optional<PrivateXServer> x;
    if (!QuickMode()) x.emplace();
    const std::string display = x ? x->Display() : std::string();
    if (display.empty())
        std::fprintf(stderr, "a11y_bench: no Xvfb here, the bridge's rows are left out\n");
    std::printf("The window's load and conversion while a screen reader listens: nobody; a "
                "listener installed with\nQAccessible::installUpdateHandler, recording every "
                "event; Qt's own AT-SPI bridge, on a private session\nbus under Xvfb (xcb). "
                "Figures are min–median–max of the runs; ratios and goals compare medians.\n"
                "Files come from the page cache; the references run in a helper process each, tr "
                "as a shell "
                "runs it. Peak memory is the "
                "whole process's VmHWM.\n\n");
    std::fflush(stdout);
    Faults faults;
    for (const std::size_t size : sizes)
        SizeTable(folder, size, display, faults);
    SmallCheck(folder, faults);
    return faults.ExitCode();
}

#include "a11y_bench.moc"
