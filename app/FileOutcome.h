#pragma once

#include "UmlautConv.h"

#include <cstddef>
#include <string>

// What the file tool does to each file it is given.
enum class BatchMode {
    DosToWindows,
    WindowsToDos,
    Probe // count what each direction would change, change nothing
};

// The largest file the tool takes: the window's capacity too, so that any file the one can
// convert the other can.
inline constexpr std::size_t LargestFileBytes = std::size_t{1} << 30;

// How one file (or standard input) came out.
struct FileOutcome {
    enum Kind {
        Converted,     // written with `letters` letters changed
        Unchanged,     // nothing to change, not written
        Probed,        // counted only, see `counts`
        Failed,        // left exactly as it was, see `why`
        PartlyWritten, // neither old nor new: `why` says where its old text lies
    };
    Kind kind = Unchanged;
    std::size_t letters = 0;
    UmlautCounts counts;
    std::string why; // German, UTF-8

    static FileOutcome LeftAlone(std::string why) { return {Failed, 0, {}, std::move(why)}; }
};
