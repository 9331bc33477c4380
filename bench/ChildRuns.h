#pragma once

// Every process a benchmark starts, started one way: posix_spawn, which runs the new program
// without first copying the one that starts it. A fork of a process that holds a large text
// copies its page tables and, until the exec, makes every page it writes a copy; a program run
// so, `tr` or a run of the benchmark itself, would be timed slower than a shell runs it.
//
// Runs of this benchmark program in a child process of its own, so that each run's peak memory
// and heap are its own: the child prints "name value" lines, the parent gathers them. A child
// that does not end with 0 (a crash, a failed check) or leaves out a value is a wrong result.
// The references (FileReferences.h) run in the small helper program the same way.

#include "FigureTable.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern char** environ;

using Values = std::map<std::string, double>;
using Series = std::map<std::string, std::vector<double>>;

struct ChildRun {
    Values values;
    bool ended = false; // exited with 0
    std::string how;    // how it ended otherwise
};

// One "name value" line for the parent.
inline void Report(const char* name, double value) {
    std::printf("%s %.9g\n", name, value);
    std::fflush(stdout);
}

// Where a spawned program's standard input comes from and its output goes: a file named, or
// (for the output, when empty) a pipe to the parent.
struct Redirection {
    std::string input;  // empty: the parent's
    std::string output; // empty: the pipe
    std::string error;  // empty: the parent's
};

// The program at `path` with `arguments` (its name first), its output gathered from the pipe
// unless it goes to a file; nothing but the spawn and the wait between the two clocks, as
// a shell's `time` sees it. `seconds` gets that time.
inline ChildRun RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                           const Redirection& redirection = {}, double* seconds = nullptr) {
    ChildRun run;
    int output[2] = {-1, -1};
    if (path.empty() || (redirection.output.empty() && ::pipe2(output, O_CLOEXEC) != 0)) {
        run.how = "could not be started";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!redirection.input.empty())
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, redirection.input.c_str(),
                                         O_RDONLY, 0);
    if (redirection.output.empty())
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, redirection.output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!redirection.error.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, redirection.error.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const double start = Now();
    const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output[1] >= 0) ::close(output[1]);
    std::string answer;
    char buffer[4096];
    ssize_t got = 0;
    while (spawned == 0 && output[0] >= 0 && (got = ::read(output[0], buffer, sizeof buffer)) > 0)
        answer.append(buffer, static_cast<std::size_t>(got));
    if (output[0] >= 0) ::close(output[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child) {
        run.how = "could not be started";
        return run;
    }
    if (seconds) *seconds = Now() - start;
    std::size_t from = 0;
    while (from < answer.size()) {
        std::size_t to = answer.find('\n', from);
        if (to == std::string::npos) to = answer.size();
        char name[64];
        double value = 0;
        if (std::sscanf(answer.substr(from, to - from).c_str(), "%63s %lf", name, &value) == 2)
            run.values[name] = value;
        from = to + 1;
    }
    run.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (WIFSIGNALED(status))
        run.how = std::string("was killed by ") + ::strsignal(WTERMSIG(status));
    else if (!run.ended)
        run.how = "ended with " + std::to_string(WEXITSTATUS(status));
    return run;
}

inline std::string SelfPath() {
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    self.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return self;
}

inline ChildRun RunSelf(const std::vector<std::string>& arguments) {
    const std::string self = SelfPath();
    std::vector<std::string> argv{self};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgram(self, argv);
}

// Runs the child with `arguments` and adds each of `names` to its series. A child that did not
// end well or left out one of them is noted as a fault named after `what`; returns whether all
// went right.
inline bool GatherRun(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& names, Series& series, Faults& faults,
                      const std::string& what) {
    const ChildRun run = RunSelf(arguments);
    if (!run.ended) {
        faults.Note(what + ": the run " + run.how);
        return false;
    }
    for (const std::string& name : names)
        if (run.values.count(name) == 0) {
            faults.Note(what + ": the run gave no value for " + name);
            return false;
        }
    for (const std::string& name : names)
        series[name].push_back(run.values.at(name));
    return true;
}
