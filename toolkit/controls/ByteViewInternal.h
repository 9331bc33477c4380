#pragma once

// What the files of ByteView share: the room around the text, the idle scan's slice and the
// classes of bytes that words go by.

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

} // namespace byte_view
