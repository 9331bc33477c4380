#pragma once

// The window's two conversions as the pane's document is given them, each with the other as its
// way back; and the reverse of DosToWindows, from the letters written out in SevenLetters.h.

#include "PairRecord.h"
#include "SevenLetters.h"
#include "UmlautConv.h"

#include <string>

inline constexpr PairRewriting DosToWinPairs{DosUmlauts, WinUmlauts, DosUmlautsToWinMarking,
                                             DosUmlautsToWinMarked, WinUmlautsToDosMarked};
inline constexpr PairRewriting WinToDosPairs{WinUmlauts, DosUmlauts, WinUmlautsToDosMarking,
                                             WinUmlautsToDosMarked, DosUmlautsToWinMarked};

inline std::string WindowsToDos(std::string text) {
    for (char& c : text)
        if (const auto at = WinLetters.find(c); at != std::string::npos) c = DosLetters[at];
    return text;
}
