#pragma once

// The built program (ZW_PROGRAM) started as a shell starts it, with no display in its
// environment: its arguments as bytes, its standard streams on the files, pipes or terminal a
// test gives, and what it wrote gathered until it ends. Waits on events only (output, the end of
// the process); a program that does not end is killed at a bound that only a hang reaches.

#include "InChild.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef ZW_PROGRAM
#error "ZW_PROGRAM names the built program"
#endif

extern char** environ;

struct ProgramStart {
    std::string program = ZW_PROGRAM;   // or a reference tool, found on PATH
    std::vector<std::string> arguments; // after the program's name
    std::string folder;                 // its working folder; empty: the test's
    std::string inputPath;              // opened in the child as standard input; else `input`
    int input = -1;                     // standard input; -1: /dev/null
    bool pipeInput = false;             // standard input a pipe fed with pipedInput
    std::string pipedInput;
    int output = -1; // standard output; -1: a pipe gathered in ProgramEnd::out
    int errors = -1; // standard error; -1: a pipe gathered in ProgramEnd::err
    rlim_t addressSpace = RLIM_INFINITY;
    int hangBoundMs = ChildHangBoundMs;
};

// The program called with arguments in folder, its streams as a test's run leaves them.
inline ProgramStart InFolder(const std::string& folder, std::vector<std::string> arguments) {
    ProgramStart start;
    start.arguments = std::move(arguments);
    start.folder = folder;
    return start;
}

struct ProgramEnd {
    bool hung = false;
    int exitCode = -1; // -1: ended by a signal
    int signal = 0;    // the signal that ended it
    std::string out, err;

    // For failure messages.
    std::string Described() const {
        const std::string how = hung            ? "hung"
                                : exitCode >= 0 ? "exit " + std::to_string(exitCode)
                                                : "signal " + std::to_string(signal);
        return how + "; stderr: " + err.substr(0, 2000);
    }
};

// What a user's session hands on, without a display: a program that reached for a window
// system would fail here.
inline std::vector<std::string> EnvironmentWithoutDisplay() {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM" &&
            name != "XDG_SESSION_TYPE")
            variables.push_back(variable);
    }
    return variables;
}

class RunningProgram {
public:
    explicit RunningProgram(const ProgramStart& start)
        : deadline_(start.hangBoundMs), input_(start.pipedInput) {
        int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1}, inPipe[2] = {-1, -1};
        if ((start.output < 0 && ::pipe2(outPipe, O_CLOEXEC) != 0) ||
            (start.errors < 0 && ::pipe2(errPipe, O_CLOEXEC) != 0) ||
            (start.pipeInput && ::pipe2(inPipe, O_CLOEXEC) != 0))
            return;
        std::vector<std::string> words{start.program};
        words.insert(words.end(), start.arguments.begin(), start.arguments.end());
        std::vector<char*> argv, envp;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables = EnvironmentWithoutDisplay();
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        const int in = start.pipeInput ? inPipe[0] : start.input;
        const int out = start.output >= 0 ? start.output : outPipe[1];
        const int err = start.errors >= 0 ? start.errors : errPipe[1];

        pid_ = ::fork();
        if (pid_ == 0) Exec(start, in, out, err, argv.data(), envp.data());
        for (int end : {outPipe[1], errPipe[1], inPipe[0]})
            if (end >= 0) ::close(end);
        out_ = outPipe[0];
        err_ = errPipe[0];
        in_ = inPipe[1];
        if (pid_ < 0) return;
        pidFd_ = int(::syscall(SYS_pidfd_open, pid_, 0));
        if (in_ >= 0) ::fcntl(in_, F_SETFL, O_NONBLOCK);
        if (in_ >= 0 && input_.empty()) Close(in_);
    }

    ~RunningProgram() {
        for (int* fd : {&out_, &err_, &in_})
            Close(*fd);
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            Reap();
        }
        Close(pidFd_);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return pid_ > 0 && pidFd_ >= 0; }
    pid_t Pid() const { return pid_; }
    const std::string& ErrorsSoFar() const { return end_.err; }

    // Until standard output or error holds text (true), or the program ended or hung without it.
    bool WaitForOutput(const std::string& text) { return WaitFor(end_.out, text); }
    bool WaitForErrors(const std::string& text) { return WaitFor(end_.err, text); }

    // Until the program ends and its pipes are read to their end.
    ProgramEnd Finish() {
        if (!Started()) return end_;
        while (Step()) {
        }
        if (!reaped_) {
            end_.hung = !ended_;
            if (!ended_) ::kill(pid_, SIGKILL);
            Reap();
        }
        return end_;
    }

