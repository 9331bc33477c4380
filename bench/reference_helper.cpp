// The references the benchmarks measure the program against, each run in this small program of
// its own, spawned afresh for every run: what it does is timed here, in a process that holds
// nothing but what the reference itself needs, as a user's own run of it would.
//
//   reference_helper read FILE               read() of FILE into fresh memory
//   reference_helper memcpy FILE             memcpy of FILE's bytes into memory already touched
//   reference_helper table FILE OUT          the seven letters' pairs as a 256-entry table over
//                                            FILE's bytes in memory; the result goes to OUT,
//                                            untimed
//   reference_helper tr FILE OUT             LC_ALL=C tr with the seven letters' bytes,
//                                            FILE to the new file OUT, from its spawn to its
//                                            end
//   reference_helper write-new FROM TO       write()+fsync of FROM's bytes into the new file TO
//   reference_helper replace FROM TO         the safe replacement of TO by FROM's bytes
//   reference_helper ready BYTES             memory for a write of BYTES touched and given
//                                            back (see ReadyForWrite), untimed
//   reference_helper peak-of PROGRAM ARG...  PROGRAM run with its ARGs (output to /dev/null),
//                                            timed, with its peak memory: a child spawned
//                                            straight from a benchmark would count the
//                                            benchmark's own peak as its own, since the kernel
//                                            keeps the peak of the memory it had before its exec
//
// Each prints "seconds S" (and "peak B", this process's VmHWM) and ends with 0; a short read, a
// failed write or a tr that did not end well ends it with 1.

#include "FileReferences.h"
#include "ProcessMemory.h"
#include "SevenLetters.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

int Timed(double seconds) {
    Report("seconds", seconds);
    Report("peak", static_cast<double>(PeakBytes()));
    return 0;
}

// The table is made from the letters written out in SevenLetters.h, not from the program's.
void TableConvert(const std::string& in, std::string& out) {
    std::array<unsigned char, 256> map{};
    for (int b = 0; b < 256; ++b)
        map[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    for (std::size_t i = 0; i < DosLetters.size(); ++i)
        map[static_cast<unsigned char>(DosLetters[i])] = static_cast<unsigned char>(WinLetters[i]);
    const auto* source = reinterpret_cast<const unsigned char*>(in.data());
    auto* target = reinterpret_cast<unsigned char*>(out.data());
    for (std::size_t i = 0; i < in.size(); ++i)
        target[i] = map[source[i]];
}

int Reference(const std::string& kind, const std::string& file, const std::string& other) {
    if (kind == "ready") {
        TouchAndGiveBack(std::strtoull(file.c_str(), nullptr, 10));
        return 0;
    }
    if (kind == "tr") {
        const std::optional<double> seconds = RunTr(file, other);
        return seconds ? Timed(*seconds) : 1;
    }
    if (kind == "read") {
        struct stat info {};
        if (::stat(file.c_str(), &info) != 0) return 1;
        const auto bytes = static_cast<std::size_t>(info.st_size);
        double seconds = 0;
        const std::size_t got = ReadFresh(file, bytes, seconds);
        return got == bytes ? Timed(seconds) : 1;
    }
    const std::string text = ReadWhole(file);
    if (kind == "memcpy" || kind == "table") {
        // Touched before the clock starts: what is timed is the pass over the bytes.
        std::string target(text.size(), '\1');
        const double start = Now();
        if (kind == "memcpy")
            std::memcpy(target.data(), text.data(), text.size());
        else
            TableConvert(text, target);
        const double seconds = Now() - start;
        if (kind == "table") std::remove(other.c_str());
        if (kind == "table" && !WriteNewSynced(other, target)) return 1;
        return Timed(seconds);
    }
    if (kind == "write-new" || kind == "replace") {
        if (kind == "write-new") std::remove(other.c_str());
        ReadyForWrite(text.size());
        const double start = Now();
        const bool written =
            kind == "write-new" ? WriteNewSynced(other, text) : ReplaceSafely(other, text);
        const double seconds = Now() - start;
        return written ? Timed(seconds) : 1;
    }
    return 2;
}

// Runs argv[0] with the rest and reports its time and ru_maxrss, which counts this small
// process's memory at the spawn, not the benchmark's; ends with 0 only when it did.
int PeakOf(char** argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const double start = Now();
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    if (spawned != 0 || ::wait4(child, &status, 0, &usage) != child) {
        std::fprintf(stderr, "reference_helper: %s could not be started\n", argv[0]);
        return 1;
    }
    const double seconds = Now() - start;
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "reference_helper: %s was killed by %s\n", argv[0],
                     ::strsignal(WTERMSIG(status)));
        return 1;
    }
    Report("seconds", seconds);
    Report("peak", static_cast<double>(usage.ru_maxrss) * 1024);
    return WEXITSTATUS(status);
}

} // namespace

int main(int argc, char** argv) {
    // Before the locale below: the program runs in the benchmark's environment.
    if (argc >= 3 && std::strcmp(argv[1], "peak-of") == 0) return PeakOf(argv + 2);
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: reference_helper KIND FILE [OTHER]\n");
        return 2;
    }
    // As a shell user would run tr on bytes: no locale's multibyte rules.
    ::setenv("LC_ALL", "C", 1);
    return Reference(argv[1], argv[2], argc == 4 ? argv[3] : "");
}
