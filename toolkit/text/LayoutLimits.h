#pragma once

// What the files of the pane's layout share: how far it works ahead, and how it reads the text.

#include "ByteDocument.h"

#include <cstddef>
#include <string_view>

namespace pane_layout {

// How far a line is wrapped ahead of what is asked for: a few screens.
inline constexpr std::size_t RowsAhead = 128;
inline constexpr std::size_t BytesAhead = 16 * 1024;
// Bytes of one overlong line the idle work takes between two looks at the clock, a small
// fraction of a millisecond's work.
inline constexpr std::size_t WrapSliceBytes = 64 * 1024;
// The lines whose wrapped rows are kept at most.
inline constexpr std::size_t MostCachedLines = 4096;

// Where a row may wrap: after a space or a tab.
inline bool BreaksAfter(char byte) {
    return byte == ' ' || byte == '\t';
}

// Gives visit the bytes from..to in the pieces of memory they lie in, with the position of each
// piece, until visit returns false; returns whether it went through to the end. Loops over much
// of the text read it so: a piece costs one look-up, and its bytes are read as plain memory.
template <typename Visit>
bool EachPiece(const ByteDocument& document, std::size_t from, std::size_t to, Visit&& visit) {
    while (from < to) {
        const std::string_view piece = document.PieceFrom(from).substr(0, to - from);
        if (!visit(piece, from)) return false;
        from += piece.size();
    }
    return true;
}

} // namespace pane_layout
