/*
 * Hands each name in turn to the stream filter or the in-place conversion and passes the outcome
 * to one report. The signal handler only stores the number in StopSignal; the loop sees it through
 * stop, ends before the next name, and still sums up. RunFileTool raises the signal again only
 * after that.
 */
#include "BatchRun.h"

#include "BatchMessages.h"
#include "FileConversion.h"
#include "FileNames.h"
#include "StreamFilter.h"
#include "WholeFile.h"

#include <array>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t StopSignal = 0;

void RememberStop(int signal) {
    StopSignal = signal;
}

constexpr std::array<int, 3> StopSignals = {SIGINT, SIGTERM, SIGHUP};

// Without SA_RESTART: a read from a terminal or pipe the signal interrupts returns at once.
void CatchStops() {
    struct sigaction action {};
    action.sa_handler = RememberStop;
    sigemptyset(&action.sa_mask);
    for (int signal : StopSignals)
        ::sigaction(signal, &action, nullptr);
    // A reader that went away is told as a failure, not by dying unseen.
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace

int ConvertFiles(BatchMode mode, const std::vector<std::string>& names, bool quiet,
                 BatchReport::Streams streams, const volatile std::sig_atomic_t* stop) {
    BatchReport report(mode, quiet, names.size(), streams);
    LeftoverFinder leftovers;
    std::size_t done = 0;
    // done counts the names dealt with: a stop during the second of five ends the loop at 2, and
    // the summary gets 3 untouched.
    for (; done < names.size() && !*stop; ++done) {
        report.Starting(done);
        if (names[done] == "-") {
            report.Done(Msg::StandardInputName,
                        FilterStream(STDIN_FILENO, STDOUT_FILENO, mode, stop), true);
            continue;
        }
        const QString path = FileNameFromBytes(names[done]);
        report.Done(ShownFileName(path).toStdString(), ConvertFileInPlace(path, mode, leftovers),
                    false);
    }
    report.Summary(names.size() - done);
    // A stop with names still left gives 1 even if nothing failed.
    return report.AnyFailed() || done < names.size() ? 1 : 0;
}

int RunFileTool(BatchMode mode, const std::vector<std::string>& names, bool quiet) {
    CatchStops();
    const int status =
        ConvertFiles(mode, names, quiet,
                     {STDERR_FILENO, STDOUT_FILENO, ::isatty(STDERR_FILENO) == 1}, &StopSignal);
    if (StopSignal != 0) {
        // With RememberStop still in place, raise would merely store the number again and return.
        std::signal(StopSignal, SIG_DFL);
        std::raise(StopSignal);
    }
    return status;
}
