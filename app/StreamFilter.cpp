#include "StreamFilter.h"

#include "BatchMessages.h"

#include <cerrno>
#include <memory>
#include <new>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Large enough that the system calls cost little next to the conversion, small enough to stay in
// the processor's cache between the read, the conversion and the write.
constexpr std::size_t PieceBytes = std::size_t{256} << 10;

// Writes all of bytes; an error, or a stop while nothing could be written, ends it.
const char* WriteAll(int out, const char* bytes, std::size_t size,
                     const volatile std::sig_atomic_t* stop) {
    while (size > 0) {
        const ssize_t written = ::write(out, bytes, size);
        if (written < 0) {
            if (errno == EINTR && !*stop) continue;
            if (errno == EINTR) return Msg::Interrupted;
            return errno == EPIPE ? Msg::OutputClosed : Msg::OutputNotWritable;
        }
        bytes += written;
        size -= std::size_t(written);
        // A reader that takes its time lets a stop end a long write between its parts.
        if (size > 0 && *stop) return Msg::Interrupted;
    }
    return nullptr;
}

// Waits until in has something to read, or a signal comes; false once *stop is set. The signals
// are blocked but while waiting, so one that comes just before the wait is not lost: it ends the
// wait at once. A read then finds its bytes and does not block.
bool WaitForInput(int in, const volatile std::sig_atomic_t* stop) {
    sigset_t signals, before;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals, signal);
    ::pthread_sigmask(SIG_BLOCK, &signals, &before);
    pollfd wanted{in, POLLIN, 0};
    while (!*stop && ::ppoll(&wanted, 1, nullptr, &before) < 0 && errno == EINTR) {
    }
    const bool go = !*stop;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return go;
}

// A regular file never keeps a read waiting.
bool MayWait(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
}

} // namespace

FileOutcome FilterStream(int in, int out, BatchMode mode, const volatile std::sig_atomic_t* stop) {
    const std::unique_ptr<char[]> piece(new (std::nothrow) char[PieceBytes]);
    if (!piece) return FileOutcome::LeftAlone(Msg::NoMemoryForFile);
    const bool mayWait = MayWait(in);
    FileOutcome outcome;
    for (;;) {
        if (*stop || (mayWait && !WaitForInput(in, stop)))
            return FileOutcome::LeftAlone(Msg::Interrupted);
        const ssize_t got = ::read(in, piece.get(), PieceBytes);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return FileOutcome::LeftAlone(Msg::InputNotReadable);
        if (got == 0) break;
        const auto size = std::size_t(got);
        if (mode == BatchMode::Probe) {
            const UmlautCounts counts = CountUmlauts({piece.get(), size});
            outcome.counts.dos += counts.dos;
            outcome.counts.windows += counts.windows;
            continue;
        }
        outcome.letters += mode == BatchMode::DosToWindows
                               ? DosUmlautsToWinInPlace(piece.get(), size)
                               : WinUmlautsToDosInPlace(piece.get(), size);
        if (const char* why = WriteAll(out, piece.get(), size, stop))
            return FileOutcome::LeftAlone(why);
    }
    if (mode == BatchMode::Probe)
        outcome.kind = FileOutcome::Probed;
    else if (outcome.letters > 0)
        outcome.kind = FileOutcome::Converted;
    return outcome;
}
