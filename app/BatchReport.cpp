#include "BatchReport.h"

#include "BatchMessages.h"

#include <cerrno>
#include <unistd.h>

namespace {

// One write per line, so that lines of tools sharing the terminal do not interleave; a report
// that cannot be written (a closed pipe) must not stop the conversion.
void WriteWhole(int fd, const std::string& text) {
    const char* bytes = text.data();
    std::size_t size = text.size();
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        size -= std::size_t(written);
    }
}

const char* Verdict(const UmlautCounts& counts) {
    if (counts.dos > counts.windows) return Msg::LooksLikeDos;
    if (counts.windows > counts.dos) return Msg::LooksLikeWindows;
    return counts.dos == 0 ? Msg::NoUmlauts : Msg::Undecided;
}

} // namespace

BatchReport::BatchReport(BatchMode mode, bool quiet, std::size_t files, Streams streams)
    : mode_(mode), quiet_(quiet), files_(files), streams_(streams) {}

void BatchReport::ClearProgress() {
    if (progressShown_ == 0) return;
    WriteWhole(streams_.lines, '\r' + std::string(progressShown_, ' ') + '\r');
    progressShown_ = 0;
}

void BatchReport::Line(int fd, const std::string& line) {
    ClearProgress();
    WriteWhole(fd, line + '\n');
}

void BatchReport::Starting(std::size_t index) {
    if (!streams_.terminal) return;
    const std::string progress = Msg::Progress(index + 1, files_);
    ClearProgress();
    WriteWhole(streams_.lines, progress);
    // What the terminal shows, a character for each UTF-8 sequence.
    for (char c : progress)
        progressShown_ += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

void BatchReport::Done(const std::string& name, const FileOutcome& outcome, bool stream) {
    switch (outcome.kind) {
    case FileOutcome::Converted:
        ++converted_;
        letters_ += outcome.letters;
        if (!quiet_) Line(streams_.lines, Msg::FileConverted(name, outcome.letters));
        break;
    case FileOutcome::Unchanged:
        ++unchanged_;
        if (!quiet_) Line(streams_.lines, Msg::FileNeedsNothing(name));
        break;
    case FileOutcome::Probed: {
        const char* verdict = Verdict(outcome.counts);
        if (verdict == Msg::LooksLikeDos)
            ++dos_;
        else if (verdict == Msg::LooksLikeWindows)
            ++windows_;
        else if (verdict == Msg::NoUmlauts)
            ++none_;
        else
            ++undecided_;
        Line(streams_.results,
             Msg::FileProbed(name, outcome.counts.dos, outcome.counts.windows, verdict));
        break;
    }
    case FileOutcome::Failed:
        ++failed_;
        Line(streams_.lines,
             stream ? Msg::FileFailed(name, outcome.why) : Msg::FileLeftAlone(name, outcome.why));
        break;
    case FileOutcome::PartlyWritten:
        ++failed_;
        Line(streams_.lines, Msg::FileFailed(name, outcome.why));
        break;
    }
}

void BatchReport::Summary(std::size_t untouched) {
    if (untouched > 0) Line(streams_.lines, Msg::StoppedBefore(untouched));
    ClearProgress();
    if (quiet_) return;
    Line(streams_.lines, mode_ == BatchMode::Probe
                             ? Msg::FilesProbed(dos_ + windows_ + none_ + undecided_, dos_,
                                                windows_, none_, undecided_, failed_)
                             : Msg::FilesConverted(converted_, letters_, unchanged_, failed_));
}
