#include "WholeFile.h"

#include "Exception.h"
#include "FileDescriptor.h"
#include "FileNames.h"
#include "LineStartsBehindRead.h"
#include "Messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <span>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Reading a whole file, for the text pane; saving one is in WholeFileSave.cpp.

namespace {

[[noreturn]] void ThrowCannotOpen(const QString& path) {
    throw Exception(Msg::CannotOpen(path));
}

[[noreturn]] void ThrowOverCapacity() {
    throw Exception(Msg::OverCapacity);
}

} // namespace

bool FileExists(const QString& path) {
    struct stat st;
    return !path.isEmpty() && ::stat(FileNameBytes(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// A file that turns out larger than its size said is read on in steps of at least this much.
constexpr std::size_t SmallestReadGrowth = 64 * 1024;

// Reads the whole file into bytes, which offers room to read into (Room) and counts what was
// read (Fill). The size is only a hint (the file may grow, or report 0 like files under /proc):
// this reads until the end, but never more than one byte past the capacity.
template <typename Bytes> void ReadAll(const QString& path, std::size_t capacity, Bytes& bytes) {
    const std::string native = FileNameBytes(path);
    // Opening a FIFO would wake a writer waiting for a reader, opening a device may act on it:
    // anything but a regular file is refused by its name alone.
    struct stat st;
    if (native.empty() || ::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        ThrowCannotOpen(path);
    // O_NONBLOCK: should the name have become a FIFO meanwhile, we do not wait for a writer.
    const UniqueFd fd(::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) ThrowCannotOpen(path);
    // Readers share the file; a writer's exclusive lock keeps us out until it is done. A file
    // system without locks is read unlocked rather than refused.
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) ThrowCannotOpen(path);
    if (std::uintmax_t(st.st_size) > capacity) ThrowOverCapacity();

    const std::size_t limit = capacity < SIZE_MAX ? capacity + 1 : capacity;
    bytes.Reserve(std::min<std::size_t>(std::size_t(st.st_size) + 1, limit));
    for (;;) {
        std::span<char> room = bytes.Room();
        if (room.empty()) {
            if (bytes.size() == limit) break;
            bytes.Reserve(
                std::min(limit, std::max<std::size_t>(bytes.size() * 2, SmallestReadGrowth)) -
                bytes.size());
            room = bytes.Room();
        }
        const std::size_t wanted = std::min({room.size(), limit - bytes.size(), ReadPieceBytes});
        const ssize_t got = ::read(fd.get(), room.data(), wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ThrowCannotOpen(path);
        if (got == 0) break;
        bytes.Fill(std::size_t(got));
    }
    if (bytes.size() > capacity) ThrowOverCapacity();
}

// A buffer read into whose line starts are found right behind the reading. The buffer is
// reserved once for the size the file says it has; should it have to grow (and move), the
// search is given up and the whole text indexed after the read.
class IndexedBytes {
public:
    std::size_t size() const { return bytes_.size(); }
    void Reserve(std::size_t room) {
        if (lines_)
            lines_->Abandon();
        else
            lines_.emplace(room);
        bytes_.Reserve(room);
    }
    std::span<char> Room() { return bytes_.Room(); }
    void Fill(std::size_t count) {
        bytes_.Fill(count);
        lines_->Arrived(bytes_.Whole().data(), bytes_.size());
    }
    NormalizedText Take() {
        std::optional<CrLfLineStarts> found = lines_->Finish();
        lines_.reset();
        if (!found) return NormalizeLineBreaks(std::move(bytes_));
        return NormalizeLineBreaks(std::move(bytes_), std::move(*found));
    }

private:
    GapBuffer<char> bytes_;
    // Declared after the bytes, so that its thread has ended before they go.
    std::optional<LineStartsBehindRead> lines_;
};

} // namespace

GapBuffer<char> ReadFileBuffer(const QString& path, std::size_t capacity) {
    GapBuffer<char> bytes;
    ReadAll(path, capacity, bytes);
    return bytes;
}

NormalizedText ReadFileText(const QString& path, std::size_t capacity) {
    IndexedBytes bytes;
    ReadAll(path, capacity, bytes);
    return bytes.Take();
}