private:
    [[noreturn]] static void Exec(const ProgramStart& start, int in, int out, int err,
                                  char* const* argv, char* const* envp) {
        // As a shell leaves them: no signal ignored or blocked that the test's own runner set.
        for (int signal = 1; signal < NSIG; ++signal)
            ::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (start.addressSpace != RLIM_INFINITY) {
            const rlimit limit{start.addressSpace, start.addressSpace};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
        }
        if (!start.folder.empty() && ::chdir(start.folder.c_str()) != 0) ::_exit(126);
        if (!start.inputPath.empty() && (in = ::open(start.inputPath.c_str(), O_RDONLY)) < 0)
            ::_exit(126);
        if (in < 0) in = ::open("/dev/null", O_RDONLY);
        if (::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
            ::dup2(err, STDERR_FILENO) < 0)
            ::_exit(126);
        ::close_range(3, ~0U, 0);
        ::execvpe(argv[0], argv, envp);
        ::_exit(127);
    }

    bool WaitFor(const std::string& written, const std::string& text) {
        while (written.find(text) == std::string::npos)
            if (!Step()) return written.find(text) != std::string::npos;
        return true;
    }

    static void Close(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    // One wait for an event and what it brings; false once there is nothing more to wait for.
    bool Step() {
        if (!Started()) return false;
        if (ended_ && out_ < 0 && err_ < 0) return false;
        pollfd watched[4];
        nfds_t count = 0;
        const auto watch = [&](int fd, short events) {
            if (fd >= 0) watched[count++] = {fd, events, 0};
        };
        watch(out_, POLLIN);
        watch(err_, POLLIN);
        watch(in_, POLLOUT);
        if (!ended_) watch(pidFd_, POLLIN);
        const int ready = ::poll(watched, count, int(deadline_.remainingTime()));
        if (ready < 0 && errno == EINTR) return true;
        if (ready <= 0) return false; // the hang bound
        for (nfds_t i = 0; i < count; ++i) {
            if (watched[i].revents == 0) continue;
            const int fd = watched[i].fd;
            if (fd == pidFd_) ended_ = true;
            if (fd == out_) Drain(out_, end_.out);
            if (fd == err_) Drain(err_, end_.err);
            if (fd == in_) Feed();
        }
        return true;
    }

    static void Drain(int& fd, std::string& into) {
        char buffer[65536];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            into.append(buffer, std::size_t(got));
        else if (got == 0 || errno != EINTR)
            Close(fd);
    }

    void Feed() {
        const std::size_t size = std::min<std::size_t>(input_.size() - fed_, 1 << 16);
        const ssize_t written = ::write(in_, input_.data() + fed_, size);
        if (written > 0) fed_ += std::size_t(written);
        // A reader that went away ends the feed (the test ignores SIGPIPE, see IgnoreSigpipe).
        if ((written < 0 && errno != EAGAIN && errno != EINTR) || fed_ == input_.size()) Close(in_);
    }

    void Reap() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        if (WIFEXITED(status)) end_.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) end_.signal = WTERMSIG(status);
    }

    QDeadlineTimer deadline_;
    std::string input_;
    std::size_t fed_ = 0;
    pid_t pid_ = -1;
    int pidFd_ = -1, out_ = -1, err_ = -1, in_ = -1;
    bool ended_ = false, reaped_ = false;
    ProgramEnd end_;
};

inline ProgramEnd RunProgram(const ProgramStart& start) {
    RunningProgram program(start);
    if (!program.Started()) return {};
    return program.Finish();
}

// A test that feeds a program's standard input must see a reader that went away as EPIPE, not
// die of it.
inline void IgnoreSigpipe() {
    std::signal(SIGPIPE, SIG_IGN);
}
