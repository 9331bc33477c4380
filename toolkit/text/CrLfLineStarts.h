#pragma once

#include "GapBuffer.h"

#include <cstddef>
#include <string_view>

// Finds the start of every line of a text whose breaks are all CR LF, piece by piece as the text
// arrives (a file read in parts), so that each piece is looked at while it is still in the cache.
// The first CR or LF that is not one half of a pair ends the search: such a text is normalised
// into new memory and indexed there instead.
class CrLfLineStarts {
public:
    // With room for the lines a text of about expectedSize bytes holds, guessed from short lines;
    // the index grows past it when lines are shorter still. Throws std::bad_alloc.
    explicit CrLfLineStarts(std::size_t expectedSize);

    // Indexes the bytes that follow those added before. False once a break is not CR LF; the
    // bytes after it are not looked at. Throws std::bad_alloc when the index cannot grow, and
    // leaves the starts found so far.
    bool Add(std::string_view piece);
    // Whether every break of the whole text was CR LF; the text must not end in half a pair.
    bool AllCrLf() const { return !broken_ && !afterCr_; }
    // Each line's first byte, then the text's length; only whole when AllCrLf. Throws
    // std::bad_alloc.
    GapBuffer<std::size_t> Take();

private:
    void AddTail(const char* bytes, std::size_t count, std::size_t position);

    GapBuffer<std::size_t> starts_;
    std::size_t offset_ = 0; // where the next piece begins in the text
    bool afterCr_ = false;   // whether the byte before it is a CR
    bool broken_ = false;
};
