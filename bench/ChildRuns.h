#pragma once

// Runs of this benchmark program in a child process of its own, so that each run's peak memory
// and heap are its own: the child prints "name value" lines, the parent gathers them. A child
// that does not end with 0 (a crash, a failed check) or leaves out a value is a wrong result.

#include "FigureTable.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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

inline ChildRun RunSelf(const std::vector<std::string>& arguments) {
    ChildRun run;
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    self.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    int output[2];
    if (self.empty() || ::pipe(output) != 0) {
        run.how = "could not be started";
        return run;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        std::vector<char*> argv{self.data()};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(self.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(output[1]);
    std::string answer;
    char buffer[4096];
    ssize_t got = 0;
    while (child > 0 && (got = ::read(output[0], buffer, sizeof buffer)) > 0)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(output[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        run.how = "could not be started";
        return run;
    }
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
