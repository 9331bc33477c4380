#include "batch_bench_ways.h"

#include "ChildRuns.h"
#include "FileReferences.h"

#include <cstdlib>

namespace {

// The seven pairs as tr takes them, octal, written as a user types them.
const std::string TrDos = R"('\204\224\201\341\216\231\232')";
const std::string TrWin = R"('\344\366\374\337\304\326\334')";
// The same bytes raw, for tr's and sed's arguments spawned without a shell.
const std::string RawDos = "\x84\x94\x81\xE1\x8E\x99\x9A";
const std::string RawWin = "\xE4\xF6\xFC\xDF\xC4\xD6\xDC";

// The shell loops, over the names given after the script; the first failure ends them with 1.
const std::string TrMvLoop = "for f in \"$@\"; do tr " + TrDos + " " + TrWin +
                             " <\"$f\" >\"$f.tmp\" && mv \"$f.tmp\" \"$f\" || exit 1; done";
const std::string TrSyncMvLoop = "for f in \"$@\"; do tr " + TrDos + " " + TrWin +
                                 " <\"$f\" >\"$f.tmp\" && sync \"$f.tmp\" && mv \"$f.tmp\" \"$f\""
                                 " || exit 1; done";
// `cat in | COMMAND | cat >out`, failing when any of the three fails.
const std::string ThroughPipes =
    "set -o pipefail; in=$1 out=$2; shift 2; cat -- \"$in\" | \"$@\" | cat >\"$out\"";

// A byte locale for the shell tools, as their users set it for such bytes.
const std::vector<std::string> InByteLocale = {"/usr/bin/env", "LC_ALL=C"};

std::string FirstLine(const std::string& path) {
    const std::string said = ReadWhole(path);
    return said.substr(0, said.find('\n'));
}

// `run` gets what the child reported.
Timed Run(const std::vector<std::string>& argv, const Redirection& redirection, bool program,
          const std::string& what, Faults& faults, ChildRun* reported = nullptr) {
    Timed timed;
    double seconds = 0;
    const ChildRun run = RunProgram(argv.front(), argv, redirection, &seconds);
    if (reported) *reported = run;
    const std::string said = FirstLine(redirection.error);
    if (!run.ended) {
        faults.Note(what + ": the run " + run.how + (said.empty() ? "" : ": " + said));
        return timed;
    }
    // With -q the program names only failures, and then it may not end with 0.
    if (program && !said.empty()) {
        faults.Note(what + ": ended with 0 but said \"" + said + "\"");
        return timed;
    }
    timed.seconds = seconds;
    return timed;
}

std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

} // namespace

std::string ProgramUnderTest() {
    const char* standIn = std::getenv("ZW_BENCH_PROGRAM");
    return standIn != nullptr && *standIn != '\0' ? standIn : ZW_PROGRAM;
}

std::string WayName(Way way) {
    switch (way) {
    case Way::Program:
        return "zeichwandel --dos-nach-windows -q";
    case Way::TrMv:
        return "tr + tmp + mv (bash loop)";
    case Way::TrSyncMv:
        return "tr + tmp + sync + mv (bash loop)";
    case Way::SedInPlace:
        return "sed -i 'y/…/…/'";
    }
    return {};
}

Timed ConvertInPlace(Way way, const std::vector<std::string>& paths, const std::string& errorLog,
                     const std::string& what, Faults& faults) {
    std::vector<std::string> argv;
    switch (way) {
    case Way::Program:
        argv = {ProgramUnderTest(), "--dos-nach-windows", "-q", "--"};
        break;
    case Way::TrMv:
        argv = Joined(InByteLocale, {"/bin/bash", "-c", TrMvLoop, "bash"});
        break;
    case Way::TrSyncMv:
        argv = Joined(InByteLocale, {"/bin/bash", "-c", TrSyncMvLoop, "bash"});
        break;
    case Way::SedInPlace:
        argv = Joined(InByteLocale, {"sed", "-i", "y/" + RawDos + "/" + RawWin + "/", "--"});
        break;
    }
    return Run(Joined(argv, paths), {"", "", errorLog}, way == Way::Program, what, faults);
}

Timed ProgramWithPeak(const std::vector<std::string>& paths, const std::string& errorLog,
                      const std::string& what, Faults& faults) {
    const std::vector<std::string> argv =
        Joined({ReferenceHelper(), "peak-of", ProgramUnderTest(), "--dos-nach-windows", "-q", "--"},
               paths);
    ChildRun run;
    if (!Run(argv, {"", "", errorLog}, true, what, faults, &run).seconds) return {};
    if (!run.values.count("seconds") || !run.values.count("peak")) {
        faults.Note(what + ": the helper gave no time or peak");
        return {};
    }
    return {run.values.at("seconds"), run.values.at("peak")};
}

Timed Filter(bool program, bool pipes, const std::string& in, const std::string& out,
             const std::string& errorLog, const std::string& what, Faults& faults) {
    std::remove(out.c_str()); // a new file, as a user's first run makes it
    const std::vector<std::string> filter =
        program ? std::vector<std::string>{ProgramUnderTest(), "--dos-nach-windows", "-q", "-"}
                : std::vector<std::string>{"/usr/bin/tr", RawDos, RawWin};
    if (!pipes) return Run(filter, {in, out, errorLog}, program, what, faults);
    return Run(Joined({"/bin/bash", "-c", ThroughPipes, "bash", in, out}, filter),
               {"", "", errorLog}, program, what, faults);
}
