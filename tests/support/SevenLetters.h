#pragma once

// The seven letters as a DOS program and as a Windows program write them, written out here
// rather than taken from the conversion unit, so that a wrong table there shows.

#include <string>

inline const std::string DosLetters = "\x84\x94\x81\xE1\x8E\x99\x9A";
inline const std::string WinLetters = "\xE4\xF6\xFC\xDF\xC4\xD6\xDC";

// `text` with each DOS letter replaced by its Windows partner and every other byte kept.
inline std::string DosToWindows(std::string text) {
    for (char& c : text)
        if (const auto at = DosLetters.find(c); at != std::string::npos) c = WinLetters[at];
    return text;
}
