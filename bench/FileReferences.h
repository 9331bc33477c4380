#pragma once

// What the machine itself does with a file, to measure the program against: read() into fresh
// memory, write()+fsync of a new file, the safe replacement of an existing file (a temporary
// file beside it with the file's mode, fsync, rename, fsync of the folder), memcpy, a 256-entry
// table and `tr` with the seven letters' bytes, file to file. Each runs in the small helper
// program beside the benchmarks (reference_helper), spawned as a shell would start it, never in
// or forked from a process that holds the text (RunReference). Also the checks of what a run
// left on the disk, and the memory readied for a timed write.

#include "ChildRuns.h"
#include "SevenLetters.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The helper program that runs the references, beside the benchmark's own program.
inline std::string ReferenceHelper() {
    const std::string self = SelfPath();
    const std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string()
                                      : self.substr(0, slash + 1) + "reference_helper";
}

// A file descriptor closed when it goes.
class OpenFile {
public:
    OpenFile(const std::string& path, int flags, mode_t mode = 0644)
        : fd_(::open(path.c_str(), flags | O_CLOEXEC, mode)) {}
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() { Close(); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Fd() const { return fd_; }
    bool Close() {
        const bool closed = fd_ < 0 || ::close(fd_) == 0;
        fd_ = -1;
        return closed;
    }

private:
    int fd_;
};

inline bool WriteFully(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

inline std::string ReadWhole(const std::string& path) {
    std::string bytes;
    const OpenFile file(path, O_RDONLY);
    struct stat info {};
    if (file.Fd() < 0 || ::fstat(file.Fd(), &info) != 0) return bytes;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(file.Fd(), bytes.data() + filled, bytes.size() - filled);
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

// What any program that reads the file does: read() into memory it has just asked for, fresh
// pages every time. Returns the bytes read and, in seconds, the time from asking for the memory
// to the last read: giving the memory back afterwards is the reader's end, not its read.
inline std::size_t ReadFresh(const std::string& path, std::size_t size, double& seconds) {
    const auto start = std::chrono::steady_clock::now();
    void* memory =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return 0;
    std::size_t filled = 0;
    {
        const OpenFile file(path, O_RDONLY);
        while (file.Fd() >= 0 && filled < size) {
            const ssize_t got =
                ::read(file.Fd(), static_cast<char*>(memory) + filled, size - filled);
            if (got <= 0) break;
            filled += static_cast<std::size_t>(got);
        }
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::munmap(memory, size);
    return filled;
}

// write() of a file that does not exist yet, and fsync: the least a save can do.
inline bool WriteNewSynced(const std::string& path, std::string_view bytes) {
    OpenFile file(path, O_WRONLY | O_CREAT | O_EXCL);
    return file.Fd() >= 0 && WriteFully(file.Fd(), bytes) && ::fsync(file.Fd()) == 0 &&
           file.Close();
}

// The same work as a save over an existing file that never leaves it damaged: the bytes into a
// temporary file in the same folder, which gets the file's mode (mkostemp makes it private),
// fsync, rename over the file, fsync of the folder.
inline bool ReplaceSafely(const std::string& path, std::string_view bytes) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    struct stat old {};
    if (::stat(path.c_str(), &old) != 0) return false;
    std::string temporary = folder + "/.replace-XXXXXX";
    OpenFile file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.Fd() < 0) return false;
    const bool written = WriteFully(file.Fd(), bytes) && ::fsync(file.Fd()) == 0 &&
                         ::fchmod(file.Fd(), old.st_mode & 07777) == 0 && file.Close();
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    const OpenFile directory(folder, O_RDONLY | O_DIRECTORY);
    return directory.Fd() >= 0 && ::fsync(directory.Fd()) == 0;
}

// Memory for a write of `bytes` (and a quarter more for the file system's own) touched and given
// back at once; see ReadyForWrite.
inline void TouchAndGiveBack(std::size_t bytes) {
    const std::size_t size = bytes + bytes / 4 + (std::size_t{16} << 20);
    void* memory =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    // In large pages, the blocks the host takes back and the page cache takes from.
    ::madvise(memory, size, MADV_HUGEPAGE);
    for (std::size_t at = 0; at < size; at += 4096)
        static_cast<volatile char*>(memory)[at] = 1;
    ::munmap(memory, size);
}

// Readies the machine for a timed write of `bytes`: what other programs left unwritten goes to
// the disk first (nothing is dropped from the page cache), then memory of that size (and a
// quarter more for the file system's own) is touched and given back at once, by a short-lived
// helper process (TouchAndGiveBack) so that this process's peak memory stays its own. On a
// virtual machine whose host takes back the memory the guest leaves free for a few seconds (free
// page reporting of virtio-balloon), the first write into such memory waits for the host to give it
// back: 0.8-1.3 s for 256 MiB written into the page cache instead of 0.1 s. Which of the saves
// compared meets such memory depends on what the one before it freed; readied so, every one meets
// memory as on a machine of its own.
inline void ReadyForWrite(std::size_t bytes) {
    ::sync();
    (void)RunProgram(ReferenceHelper(), {"reference_helper", "ready", std::to_string(bytes)});
}

// A plain copy, synced, so that no write-back of it runs into the figures measured next.
inline bool CopySynced(const std::string& from, const std::string& to) {
    const OpenFile in(from, O_RDONLY);
    OpenFile out(to, O_WRONLY | O_CREAT | O_TRUNC);
    if (in.Fd() < 0 || out.Fd() < 0) return false;
    std::vector<char> buffer(std::size_t{4} << 20);
    ssize_t got = 0;
    while ((got = ::read(in.Fd(), buffer.data(), buffer.size())) > 0)
        if (!WriteFully(out.Fd(), {buffer.data(), static_cast<std::size_t>(got)})) return false;
    return got == 0 && ::fsync(out.Fd()) == 0 && out.Close();
}

// Whether the file holds exactly `bytes`, read piece by piece.
inline bool FileHolds(const std::string& path, std::string_view bytes) {
    const OpenFile file(path, O_RDONLY);
    if (file.Fd() < 0) return false;
    std::vector<char> buffer(std::size_t{4} << 20);
    std::size_t at = 0;
    ssize_t got = 0;
    while ((got = ::read(file.Fd(), buffer.data(), buffer.size())) > 0) {
        const auto length = static_cast<std::size_t>(got);
        if (at + length > bytes.size() || std::memcmp(buffer.data(), bytes.data() + at, length))
            return false;
        at += length;
    }
    return got == 0 && at == bytes.size();
}

// Whether two files hold the same bytes.
inline bool SameFiles(const std::string& first, const std::string& second) {
    return FileHolds(first, ReadWhole(second));
}

// The seven letters as `tr` takes them: octal escapes, so that no byte is read as one of its own.
inline std::string TrSet(std::string_view bytes) {
    std::string set;
    for (const char byte : bytes) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned char>(byte));
        set += escape;
    }
    return set;
}

