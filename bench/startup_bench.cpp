// Start-up: from exec to the first paint on the screen, of the built program and of two minimal
// Qt Widgets windows (an empty one and one with a label, run by this benchmark itself), in
// rounds that change which one starts first, on the same display. The first paint is the first
// flush of a painted window to the screen, which Qt reports on its painting log channel; both
// programs are run with that channel on, so both pay the same for it.
//
// The display: the one DISPLAY names if it answers, else a private Xvfb if one is installed,
// else Qt's offscreen platform. The benchmark fails (exits non-zero) only when a run fails: a
// program that ends, or never paints, before its time is up.

#include "QuickMode.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

const int Rounds = QuickOr(25, 1);
constexpr auto RunTimeLimit = std::chrono::seconds(20);
// Qt 6.4 names the region flushed to the window ("Flushing QRegion(...) of ... to ..."); Qt 6.8
// says only "Flushing top level QRegion(...)" for a window whose children paint themselves, as the
// program's do. Either is the first flush.
constexpr const char* FirstFlush = "qt.widgets.painting: Flushing ";

using Clock = std::chrono::steady_clock;

// The yardsticks: what any Qt Widgets program does to show an empty window, and one with a line of
// text, which needs the fonts too.
int RunMinimalWindow(int argc, char** argv, bool withLabel) {
    QApplication application(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    if (withLabel) layout->addWidget(new QLabel(QStringLiteral("Zeichwandel")));
    window.resize(608, 428);
    window.show();
    return QApplication::exec();
}

// A child whose standard error is read line by line until a line starts with FirstFlush.
class PaintWatch {
public:
    // Milliseconds from the spawn to the first flush, or nothing when the child failed.
    static std::optional<double> Run(const std::vector<std::string>& command) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return std::nullopt;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        std::vector<char*> argv;
        for (const std::string& argument : command)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_t child = 0;
        const Clock::time_point start = Clock::now();
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        if (spawned != 0) {
            close(pipeEnds[0]);
            return std::nullopt;
        }
        const std::optional<Clock::time_point> painted = WaitForFlush(pipeEnds[0], start);
        close(pipeEnds[0]);
        kill(child, SIGTERM);
        int status = 0;
        waitpid(child, &status, 0);
        if (!painted) return std::nullopt;
        return std::chrono::duration<double, std::milli>(*painted - start).count();
    }

private:
    static std::optional<Clock::time_point> WaitForFlush(int fd, Clock::time_point start) {
        std::string pending;
        char buffer[4096];
        while (Clock::now() - start < RunTimeLimit) {
            pollfd watched{fd, POLLIN, 0};
            if (poll(&watched, 1, 100) <= 0) continue;
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) return std::nullopt; // the child ended without painting
            const Clock::time_point now = Clock::now();
            pending.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t lineEnd; (lineEnd = pending.find('\n')) != std::string::npos;) {
                if (pending.compare(0, std::strlen(FirstFlush), FirstFlush) == 0) return now;
                pending.erase(0, lineEnd + 1);
            }
        }
        return std::nullopt;
    }
};

// A private X display for the runs, ended with the benchmark.
class PrivateXvfb {
public:
    bool Start() {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return false;
        const std::string fd = std::to_string(pipeEnds[1]);
        std::vector<std::string> command{"Xvfb",        "-displayfd", fd,   "-screen",   "0",
                                         "1280x800x24", "-dpi",       "96", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& argument : command)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        if (spawned != 0) {
            pid_ = 0;
            close(pipeEnds[0]);
            return false;
        }
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        char c = 0;
        while (read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipeEnds[0]);
        if (number.empty()) return false;
        display_ = ":" + number;
        return true;
    }
    const std::string& Display() const { return display_; }
    ~PrivateXvfb() {
        if (pid_ == 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = 0;
    std::string display_;
};

// Whether DISPLAY names a local X server that takes a connection (":N" or ":N.S").
bool DisplayAnswers() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] != ':') return false;
    const std::string number(display + 1, std::strcspn(display + 1, "."));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%s", number.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool answers =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

struct Spread {
    double min;
    double median;
    double max;
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--minimal-window") == 0)
        return RunMinimalWindow(argc, argv, false);
    if (argc >= 2 && std::strcmp(argv[1], "--label-window") == 0)
        return RunMinimalWindow(argc, argv, true);

    const std::string program = argc >= 2 ? argv[1] : ZW_PROGRAM;
    PrivateXvfb xvfb;
    std::string platform;
    if (DisplayAnswers()) {
        platform = std::string("xcb on DISPLAY ") + std::getenv("DISPLAY");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else if (xvfb.Start()) {
        platform = "xcb on a private Xvfb " + xvfb.Display();
        setenv("DISPLAY", xvfb.Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        platform = "offscreen (no X display, no Xvfb)";
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    setenv("QT_LOGGING_RULES", "qt.widgets.painting.info=true", 1);

    std::printf("Start-up, exec -> first paint, %d rounds, each running the three in turn, "
                "which first changing; %s\n\n",
                Rounds, platform.c_str());
    struct Contender {
        const char* name;
        std::vector<std::string> command;
        std::vector<double> times;
    };
    std::vector<Contender> contenders{
        {"Zeichwandel", {program}, {}},
        {"minimal Qt window", {"/proc/self/exe", "--minimal-window"}, {}},
        {"Qt window with a label", {"/proc/self/exe", "--label-window"}, {}},
    };
    std::vector<double> ratios;
    for (int round = 0; round < Rounds; ++round) {
        for (std::size_t turn = 0; turn < contenders.size(); ++turn) {
            Contender& contender =
                contenders[(turn + static_cast<std::size_t>(round)) % contenders.size()];
            const std::optional<double> time = PaintWatch::Run(contender.command);
            if (!time) {
                std::fprintf(stderr, "round %d: %s did not paint\n", round + 1, contender.name);
                return 1;
            }
            contender.times.push_back(*time);
        }
        ratios.push_back(contenders[0].times.back() / contenders[1].times.back());
    }

    std::printf("| exec -> first paint | min | median | max |\n");
    std::printf("|---|---:|---:|---:|\n");
    for (const Contender& contender : contenders) {
        const Spread spread = SpreadOf(contender.times);
        std::printf("| %s | %.1f ms | %.1f ms | %.1f ms |\n", contender.name, spread.min,
                    spread.median, spread.max);
    }
    const Spread ratio = SpreadOf(ratios);
    std::printf("| Zeichwandel / minimal, each round | %.2f | %.2f | %.2f |\n", ratio.min,
                ratio.median, ratio.max);
    std::printf("\nmedians: %.2f x the minimal window (goal: at most 1.30)\n",
                SpreadOf(contenders[0].times).median / SpreadOf(contenders[1].times).median);
    return 0;
}
