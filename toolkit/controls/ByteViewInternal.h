#pragma once

// What the files of ByteView share: the room around the text, the idle scan's slice and the
// classes of bytes that words and wrapping go by.

#include "ByteDocument.h"
#include "ByteViewIdleClock.h"
#include "CodepageText.h"

#include <QChar>
#include <QtGlobal>

#include <cstddef>
#include <string_view>

namespace byte_view {

// Room between the frame and the text, as a plain text field leaves it.
inline constexpr int Margin = 4;
// Bytes the idle scan measures at most in one slice, whatever the clock says.
inline constexpr std::size_t ScanBytes = std::size_t{1} << 20;
// How far a line is wrapped ahead of what is asked for: a few screens.
inline constexpr std::size_t RowsAhead = 128;
inline constexpr std::size_t BytesAhead = 16 * 1024;
// Bytes of one overlong line the idle scan takes between two looks at the clock, a small
// fraction of a millisecond's work.
inline constexpr std::size_t WrapSliceBytes = 64 * 1024;
// How long an idle slice may keep the window busy: a key or a click waits at most this long.
inline constexpr qint64 ScanMilliseconds = 3;
// How often at most the scroll bars follow the idle count: ten times a second.
inline constexpr qint64 CountSyncMilliseconds = 100;

// Now, on the clock the idle count goes by.
inline qint64 IdleNow() {
    return detail::ByteViewIdleClock().milliseconds();
}

inline bool IsWordByte(char byte) {
    const QChar c(Win1252ToUnicodeChar(static_cast<unsigned char>(byte)));
    return c.isLetterOrNumber() || c == u'_';
}

inline bool IsSpaceByte(char byte) {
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

} // namespace byte_view