// `tr` with the byte pairs of the seven letters, file to file, as a shell runs it (no fsync):
// `tr DOS WIN <from >to` (the helper runs it with LC_ALL=C), into a new file, as a user's first
// run makes it: truncating the last run's output would give its pages back to the kernel inside
// the time, a tenth of a second at 256 MiB. Returns its time from the spawn to its end, as
// `time` sees it.
inline std::optional<double> RunTr(const std::string& from, const std::string& to) {
    std::remove(to.c_str());
    double seconds = 0;
    const ChildRun run = RunProgram("/usr/bin/tr", {"tr", TrSet(DosLetters), TrSet(WinLetters)},
                                    {from, to, {}}, &seconds);
    if (!run.ended) return std::nullopt;
    return seconds;
}

// One reference in a fresh helper process: `arguments` name it and its files (see
// reference_helper.cpp). Returns the seconds it reports; nothing, and `problem` says why, when it
// did not run as it must (a short read, a failed write, tr not there).
inline std::optional<double> TimeReference(const std::vector<std::string>& arguments,
                                           std::string& problem) {
    std::vector<std::string> argv{"reference_helper"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ChildRun run = RunProgram(ReferenceHelper(), argv);
    if (run.ended && run.values.count("seconds")) return run.values.at("seconds");
    problem = "the reference " + arguments.front() + " " + (run.ended ? "gave no time" : run.how);
    return std::nullopt;
}

// The same, a failure noted as a fault named after `what`.
inline std::optional<double> RunReference(const std::vector<std::string>& arguments, Faults& faults,
                                          const std::string& what) {
    std::string problem;
    const std::optional<double> seconds = TimeReference(arguments, problem);
    if (!seconds) faults.Note(what + ": " + problem);
    return seconds;
}

// Adds one run of the reference to `series` under its name (the first argument).
inline void AddReference(Series& series, const std::vector<std::string>& arguments, Faults& faults,
                         const std::string& what) {
    if (const std::optional<double> seconds = RunReference(arguments, faults, what))
        series[arguments.front()].push_back(*seconds);
}
