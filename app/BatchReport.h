#pragma once

#include "FileOutcome.h"

#include <cstddef>
#include <string>

// What the file tool tells as it goes: one line per file on standard error (the lines of
// --pruefen on standard output, being its result), a summary at the end, and, only while standard
// error is a terminal, a progress line below the others that the next line replaces.
class BatchReport {
public:
    struct Streams {
        int lines = 2;   // the file lines, failures and the summary
        int results = 1; // the lines of a probe
        bool terminal = false;
    };
    BatchReport(BatchMode mode, bool quiet, std::size_t files, Streams streams);

    // Before the file numbered `index` (from 0) is worked on.
    void Starting(std::size_t index);
    // name: as the messages show it. stream: standard input, which is never "unverändert".
    void Done(const std::string& name, const FileOutcome& outcome, bool stream);
    // When memory ran out while a file was worked on or told: a line that needs none, and the
    // file counts as failed (the save leaves it whole, old or new).
    void LostToMemory() noexcept;
    // At the end; untouched: the files not reached because the user stopped the tool.
    void Summary(std::size_t untouched);
    bool AnyFailed() const { return failed_ > 0; }

private:
    void Line(int fd, const std::string& line);
    void ClearProgress() noexcept;

    BatchMode mode_;
    bool quiet_;
    std::size_t files_;
    Streams streams_;
    std::size_t progressShown_ = 0; // characters of the progress line on the terminal
    std::size_t converted_ = 0, letters_ = 0, unchanged_ = 0, failed_ = 0;
    // Of the files probed, how many got each verdict: DOS, Windows, no umlauts, undecided.
    std::size_t verdicts_[4] = {};
};
