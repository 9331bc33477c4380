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

// The same where the bytes lie, size of them, for a document that records only which bytes
// changed (see ByteRewrite.h): Marking converts and marks, of each byte of the other set after
// it, whether it changed; Marked converts the bytes of its own set whose mark is set, or all of
// them without marks, and so undoes the other direction's Marking.
std::size_t DosUmlautsToWinMarking(char* bytes, std::uint32_t size, std::uint64_t* marks,
                                   std::size_t bit, std::size_t* marked);
std::size_t WinUmlautsToDosMarking(char* bytes, std::uint32_t size, std::uint64_t* marks,
                                   std::size_t bit, std::size_t* marked);
std::size_t DosUmlautsToWinMarked(char* bytes, std::uint32_t size, const std::uint64_t* marks,
                                  std::size_t bit);
std::size_t WinUmlautsToDosMarked(char* bytes, std::uint32_t size, const std::uint64_t* marks,
                                  std::size_t bit);

// For whole files: converts bytes[0, size) where they lie and returns how many changed.
std::size_t DosUmlautsToWinInPlace(char* bytes, std::size_t size);
std::size_t WinUmlautsToDosInPlace(char* bytes, std::size_t size);

// How many of the seven letters a text holds in each code page's bytes: what DosUmlautsToWin
// (dos) and WinUmlautsToDos (windows) would change.
struct UmlautCounts {
    std::size_t dos = 0;
    std::size_t windows = 0;

    friend bool operator==(const UmlautCounts&, const UmlautCounts&) = default;
};
UmlautCounts CountUmlauts(std::string_view text);
