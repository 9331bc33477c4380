#include "StreamFilter.h"

#include "BatchMessages.h"

#include <cerrno>
#include <memory>
#include <new>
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
    }
    return nullptr;
}

} // namespace

FileOutcome FilterStream(int in, int out, BatchMode mode, const volatile std::sig_atomic_t* stop) {
    const std::unique_ptr<char[]> piece(new (std::nothrow) char[PieceBytes]);
    if (!piece) return FileOutcome::LeftAlone(Msg::NoMemoryForFile);
    FileOutcome outcome;
    for (;;) {
        if (*stop) return FileOutcome::LeftAlone(Msg::Interrupted);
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
