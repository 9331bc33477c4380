#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The seven German special letters ä ö ü ß Ä Ö Ü, paired by position: the byte
// a DOS program (code pages 437 and 850) writes, and the byte a Windows program
// (Windows-1252) writes. The two sets are disjoint.
inline constexpr std::string_view DosUmlauts{"\x84\x94\x81\xE1\x8E\x99\x9A", 7};
inline constexpr std::string_view WinUmlauts{"\xE4\xF6\xFC\xDF\xC4\xD6\xDC", 7};

// Return a copy of text with every DOS umlaut byte replaced by its Windows
// partner (or the reverse); every other byte, NUL included, stays as it is.
std::string DosUmlautsToWin(std::string_view text);
std::string WinUmlautsToDos(std::string_view text);

// The same where the bytes lie, size of them: the offset of each byte rewritten goes to
// offsets and its old value to before, in order, each with room for size + 64 entries (the few
// past the last hold nothing). Returns how many bytes changed; bytes that stay are not written.
std::size_t DosUmlautsToWinInPlace(char* bytes, std::uint32_t size, std::uint32_t* offsets,
                                   char* before);
std::size_t WinUmlautsToDosInPlace(char* bytes, std::uint32_t size, std::uint32_t* offsets,
                                   char* before);
