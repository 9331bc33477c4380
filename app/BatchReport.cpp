/*
 * Tells each file's outcome as text on two descriptors and keeps the tallies that the summary and
 * AnyFailed draw on. Starting leaves a progress text standing on the terminal, and whatever is
 * told next calls ClearProgress to wipe it. progressShown_ links the two: it holds the width to
 * blank out, and zero means there is nothing to wipe.
 */
#include "BatchReport.h"

#include "BatchMessages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace {

// One write per line, so that lines of tools sharing the terminal do not interleave; a report
// that cannot be written (a closed pipe) must not stop the conversion.
void WriteWhole(int fd, std::string_view text) noexcept {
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

// What a probe's counts say of the text, as an index into the verdicts below and the report's
// tallies of them.
enum Verdict { LooksLikeDos, LooksLikeWindows, NoUmlauts, Undecided };
// Indexed by Verdict, so the order must be that of the enum, and verdicts_ needs a slot for each.
constexpr const char* VerdictTexts[] = {Msg::LooksLikeDos, Msg::LooksLikeWindows, Msg::NoUmlauts,
                                        Msg::Undecided};

Verdict VerdictOf(const UmlautCounts& counts) {
    if (counts.dos > counts.windows) return LooksLikeDos;
    if (counts.windows > counts.dos) return LooksLikeWindows;
    // Only equal counts get here, so one of them is enough to tell: 0 and 0 is NoUmlauts, 3 and 3
    // is Undecided.
    return counts.dos == 0 ? NoUmlauts : Undecided;
}

} // namespace

BatchReport::BatchReport(BatchMode mode, bool quiet, std::size_t files, Streams streams)
    : mode_(mode), quiet_(quiet), files_(files), streams_(streams) {}

void BatchReport::ClearProgress() noexcept {
    if (progressShown_ == 0) return;
    // Made on the stack: clearing must work also once memory has run out.
    char clear[128];
    // Two bytes stay free for the carriage returns: 20 characters shown make 22 bytes, and at most
    // 126 are blanked.
    const std::size_t blanks = std::min(progressShown_, sizeof clear - 2);
    clear[0] = '\r';
    std::memset(clear + 1, ' ', blanks);
    clear[blanks + 1] = '\r';
    WriteWhole(streams_.lines, {clear, blanks + 2});
    progressShown_ = 0;
}

void BatchReport::LostToMemory() noexcept {
    ClearProgress();
    ++failed_;
    // Does not go through Line, which builds a string and could throw out of this noexcept
    // function.
    WriteWhole(streams_.lines, Msg::FileLostToMemory);
}

void BatchReport::Line(int fd, const std::string& line) {
    ClearProgress();
    WriteWhole(fd, line + '\n');
}

void BatchReport::Starting(std::size_t index) {
    if (!streams_.terminal) return;
    // Built before the old text is cleared, as this may throw; ClearProgress then leaves the count
    // at zero, from which the loop below adds up the new width.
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
        const Verdict verdict = VerdictOf(outcome.counts);
        ++verdicts_[verdict];
        Line(streams_.results, Msg::FileProbed(name, outcome.counts.dos, outcome.counts.windows,
                                               VerdictTexts[verdict]));
        break;
    }
    case FileOutcome::Failed:
        ++failed_;
        // A stream may have passed on converted pieces before it failed, so it is not told as left
        // alone.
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
    // Needed when quiet and no file is untouched: no Line may have run since the last progress
    // text, which would then stay on the terminal.
    ClearProgress();
    if (quiet_) return;
    Line(streams_.lines,
         mode_ == BatchMode::Probe
             ? Msg::FilesProbed(verdicts_[LooksLikeDos] + verdicts_[LooksLikeWindows] +
                                    verdicts_[NoUmlauts] + verdicts_[Undecided],
                                verdicts_[LooksLikeDos], verdicts_[LooksLikeWindows],
                                verdicts_[NoUmlauts], verdicts_[Undecided], failed_)
             : Msg::FilesConverted(converted_, letters_, unchanged_, failed_));
}
